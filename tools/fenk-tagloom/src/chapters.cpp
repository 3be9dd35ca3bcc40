#include "chapters.h"

#include "base64.h"
#include "utf8.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace fenk_tagloom::chapters {

namespace {

using Encoded = std::pair<std::string, std::string>;

std::uint8_t byteAt(std::string_view bytes, std::size_t i)
{
    return static_cast<std::uint8_t>(bytes[i]);
}

std::uint32_t bigEndian(std::string_view bytes, std::size_t at)
{
    return std::uint32_t{byteAt(bytes, at)} << 24 | std::uint32_t{byteAt(bytes, at + 1)} << 16
         | std::uint32_t{byteAt(bytes, at + 2)} << 8 | std::uint32_t{byteAt(bytes, at + 3)};
}

void appendBigEndian(std::string& out, std::uint32_t value)
{
    out.push_back(static_cast<char>(value >> 24));
    out.push_back(static_cast<char>(value >> 16));
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value));
}

void putBigEndian(std::string& out, std::size_t at, std::uint32_t value)
{
    out[at] = static_cast<char>(value >> 24);
    out[at + 1] = static_cast<char>(value >> 16);
    out[at + 2] = static_cast<char>(value >> 8);
    out[at + 3] = static_cast<char>(value);
}

void appendSize(std::string& out, std::uint32_t size, std::uint8_t version)
{
    if (version == 4) {
        out.push_back(static_cast<char>((size >> 21) & 0x7F));
        out.push_back(static_cast<char>((size >> 14) & 0x7F));
        out.push_back(static_cast<char>((size >> 7) & 0x7F));
        out.push_back(static_cast<char>(size & 0x7F));
    } else {
        appendBigEndian(out, size);
    }
}

bool validIdByte(std::uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isChapterFrame(const Frame& frame)
{
    return frame.id == "CHAP" || frame.id == "CTOC";
}

bool flagged(const Frame& frame)
{
    return frame.flags[0] != 0 || frame.flags[1] != 0;
}

Value protectedRecord(std::size_t index, const Frame& frame, std::string_view reason)
{
    Value record = Value::object();
    record["sourceIndex"] = index;
    record["kind"] = frame.id == "CHAP" ? "chapter" : "toc";
    record["readOnly"] = true;
    record["reason"] = reason;
    return record;
}

const Value* storedAt(const Value& records, std::uint64_t index)
{
    for (const auto& record : records) {
        const auto at = nonNegativeInteger(member(record, "sourceIndex"));
        if (at && *at == index)
            return &record;
    }
    return nullptr;
}

// Checks one CHAP or CTOC of a tag about to be written and hands the
// positions of its two offsets (CHAP only) within the frame's payload.
Result<std::optional<std::size_t>> offsetsOf(const Frame& frame, std::uint8_t version)
{
    using Found = std::optional<std::size_t>;
    std::string_view cursor = frame.payload();
    const auto element = id(cursor);
    if (!element.ok())
        return failure<Found>(element.error);
    if (flagged(frame))
        return failure<Found>(std::string(kRelocateFlagged));
    if (frame.id == "CTOC") {
        const auto checked = read(frame, 0, version);
        if (!checked.ok())
            return failure<Found>(checked.error);
        return success(Found{});
    }
    if (cursor.size() < 16)
        return failure<Found>(std::string(kRelocateTruncated));
    const auto sub = nested(cursor.substr(16), version);
    if (!sub.ok())
        return failure<Found>(sub.error);
    return success(Found{frame.payload().size() - cursor.size() + 8});
}

// The next free generated element ID; the counter moves for every ID tried.
std::string generatedId(std::uint64_t& counter, const std::unordered_set<std::string>& used)
{
    for (;;) {
        std::string candidate = std::string(kGeneratedIdPrefix) + std::to_string(counter++);
        if (!used.count(candidate))
            return candidate;
    }
}

Value contentsRecord(std::string elementId, bool topLevel, Value children)
{
    Value record = Value::object();
    record["kind"] = "toc";
    record["elementId"] = std::move(elementId);
    record["title"] = "Contents";
    record["titlePresent"] = true;
    record["extraFrames"] = "";
    record["topLevel"] = topLevel;
    record["ordered"] = true;
    record["children"] = std::move(children);
    return record;
}

} // namespace

