#include "lyrics.h"

#include "compat.h"
#include "rich.h"
#include "utf8.h"

#include <algorithm>

namespace fenk_tagloom::lyrics {

namespace {

bool isLyrics(const Frame& frame)
{
    return frame.id == "USLT" || frame.id == "SYLT";
}

std::uint8_t byteAt(std::string_view bytes, std::size_t i)
{
    return static_cast<std::uint8_t>(bytes[i]);
}

bool asciiLetters(std::string_view text)
{
    if (text.size() != 3)
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

Value opaque(std::size_t index, const Frame& frame, std::string_view reason)
{
    Value record = Value::object();
    record["sourceIndex"] = index;
    record["kind"] = frame.id == "USLT" ? "plain" : "synchronized";
    record["readOnly"] = true;
    record["reason"] = reason;
    return record;
}

// One text segment of a lyrics payload, decoded and bounded.
Result<std::string> segment(std::string_view bytes, std::uint8_t encoding, std::string_view enclosing,
                            std::size_t limit)
{
    auto decoded = compat::decode_segment(bytes, encoding, enclosing);
    if (!decoded.ok())
        return decoded;
    const auto bounded = bounded_text(decoded.value, limit);
    if (!bounded.ok())
        return failure<std::string>(bounded.error);
    return decoded;
}

// The record of one lyrics frame, or the sentence of its first problem.
Result<Value> readFrame(const Frame& frame, std::size_t index, std::uint8_t version)
{
    const bool plain = frame.id == "USLT";
    if (frame.flags[0] != 0 || frame.flags[1] != 0)
        return failure<Value>(std::string(kFlagged));
    const std::string_view payload = frame.payload();
    const std::size_t header = plain ? 4 : 6;
    if (payload.size() > kMaxPayloadBytes || payload.size() < header)
        return failure<Value>(std::string(kPayloadBounds));
    const std::uint8_t encoding = byteAt(payload, 0);
    if (encoding > 3 || (version == 3 && encoding > 1))
        return failure<Value>(std::string(kEncodingForVersion));
    const std::string_view languageBytes = payload.substr(1, 3);
    if (utf8::findFault(languageBytes))
        return failure<Value>(std::string(kInvalidLanguageBytes));
    if (!asciiLetters(languageBytes))
        return failure<Value>(std::string(kLanguageCode));
    const auto split = rich::terminated(payload.substr(header), encoding);
    if (!split.ok())
        return failure<Value>(split.error);
    const std::string_view descriptorBytes = split.value.first;
    auto description = segment(descriptorBytes, encoding, descriptorBytes, kMaxDescriptorBytes);
    if (!description.ok())
        return failure<Value>(description.error);

    Value record = Value::object();
    record["kind"] = plain ? "plain" : "synchronized";
    record["language"] = std::string(languageBytes);
    record["description"] = std::move(description.value);
    record["sourceIndex"] = index;
    record["readOnly"] = false;
    if (plain) {
        auto text = segment(split.value.second, encoding, descriptorBytes, kMaxTextBytes);
        if (!text.ok())
            return failure<Value>(text.error);
        record["text"] = std::move(text.value);
        return success(std::move(record));
    }
    const std::uint8_t format = byteAt(payload, 4);
    const std::uint8_t content = byteAt(payload, 5);
    if ((format != 1 && format != 2) || content > (version == 3 ? 6 : 8))
        return failure<Value>(std::string(kTimestampOrContent));
    Value cues = Value::array();
    std::string_view rest = split.value.second;
    std::size_t total = 0;
    std::uint32_t previous = 0;
    while (!rest.empty()) {
        const auto cue = rich::terminated(rest, encoding);
        if (!cue.ok())
            return failure<Value>(cue.error);
        if (cue.value.second.size() < 4)
            return failure<Value>(std::string(kTruncatedTimestamp));
        auto text = segment(cue.value.first, encoding, descriptorBytes, kMaxTextBytes);
        if (!text.ok())
            return failure<Value>(text.error);
        total += text.value.size();
        if (total > kMaxTextBytes)
            return failure<Value>(std::string(kTextBytesExceeded));
        const std::string_view t = cue.value.second;
        const std::uint32_t time = std::uint32_t{byteAt(t, 0)} << 24 | std::uint32_t{byteAt(t, 1)} << 16
                                 | std::uint32_t{byteAt(t, 2)} << 8 | std::uint32_t{byteAt(t, 3)};
        if (time < previous)
            return failure<Value>(std::string(kUnsorted));
        previous = time;
        Value entry = Value::object();
        entry["time"] = time;
        entry["text"] = std::move(text.value);
        cues.push_back(std::move(entry));
        rest = t.substr(4);
        if (!rest.empty() && cues.size() >= kMaxCues)
            return failure<Value>(std::string(kTooManyCuesRead));
    }
    record["timestampFormat"] = format;
    record["contentType"] = content;
    record["cues"] = std::move(cues);
    if (format == 1) {
        record["readOnly"] = true;
        record["reason"] = kMpegFrames;
    }
    return success(std::move(record));
}

bool sameRecord(const Value& a, const Value& b)
{
    return structured::equal(a, b);
}

const Value* inspectedAt(const Value& records, std::uint64_t index)
{
    for (const auto& record : records) {
        const auto at = nonNegativeInteger(member(record, "sourceIndex"));
        if (at && *at == index)
            return &record;
    }
    return nullptr;
}

void appendBigEndian(std::string& out, std::uint32_t value)
{
    out.push_back(static_cast<char>(value >> 24));
    out.push_back(static_cast<char>(value >> 16));
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value));
}

// The text encoded for the tag version, without the encoding byte.
std::string enc(std::string_view text, std::uint8_t version)
{
    return encoded_text(text, version).substr(1);
}

// Checks one changed or new record and builds its frame.
Result<std::pair<std::string, std::string>> encodeRecord(const Value& record, std::uint8_t version)
{
    using Built = std::pair<std::string, std::string>;
    if (!record.is_object())
        return failure<Built>(std::string(kNotObject));
    const auto kind = required(record, "kind");
    if (!kind.ok())
        return failure<Built>(kind.error);
    const bool plain = kind.value == "plain";
    if (!plain && kind.value != "synchronized")
        return failure<Built>(std::string(kUnknownKind));
    static constexpr std::string_view kPlainMembers[] = {"kind", "language", "description",
                                                         "sourceIndex", "readOnly", "text"};
    static constexpr std::string_view kSyncMembers[] = {"kind",     "language",        "description", "sourceIndex",
                                                        "readOnly", "timestampFormat", "contentType", "cues"};
    for (const auto& [name, value] : record.items()) {
        const auto* begin = plain ? std::begin(kPlainMembers) : std::begin(kSyncMembers);
        const auto* end = plain ? std::end(kPlainMembers) : std::end(kSyncMembers);
        if (std::find(begin, end, name) == end)
            return failure<Built>(std::string(kUnknownProperties));
        if (name == "readOnly" && !(value.is_boolean() && !value.get<bool>()))
            return failure<Built>(std::string(kUnknownProperties));
    }
    const auto lang = required(record, "language");
    if (!lang.ok())
        return failure<Built>(lang.error);
    if (const auto checked = language(lang.value); !checked.ok())
        return failure<Built>(checked.error);
    const auto description = required(record, "description");
    if (!description.ok())
        return failure<Built>(description.error);
    if (const auto checked = bounded_text(description.value, kMaxDescriptorBytes); !checked.ok())
        return failure<Built>(checked.error);

    const std::string terminator(version == 4 ? 1 : 2, '\0');
    std::string payload(1, version == 4 ? '\x03' : '\x01');
    payload += lang.value;
    if (plain) {
        const auto text = required(record, "text");
        if (!text.ok())
            return failure<Built>(text.error);
        if (const auto checked = bounded_text(text.value, kMaxTextBytes); !checked.ok())
            return failure<Built>(checked.error);
        payload += enc(description.value, version) + terminator + enc(text.value, version);
        return success(Built{"USLT", std::move(payload)});
    }
    const Value& format = member(record, "timestampFormat");
    if (!(format.is_number_integer() && nonNegativeInteger(format) == 2u))
        return failure<Built>(std::string(kMillisecondsRequired));
    const auto content = nonNegativeInteger(member(record, "contentType"));
    if (!content || *content > (version == 3 ? 6u : 8u))
        return failure<Built>(std::string(kInvalidContentType));
    payload.push_back('\x02');
    payload.push_back(static_cast<char>(*content));
    payload += enc(description.value, version) + terminator;
    const Value& cues = member(record, "cues");
    if (!cues.is_array())
        return failure<Built>(std::string(kCuesNotArray));
    if (cues.size() > kMaxCues)
        return failure<Built>(std::string(kTooManyCues));
    std::uint64_t previous = 0;
    std::size_t total = 0;
    for (const auto& cue : cues) {
        if (!cue.is_object() || cue.size() != 2 || !cue.contains("time") || !cue.contains("text"))
            return failure<Built>(std::string(kCueShape));
        const auto time = nonNegativeInteger(cue["time"]);
        if (!time || *time > 0xFFFF'FFFFu)
            return failure<Built>(std::string(kCueTime));
        if (*time < previous)
            return failure<Built>(std::string(kNotChronological));
        previous = *time;
        const auto text = required(cue, "text");
        if (!text.ok())
            return failure<Built>(text.error);
        if (const auto checked = bounded_text(text.value, kMaxTextBytes); !checked.ok())
            return failure<Built>(checked.error);
        total += text.value.size();
        if (total > kMaxTextBytes)
            return failure<Built>(std::string(kTextBytesExceeded));
        payload += enc(text.value, version) + terminator;
        appendBigEndian(payload, static_cast<std::uint32_t>(*time));
    }
    return success(Built{"SYLT", std::move(payload)});
}

} // namespace

Value inspect(const Tag& tag)
{
    std::size_t count = 0;
    for (const auto& frame : tag.frames)
        count += isLyrics(frame) ? 1 : 0;
    Value records = Value::array();
    for (std::size_t i = 0; i < tag.frames.size() && records.size() < kMaxRecords; ++i) {
        const Frame& frame = tag.frames[i];
        if (!isLyrics(frame))
            continue;
        auto record = readFrame(frame, i, tag.version);
        records.push_back(record.ok() ? std::move(record.value) : opaque(i, frame, record.error));
    }
    for (auto& record : records) {
        const auto mine = identity(record);
        if (!mine)
            continue;
        std::size_t same = 0;
        for (const auto& other : records)
            same += identity(other) == mine ? 1 : 0;
        if (same >= 2) {
            record["readOnly"] = true;
            record["reason"] = kDuplicateReason;
        }
    }
    Value document = Value::object();
    document["records"] = std::move(records);
    document["writable"] = count <= kMaxRecords;
    document["limited"] = count > kMaxRecords;
    document["recordCount"] = count;
    return document;
}

Result<LyricPlan> validate(std::uint8_t version, const Value& records, bool writable, const Value& edits)
{
    if (!edits.is_array())
        return failure<LyricPlan>(std::string(kNotArray));
    if (sameRecord(edits, records))
        return success(LyricPlan{});
    if (!writable || edits.size() > kMaxRecords)
        return failure<LyricPlan>(std::string(kRecordLimit));
    bool opaqueSource = false;
    for (const auto& record : records)
        opaqueSource = opaqueSource || !identity(record);

    LyricPlan plan;
    std::set<std::uint64_t> named;
    std::vector<std::array<std::string, 3>> seen;
    const auto wasSeen = [&](const std::optional<std::array<std::string, 3>>& id) {
        return id && std::find(seen.begin(), seen.end(), *id) != seen.end();
    };
    for (const auto& edit : edits) {
        const Value* stored = nullptr;
        std::optional<std::uint64_t> index;
        const auto mine = identity(edit);
        if (edit.is_object() && edit.contains("sourceIndex")) {
            index = nonNegativeInteger(edit["sourceIndex"]);
            if (!index)
                return failure<LyricPlan>(std::string(kInvalidSourceIndex));
            if (!named.insert(*index).second)
                return failure<LyricPlan>(std::string(kRepeatedSourceIndex));
            stored = inspectedAt(records, *index);
            if (!stored)
                return failure<LyricPlan>(std::string(kUnknownSourceIndex));
            if (sameRecord(edit, *stored)) {
                if (wasSeen(mine) && member(edit, "readOnly") != Value(true))
                    return failure<LyricPlan>(std::string(kDuplicate));
                if (mine)
                    seen.push_back(*mine);
                continue;
            }
            if (member(*stored, "readOnly") == Value(true))
                return failure<LyricPlan>(std::string(kProtectedEdited));
        }
        if (opaqueSource && (!stored || mine != identity(*stored)))
            return failure<LyricPlan>(std::string(kOpaqueIdentities));
        auto built = encodeRecord(edit, version);
        if (!built.ok())
            return failure<LyricPlan>(built.error);
        if (wasSeen(mine))
            return failure<LyricPlan>(std::string(kDuplicate));
        if (mine)
            seen.push_back(*mine);
        if (index)
            plan.dropped.insert(static_cast<std::size_t>(*index));
        plan.frames.push_back(std::move(built.value));
    }
    const auto changed = [&](const Value& edit) {
        return std::none_of(records.begin(), records.end(), [&](const Value& r) { return sameRecord(edit, r); });
    };
    for (const auto& edit : edits) {
        if (!changed(edit))
            continue;
        const auto mine = identity(edit);
        for (const auto& other : edits)
            if (&other != &edit && !sameRecord(other, edit) && mine && identity(other) == mine)
                return failure<LyricPlan>(std::string(kDuplicate));
    }
    for (const auto& record : records) {
        const auto at = nonNegativeInteger(member(record, "sourceIndex"));
        if (!at || named.count(*at))
            continue;
        if (member(record, "readOnly") == Value(true))
            return failure<LyricPlan>(std::string(kProtectedRemoved));
        plan.dropped.insert(static_cast<std::size_t>(*at));
    }
    return success(std::move(plan));
}

Result<LyricPlan> rewrite(const Tag& tag, const Value& edits)
{
    const Value document = inspect(tag);
    return validate(tag.version, document["records"], document["writable"].get<bool>(), edits);
}

std::optional<std::array<std::string, 3>> identity(const Value& record)
{
    const Value& kind = member(record, "kind");
    const Value& lang = member(record, "language");
    const Value& description = member(record, "description");
    if (!kind.is_string() || !lang.is_string() || !description.is_string())
        return std::nullopt;
    return std::array<std::string, 3>{kind.get<std::string>(), lang.get<std::string>(),
                                      description.get<std::string>()};
}

Status language(std::string_view text)
{
    return asciiLetters(text) ? accepted() : refused(std::string(kLanguageCode));
}

Result<std::string> required(const Value& record, std::string_view name)
{
    const Value& value = member(record, name);
    if (!value.is_string())
        return failure<std::string>("Lyrics " + std::string(name) + " must be a string");
    return success(value.get<std::string>());
}

Status bounded_text(std::string_view text, std::size_t limit)
{
    if (text.size() > limit || text.find('\0') != std::string_view::npos)
        return refused("Lyrics text must be at most " + std::to_string(limit) + " UTF-8 bytes with no NUL");
    return accepted();
}

} // namespace fenk_tagloom::lyrics