Result<std::string> id(std::string_view& cursor)
{
    const std::size_t zero = cursor.find('\0');
    if (zero == std::string_view::npos)
        return failure<std::string>(std::string(kUnterminatedId));
    std::string text;
    for (std::size_t i = 0; i < zero; ++i)
        utf8::append(text, byteAt(cursor, i));
    const auto checked = id_bytes(text);
    if (!checked.ok())
        return failure<std::string>(checked.error);
    cursor.remove_prefix(zero + 1);
    return success(std::move(text));
}

Result<std::string> id_bytes(std::string_view text)
{
    std::string bytes;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t cp = utf8::next(text, pos);
        if (cp > 0xFF)
            return failure<std::string>(std::string(kLatin1Ids));
        bytes.push_back(static_cast<char>(cp));
    }
    if (bytes.empty() || bytes.size() > 255 || bytes.find('\0') != std::string::npos)
        return failure<std::string>(std::string(kIdLength));
    return success(std::move(bytes));
}

Result<Nested> nested(std::string_view bytes, std::uint8_t version)
{
    Nested out;
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::string_view rest = bytes.substr(pos);
        if (rest.find_first_not_of('\0') == std::string_view::npos) {
            out.extra += rest;
            break;
        }
        if (count >= kMaxSubframes || rest.size() < kHeaderBytes)
            return failure<Nested>(std::string(kSubframeBounds));
        for (std::size_t i = 0; i < 4; ++i)
            if (!validIdByte(byteAt(rest, i)))
                return failure<Nested>(std::string(kSubframeId));
        std::uint32_t size = 0;
        if (version == 4) {
            const auto safe = syncsafe(rest.substr(4, 4));
            if (!safe.ok())
                return failure<Nested>(safe.error);
            size = safe.value;
        } else {
            size = bigEndian(rest, 4);
        }
        if (size < 1 || size > rest.size() - kHeaderBytes)
            return failure<Nested>(std::string(kSubframeExtent));
        ++count;
        const std::string_view identifier = rest.substr(0, 4);
        const std::string_view whole = rest.substr(0, kHeaderBytes + size);
        if (identifier == "TIT2") {
            if (out.titlePresent || rest[8] != '\0' || rest[9] != '\0')
                return failure<Nested>(std::string(kTitleAmbiguous));
            const std::uint8_t encoding = byteAt(rest, kHeaderBytes);
            if (encoding > 3 || (version == 3 && encoding > 1))
                return failure<Nested>(std::string(kTitleEncoding));
            const std::string_view text = whole.substr(kHeaderBytes + 1);
            std::string title;
            if (!text.empty()) {
                auto decoded = decoded_text(text, encoding);
                if (!decoded.ok())
                    return failure<Nested>(decoded.error);
                title = std::move(decoded.value);
            }
            if (title.size() > kMaxTitleBytes || title.find('\0') != std::string::npos)
                return failure<Nested>(std::string(kTitleBounds));
            out.title = std::move(title);
            out.titlePresent = true;
        } else if (identifier == "CHAP" || identifier == "CTOC") {
            return failure<Nested>(std::string(kNestedChapters));
        } else {
            out.extra += whole;
        }
        pos += whole.size();
    }
    return success(std::move(out));
}

Result<Value> read(const Frame& frame, std::size_t sourceIndex, std::uint8_t version)
{
    if (flagged(frame))
        return failure<Value>(std::string(kFlaggedFrame));
    std::string_view cursor = frame.payload();
    auto element = id(cursor);
    if (!element.ok())
        return failure<Value>(element.error);
    const bool chapter = frame.id == "CHAP";
    Value record = Value::object();
    record["sourceIndex"] = sourceIndex;
    record["readOnly"] = false;
    record["elementId"] = std::move(element.value);
    record["kind"] = chapter ? "chapter" : "toc";
    if (chapter) {
        if (cursor.size() < 16)
            return failure<Value>(std::string(kTruncatedTiming));
        const std::uint32_t start = bigEndian(cursor, 0);
        const std::uint32_t end = bigEndian(cursor, 4);
        if (end < start)
            return failure<Value>(std::string(kEndBeforeStart));
        const std::uint32_t startOffset = bigEndian(cursor, 8);
        const std::uint32_t endOffset = bigEndian(cursor, 12);
        record["startTime"] = start;
        record["endTime"] = end;
        record["startOffset"] = startOffset == kIgnoreOffset ? Value() : Value(startOffset);
        record["endOffset"] = endOffset == kIgnoreOffset ? Value() : Value(endOffset);
        cursor.remove_prefix(16);
    } else {
        if (cursor.size() < 2 || byteAt(cursor, 0) >= 4 || byteAt(cursor, 1) == 0)
            return failure<Value>(std::string(kTocHeader));
        const std::uint8_t flags = byteAt(cursor, 0);
        const std::size_t entries = byteAt(cursor, 1);
        cursor.remove_prefix(2);
        record["topLevel"] = (flags & 2) != 0;
        record["ordered"] = (flags & 1) != 0;
        Value children = Value::array();
        for (std::size_t i = 0; i < entries; ++i) {
            auto child = id(cursor);
            if (!child.ok())
                return failure<Value>(child.error);
            children.push_back(std::move(child.value));
        }
        record["children"] = std::move(children);
    }
    auto sub = nested(cursor, version);
    if (!sub.ok())
        return failure<Value>(sub.error);
    record["title"] = sub.value.title.value_or(std::string());
    record["titlePresent"] = sub.value.titlePresent;
    record["extraFrames"] = base64::encode(sub.value.extra);
    return success(std::move(record));
}

Value inspect(const Tag& tag)
{
    std::size_t count = 0;
    Value records = Value::array();
    for (std::size_t i = 0; i < tag.frames.size(); ++i) {
        const Frame& frame = tag.frames[i];
        if (!isChapterFrame(frame))
            continue;
        if (++count > kMaxRecords)
            continue;
        auto record = read(frame, i, tag.version);
        records.push_back(record.ok() ? std::move(record.value) : protectedRecord(i, frame, record.error));
    }
    const auto checked = graph(records);
    Value document = Value::object();
    document["records"] = std::move(records);
    document["writable"] = count <= kMaxRecords && checked.ok();
    document["limited"] = count > kMaxRecords;
    document["recordCount"] = count;
    document["reason"] = checked.error;
    return document;
}

Status graph(const Value& records)
{
    std::unordered_map<std::string, std::size_t> indexOf;
    std::string topLevel;
    bool haveTop = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Value& record = records[i];
        const Value& element = member(record, "elementId");
        if (!element.is_string())
            return refused(std::string(kOpaqueIdentities));
        const auto& text = element.get_ref<const std::string&>();
        if (const auto checked = id_bytes(text); !checked.ok())
            return refused(checked.error);
        if (!indexOf.emplace(text, i).second)
            return refused(std::string(kUniqueIds));
        if (member(record, "kind") == "toc" && member(record, "topLevel") == true) {
            if (haveTop)
                return refused(std::string(kOneTopLevel));
            haveTop = true;
            topLevel = text;
        }
    }
    std::vector<std::vector<std::size_t>> edges(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Value& record = records[i];
        if (member(record, "kind") != "toc")
            continue;
        const Value& children = member(record, "children");
        if (!children.is_array())
            return refused(std::string(kChildrenArray));
        if (children.empty() || children.size() > kMaxChildren)
            return refused(std::string(kChildCount));
        std::unordered_set<std::string> mine;
        for (const auto& child : children) {
            if (!child.is_string())
                return refused(std::string(kChildrenIds));
            const auto& name = child.get_ref<const std::string&>();
            if (!mine.insert(name).second || (haveTop && name == topLevel))
                return refused(std::string(kRepeatedChild));
            const auto target = indexOf.find(name);
            if (target == indexOf.end())
                return refused(std::string(kMissingChild));
            edges[i].push_back(target->second);
        }
    }
    // Depth-first with an explicit stack: 0 unvisited, 1 on the path, 2 done.
    std::vector<std::uint8_t> mark(records.size(), 0);
    for (std::size_t root = 0; root < records.size(); ++root) {
        if (mark[root] != 0)
            continue;
        std::vector<std::pair<std::size_t, std::size_t>> stack{{root, 0}};
        mark[root] = 1;
        while (!stack.empty()) {
            auto& [node, next] = stack.back();
            if (next == edges[node].size()) {
                mark[node] = 2;
                stack.pop_back();
                continue;
            }
            const std::size_t to = edges[node][next++];
            if (mark[to] == 1)
                return refused(std::string(kCycle));
            if (mark[to] == 0) {
                mark[to] = 1;
                stack.emplace_back(to, 0);
            }
        }
    }
    return accepted();
}

Result<Encoded> encode(const Value& record, const Value* stored, std::uint8_t version)
{
    if (!record.is_object())
        return failure<Encoded>(std::string(kNotObject));
    const auto kind = required(record, "kind");
    if (!kind.ok())
        return failure<Encoded>(kind.error);
    const bool toc = kind.value == "toc";
    if (!toc && kind.value != "chapter")
        return failure<Encoded>(std::string(kUnknownKind));
    static constexpr std::string_view kShared[] = {"kind",        "title",        "readOnly", "elementId",
                                                   "sourceIndex", "extraFrames", "titlePresent"};
    static constexpr std::string_view kToc[] = {"topLevel", "ordered", "children"};
    static constexpr std::string_view kChapter[] = {"startTime", "endTime", "startOffset", "endOffset"};
    for (const auto& [name, value] : record.items()) {
        const bool shared = std::find(std::begin(kShared), std::end(kShared), name) != std::end(kShared);
        const bool own = toc ? std::find(std::begin(kToc), std::end(kToc), name) != std::end(kToc)
                             : std::find(std::begin(kChapter), std::end(kChapter), name) != std::end(kChapter);
        if (!shared && !own)
            return failure<Encoded>(std::string(kUnknownProperties));
        if (name == "readOnly" && value != false)
            return failure<Encoded>(std::string(kUnknownProperties));
    }
    const auto element = required(record, "elementId");
    if (!element.ok())
        return failure<Encoded>(element.error);
    const auto elementBytes = id_bytes(element.value);
    if (!elementBytes.ok())
        return failure<Encoded>(elementBytes.error);
    std::string payload = elementBytes.value;
    payload.push_back('\0');
    if (stored && (!structured::equal(member(*stored, "kind"), member(record, "kind"))
                   || !structured::equal(member(*stored, "extraFrames"), member(record, "extraFrames"))))
        return failure<Encoded>(std::string(kRetainOriginal));
    if (toc) {
        const auto topLevel = boolean(record, "topLevel");
        if (!topLevel.ok())
            return failure<Encoded>(topLevel.error);
        const auto ordered = boolean(record, "ordered");
        if (!ordered.ok())
            return failure<Encoded>(ordered.error);
        payload.push_back(static_cast<char>((ordered.value ? 1 : 0) + (topLevel.value ? 2 : 0)));
        const Value& children = member(record, "children");
        if (!children.is_array())
            return failure<Encoded>(std::string(kChildrenArray));
        if (children.empty() || children.size() > kMaxChildren)
            return failure<Encoded>(std::string(kChildCount));
        payload.push_back(static_cast<char>(children.size()));
        for (const auto& child : children) {
            if (!child.is_string())
                return failure<Encoded>(std::string(kChildId));
            const auto bytes = id_bytes(child.get_ref<const std::string&>());
            if (!bytes.ok())
                return failure<Encoded>(bytes.error);
            payload += bytes.value;
            payload.push_back('\0');
        }
    } else {
        const auto start = number(record, "startTime");
        if (!start.ok())
            return failure<Encoded>(start.error);
        const auto end = number(record, "endTime");
        if (!end.ok())
            return failure<Encoded>(end.error);
        if (end.value < start.value)
            return failure<Encoded>(std::string(kEndBeforeStart));
        appendBigEndian(payload, start.value);
        appendBigEndian(payload, end.value);
        for (const auto& [offsetName, timeName] : {std::pair{"startOffset", "startTime"}, {"endOffset", "endTime"}}) {
            if (!record.contains(offsetName))
                return failure<Encoded>(std::string(kKeepOffsets));
            const Value& offset = record[offsetName];
            if (!offset.is_null() && (!stored || !structured::equal(offset, member(*stored, offsetName))))
                return failure<Encoded>(std::string(kKeepOffsets));
            if (stored && !member(*stored, offsetName).is_null() && !offset.is_null()
                && !structured::equal(member(record, timeName), member(*stored, timeName)))
                return failure<Encoded>(std::string(kIndexedTime));
            if (offset.is_null()) {
                appendBigEndian(payload, kIgnoreOffset);
            } else {
                const auto value = number(record, offsetName);
                if (!value.ok())
                    return failure<Encoded>(value.error);
                appendBigEndian(payload, value.value);
            }
        }
    }
    const auto extraText = required(record, "extraFrames");
    if (!extraText.ok())
        return failure<Encoded>(extraText.error);
    const auto extra = base64::decode(extraText.value);
    if (!extra)
        return failure<Encoded>(std::string(kExtraEncoding));
    if (!stored && !extra->empty())
        return failure<Encoded>(std::string(kInjectExtra));
    const auto title = required(record, "title");
    if (!title.ok())
        return failure<Encoded>(title.error);
    if (title.value.size() > kMaxTitleBytes || title.value.find('\0') != std::string::npos)
        return failure<Encoded>(std::string(kTitleBounds));
    const auto present = boolean(record, "titlePresent");
    if (!present.ok())
        return failure<Encoded>(present.error);
    if (present.value)
        append(payload, encoded_text(title.value, version), version);
    else if (!title.value.empty())
        return failure<Encoded>(std::string(kNamedNeedsTitle));
    payload += *extra;
    return success(Encoded{toc ? "CTOC" : "CHAP", std::move(payload)});
}

void append(std::string& buffer, std::string_view textPayload, std::uint8_t version)
{
    buffer += "TIT2";
    appendSize(buffer, static_cast<std::uint32_t>(textPayload.size()), version);
    buffer.append(2, '\0');
    buffer += textPayload;
}

Result<std::string> required(const Value& record, std::string_view name)
{
    const Value& value = member(record, name);
    if (!value.is_string())
        return failure<std::string>("Chapter " + std::string(name) + " must be a string");
    return success(value.get<std::string>());
}

Result<std::uint32_t> number(const Value& record, std::string_view name)
{
    const auto value = nonNegativeInteger(member(record, name));
    if (!value || *value > 0xFFFF'FFFFu)
        return failure<std::uint32_t>("Chapter " + std::string(name) + " must be a uint32");
    return success(static_cast<std::uint32_t>(*value));
}

Result<bool> boolean(const Value& record, std::string_view name)
{
    const Value& value = member(record, name);
    if (!value.is_boolean())
        return failure<bool>("Chapter " + std::string(name) + " must be boolean");
    return success(value.get<bool>());
}

Result<ChapterFramePlan> validate(const Value& records, bool writable, std::uint8_t version, const Value& edits)
{
    if (!edits.is_array())
        return failure<ChapterFramePlan>(std::string(kNotArray));
    if (structured::equal(edits, records))
        return success(ChapterFramePlan{});
    if (!writable || edits.size() > kMaxRecords)
        return failure<ChapterFramePlan>(std::string(kProtectedGraph));
    if (const auto checked = graph(edits); !checked.ok())
        return failure<ChapterFramePlan>(checked.error);
    ChapterFramePlan plan;
    std::set<std::uint64_t> seen;
    for (const auto& edit : edits) {
        const Value* stored = nullptr;
        if (edit.contains("sourceIndex")) {
            const auto index = nonNegativeInteger(edit["sourceIndex"]);
            if (!index)
                return failure<ChapterFramePlan>(std::string(kInvalidSourceIndex));
            if (!seen.insert(*index).second)
                return failure<ChapterFramePlan>(std::string(kRepeatedSourceIndex));
            stored = storedAt(records, *index);
            if (!stored)
                return failure<ChapterFramePlan>(std::string(kUnknownSourceIndex));
            if (structured::equal(edit, *stored))
                continue;
            if (member(*stored, "readOnly") == true)
                return failure<ChapterFramePlan>(std::string(kProtectedEdited));
            plan.dropped.insert(static_cast<std::size_t>(*index));
        }
        auto encoded = encode(edit, stored, version);
        if (!encoded.ok())
            return failure<ChapterFramePlan>(encoded.error);
        plan.frames.push_back(std::move(encoded.value));
    }
    for (const auto& record : records) {
        const auto at = nonNegativeInteger(member(record, "sourceIndex"));
        if (!at || seen.count(*at))
            continue;
        if (member(record, "readOnly") == true)
            return failure<ChapterFramePlan>(std::string(kProtectedRemoved));
        plan.dropped.insert(static_cast<std::size_t>(*at));
    }
    return success(std::move(plan));
}

Result<ChapterFramePlan> rewrite(const Tag& tag, const Value& edits)
{
    const Value document = inspect(tag);
    const Value& writable = document["writable"];
    return validate(document["records"], writable.is_boolean() && writable.get<bool>(), tag.version, edits);
}

namespace {

// Calls `visit` with the position in `tagBytes` of the start and then the end
// byte offset of every chapter frame that carries them, in frame order,
// stopping at the first refusal. `visit` may rewrite the four bytes there.
template <typename Visit>
Status eachOffsetField(const std::string& tagBytes, Visit visit)
{
    const auto parsed = parse(tagBytes);
    if (!parsed.ok())
        return refused(parsed.error);
    std::size_t pos = kHeaderBytes;
    for (const auto& frame : parsed.value.frames) {
        const std::size_t at = pos;
        pos += frame.raw.size();
        if (!isChapterFrame(frame))
            continue;
        const auto offsets = offsetsOf(frame, parsed.value.version);
        if (!offsets.ok())
            return refused(offsets.error);
        if (!offsets.value)
            continue;
        for (const std::size_t field : {*offsets.value, *offsets.value + 4})
            if (auto visited = visit(at + kHeaderBytes + field); !visited.ok())
                return visited;
    }
    return accepted();
}

} // namespace

Status leading(const Tag& oldTag, std::string& newTag)
{
    const std::uint64_t oldLength = oldTag.audio_offset;
    const std::uint64_t newLength = newTag.size();
    if (newLength == oldLength || std::none_of(oldTag.frames.begin(), oldTag.frames.end(), isChapterFrame))
        return accepted();
    return eachOffsetField(newTag, [&](std::size_t where) {
        const std::uint32_t offset = bigEndian(newTag, where);
        if (offset == kIgnoreOffset)
            return accepted();
        if (offset < oldLength)
            return refused(std::string(kInsideMetadata));
        const std::uint64_t moved = offset - oldLength + newLength;
        if (moved > 0xFFFF'FFFFu)
            return refused(std::string(kRelocatedOverflow));
        if (moved == kIgnoreOffset)
            return refused(std::string(kIgnoreCollision));
        putBigEndian(newTag, where, static_cast<std::uint32_t>(moved));
        return accepted();
    });
}

Status relocate(std::string& tagBytes, const std::vector<SoundSpan>& spans, const std::vector<Replacement>& mapping)
{
    return eachOffsetField(tagBytes, [&](std::size_t where) {
        const std::uint64_t offset = bigEndian(tagBytes, where);
        if (offset == kIgnoreOffset)
            return accepted();
        const bool inside = std::any_of(spans.begin(), spans.end(), [&](const SoundSpan& s) {
            return s.start + 12 <= offset && offset <= s.start + 12 + s.dataSize;
        });
        if (!inside)
            return refused(std::string(kOutsideSound));
        // Unsigned wrap-around on purpose: a move below zero lands far
        // above 2^32 and is refused as out of bounds.
        std::uint64_t mapped = offset;
        for (const auto& r : mapping)
            if (r.offset + r.oldLength <= offset)
                mapped += r.newLength - r.oldLength;
        if (mapped > 0x1'0000'0000u)
            return refused(std::string(kDffBounds));
        if (mapped == 0x1'0000'0000u)
            return refused(std::string(kDffOverflow));
        if (mapped == kIgnoreOffset)
            return refused(std::string(kIgnoreCollision));
        putBigEndian(tagBytes, where, static_cast<std::uint32_t>(mapped));
        return accepted();
    });
}

Result<Value> repair_plan(const Value& records, const Value& remove, bool rebuild)
{
    if (!records.is_array() || records.size() > kMaxRecords)
        return failure<Value>(std::string(kRepairLimit));
    const auto known = sourceOrdinals(records, kInvalidOrdinal, kInvalidRepairSource);
    if (!known.ok())
        return failure<Value>(known.error);
    const std::set<std::uint64_t>& ordinals = known.value;
    if (!remove.is_array() || remove.size() > kMaxRemovals)
        return failure<Value>(std::string(kRemovalsArray));
    std::set<std::uint64_t> removing;
    for (const auto& element : remove) {
        const auto index = nonNegativeInteger(element);
        if (!index)
            return failure<Value>(std::string(kRemovalOrdinals));
        if (!ordinals.count(*index) || !removing.insert(*index).second)
            return failure<Value>(std::string(kRemovalUnknown));
    }
    Value target = Value::array();
    Value removed = Value::array();
    const auto drop = [&](const Value& record, std::string_view cause) {
        Value entry = Value::object();
        entry["sourceIndex"] = record["sourceIndex"];
        entry["record"] = record;
        entry["cause"] = cause;
        removed.push_back(std::move(entry));
    };
    for (const auto& record : records) {
        if (removing.count(*nonNegativeInteger(record["sourceIndex"])))
            drop(record, kExplicitRemoval);
        else if (rebuild && member(record, "kind") == "toc")
            drop(record, kContentsRemoval);
        else
            target.push_back(record);
    }
    if (rebuild) {
        std::unordered_set<std::string> used;
        std::vector<std::pair<std::uint32_t, std::size_t>> order;
        for (std::size_t i = 0; i < target.size(); ++i) {
            const Value& record = target[i];
            if (member(record, "kind") != "chapter" || member(record, "readOnly") != false)
                return failure<Value>(std::string(kRebuildProtected));
        }
        for (std::size_t i = 0; i < target.size(); ++i) {
            const Value& record = target[i];
            const auto element = required(record, "elementId");
            if (!element.ok())
                return failure<Value>(element.error);
            if (const auto bytes = id_bytes(element.value); !bytes.ok())
                return failure<Value>(bytes.error);
            if (!used.insert(element.value).second)
                return failure<Value>(std::string(kRebuildDuplicate));
            const auto start = number(record, "startTime");
            if (!start.ok())
                return failure<Value>(start.error);
            if (const auto end = number(record, "endTime"); !end.ok())
                return failure<Value>(end.error);
            order.emplace_back(start.value, i);
        }
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        Value sorted = Value::array();
        Value ids = Value::array();
        for (const auto& [start, i] : order) {
            ids.push_back(target[i]["elementId"]);
            sorted.push_back(std::move(target[i]));
        }
        target = std::move(sorted);
        std::uint64_t counter = 1;
        if (!ids.empty() && ids.size() <= kMaxChildren) {
            target.push_back(contentsRecord(generatedId(counter, used), true, std::move(ids)));
        } else if (!ids.empty()) {
            Value groups = Value::array();
            for (std::size_t first = 0; first < ids.size(); first += kMaxChildren) {
                Value children = Value::array();
                for (std::size_t k = first; k < std::min(ids.size(), first + kMaxChildren); ++k)
                    children.push_back(ids[k]);
                std::string groupId = generatedId(counter, used);
                used.insert(groupId);
                groups.push_back(groupId);
                target.push_back(contentsRecord(std::move(groupId), false, std::move(children)));
            }
            target.push_back(contentsRecord(generatedId(counter, used), true, std::move(groups)));
        }
    }
    if (target.size() > kMaxRecords)
        return failure<Value>(std::string(kRebuildLimit));
    if (const auto checked = graph(target); !checked.ok())
        return failure<Value>(checked.error);
    Value plan = Value::object();
    plan["records"] = std::move(target);
    plan["removed"] = std::move(removed);
    plan["rebuildContents"] = rebuild;
    return success(std::move(plan));
}

Result<ChapterFramePlan> repair(const Tag& tag, const Value& request, const Value& target)
{
    if (!request.is_object())
        return failure<ChapterFramePlan>(std::string(kRepairObject));
    if (request.size() != 4 || member(request, "reviewed") != true)
        return failure<ChapterFramePlan>(std::string(kRepairShape));
    const Value document = inspect(tag);
    if (document["limited"] == true || !structured::equal(member(request, "source"), document["records"]))
        return failure<ChapterFramePlan>(std::string(kRepairStale));
    const Value& rebuild = member(request, "rebuildContents");
    if (!rebuild.is_boolean())
        return failure<ChapterFramePlan>(std::string(kRebuildBoolean));
    const auto plan = repair_plan(document["records"], member(request, "remove"), rebuild.get<bool>());
    if (!plan.ok())
        return failure<ChapterFramePlan>(plan.error);
    if (!structured::equal(target, plan.value["records"]))
        return failure<ChapterFramePlan>(std::string(kRepairDiffers));
    ChapterFramePlan out;
    for (const auto& entry : plan.value["removed"])
        out.dropped.insert(static_cast<std::size_t>(*nonNegativeInteger(entry["sourceIndex"])));
    for (const auto& record : target) {
        if (record.contains("sourceIndex"))
            continue;
        auto encoded = encode(record, nullptr, tag.version);
        if (!encoded.ok())
            return failure<ChapterFramePlan>(encoded.error);
        out.frames.push_back(std::move(encoded.value));
    }
    return success(std::move(out));
}

} // namespace fenk_tagloom::chapters
