#include "caf.h"

#include "bytes.h"
#include "rich.h"
#include "stream_replace.h"
#include "utf8.h"

#include <unicode/uchar.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <set>

namespace fenk_tagloom::caf {
namespace {

template <typename T>
Result<T> fails(std::string_view sentence)
{
    return failure<T>(std::string(sentence));
}

constexpr std::uint32_t fourCc(const char (&name)[5])
{
    return (std::uint32_t{static_cast<unsigned char>(name[0])} << 24) |
           (std::uint32_t{static_cast<unsigned char>(name[1])} << 16) |
           (std::uint32_t{static_cast<unsigned char>(name[2])} << 8) | std::uint32_t{static_cast<unsigned char>(name[3])};
}

constexpr std::uint32_t kDesc = fourCc("desc");
constexpr std::uint32_t kData = fourCc("data");
constexpr std::uint32_t kPakt = fourCc("pakt");
constexpr std::uint32_t kMidi = fourCc("midi");
constexpr std::uint32_t kInfo = fourCc("info");

constexpr std::uint64_t kChunkHeaderBytes = 12;
constexpr std::uint64_t kDescriptionBytes = 32;
constexpr std::uint64_t kPacketTableBytes = 24;
constexpr std::array<std::size_t, 4> kPacketCountOffsets = {0, 8, 16, 20};

// The 26 aliases in table order: the reserved custom names.
std::vector<std::string_view> allAliases()
{
    std::vector<std::string_view> out;
    for (const auto& row : kFieldTable)
        for (std::size_t i = 0; i < row.alias_count; ++i)
            out.push_back(row.aliases[i]);
    return out;
}

bool isAlias(std::string_view key)
{
    for (const auto& row : kFieldTable)
        for (std::size_t i = 0; i < row.alias_count; ++i)
            if (row.aliases[i] == key)
                return true;
    return false;
}

bool valid(std::string_view bytes)
{
    return !utf8::findFault(bytes).has_value();
}

// Whether the entry's key text is `name`. Names are valid UTF-8, so equal
// bytes are equal text and a key that is not UTF-8 never matches; no copy of
// the key is made, which matters with 65,536 entries per field lookup.
bool keyIs(const Entry& e, std::string_view name)
{
    return e.raw_key == name;
}

bool keyIs(const Entry& e, const std::vector<std::string_view>& names)
{
    for (auto name : names)
        if (e.raw_key == name)
            return true;
    return false;
}

// The first `count` code points of valid UTF-8.
std::string cut(std::string_view text, std::size_t count)
{
    return std::string(utf8::prefix(text, count));
}

// Split at every ",", empty pieces kept; the empty text gives no pieces.
std::vector<std::string> pieces(std::string_view text)
{
    std::vector<std::string> out;
    if (text.empty())
        return out;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            out.emplace_back(text.substr(start));
            return out;
        }
        out.emplace_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

Value array(const std::vector<std::string>& values)
{
    Value out = Value::array();
    for (const auto& v : values)
        out.push_back(v);
    return out;
}

Result<std::vector<std::string>> checkedValues(const std::vector<std::string>& values)
{
    return rich::value_list(array(values));
}

bool hasUppercase(std::string_view name)
{
    std::size_t pos = 0;
    while (pos < name.size()) {
        const char32_t cp = utf8::next(name, pos);
        if (cp >= 'A' && cp <= 'Z')
            return true;
        if (cp >= 0xC0 && u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_UPPERCASE))
            return true;
    }
    return false;
}

struct Description {
    std::uint32_t bytes_per_packet = 0;
    std::uint32_t frames_per_packet = 0;
};

Status description(std::string_view d, Description& out)
{
    const double rate = std::bit_cast<double>(bytes::be64(d, 0));
    const std::uint32_t channels = bytes::be32(d, 24);
    if (!std::isfinite(rate) || !(rate > 0.0) || rate > kMaxSampleRate || channels < 1 || channels > kMaxChannels)
        return refused(std::string(kRateChannels));
    out.bytes_per_packet = bytes::be32(d, 16);
    out.frames_per_packet = bytes::be32(d, 20);
    return accepted();
}

Result<Info> parseInfo(const std::string& payload)
{
    if (payload.size() < 4)
        return fails<Info>(kTruncatedCount);
    const std::uint32_t count = bytes::be32(payload, 0);
    if (count > kMaxEntries)
        return fails<Info>(kInfoBounds);
    Info out;
    std::size_t cursor = 4;
    for (std::uint32_t i = 0; i < count; ++i) {
        auto key = info::terminated(payload.data(), payload.size(), cursor);
        if (!key.ok())
            return failure<Info>(key.error);
        if (key.value.empty())
            return fails<Info>(kEmptyKey);
        auto value = info::terminated(payload.data(), payload.size(), cursor);
        if (!value.ok())
            return failure<Info>(value.error);
        out.entries.push_back({std::move(key.value), std::move(value.value)});
    }
    out.trailing = payload.substr(cursor);
    return success(std::move(out));
}

// The inspection's own reading of a field: the first match's text split by
// the field's kind; no values when the value is not UTF-8.
std::vector<std::string> shownValues(const Caf& caf, const FieldRow& row)
{
    const auto found = matching(caf.info.entries, row.name);
    if (found.empty())
        return {};
    const auto value = text(caf.info.entries[found.front()].raw_value);
    return value.ok() ? list(value.value, row.multi) : std::vector<std::string>();
}

Result<std::string> chunkBytes(const Info& info)
{
    if (info.entries.size() > kMaxEntries)
        return fails<std::string>(kCountBounds);
    std::uint64_t payload = 4 + info.trailing.size();
    for (const auto& e : info.entries)
        payload += e.raw_key.size() + e.raw_value.size() + 2;
    if (payload > kMaxWrittenPayload)
        return fails<std::string>(kInfoTooLarge);
    std::string out = "info";
    out.reserve(static_cast<std::size_t>(kChunkHeaderBytes + payload));
    bytes::put_be(out, payload, 8);
    bytes::put_be(out, info.entries.size(), 4);
    for (const auto& e : info.entries) {
        out += e.raw_key;
        out.push_back('\0');
        out += e.raw_value;
        out.push_back('\0');
    }
    out += info.trailing;
    return success(std::move(out));
}

const Value* requestMember(const Value& edits, const char* name)
{
    const auto it = edits.find(name);
    return it == edits.end() ? nullptr : &*it;
}

// The request checks that come before anything is compared.
Status checkRequest(const Value& edits)
{
    if (!edits.is_object())
        return refused(std::string(kEditsObject));
    for (auto it = edits.begin(); it != edits.end(); ++it) {
        const std::string& name = it.key();
        if (!field(name) && name != "__values" && name != "__custom" && name != "__artwork")
            return refused(std::string(kUnknownEdit));
    }
    if (const Value* artwork = requestMember(edits, "__artwork"); artwork && !(artwork->is_array() && artwork->empty()))
        return refused(std::string(kNoPictures));
    for (const char* name : {"__values", "__custom"})
        if (const Value* m = requestMember(edits, name); m && !m->is_object())
            return refused(std::string(name) + std::string(kMustBeObject));
    if (const Value* values = requestMember(edits, "__values"))
        for (auto it = values->begin(); it != values->end(); ++it) {
            const FieldRow* row = field(it.key());
            if (!row || !row->multi)
                return refused(std::string(kUnknownMulti));
        }
    return accepted();
}

// Applies one field's edit to `caf`, or leaves it alone.
Status editField(Caf& caf, bool sourceReadOnly, const FieldRow& row, const Value& edits, const Value& shown)
{
    std::vector<std::string> desired;
    bool fromValues = false;
    const std::string name(row.name);
    const Value* values = requestMember(edits, "__values");
    const Value* listed = values ? requestMember(*values, name.c_str()) : nullptr;
    const Value* top = requestMember(edits, name.c_str());
    if (listed) {
        auto checked = rich::value_list(*listed);
        if (!checked.ok())
            return refused(checked.error);
        desired = std::move(checked.value);
        fromValues = true;
    } else if (top) {
        if (!top->is_string())
            return refused(std::string(kFieldsStrings));
        const auto& s = top->get_ref<const std::string&>();
        if (s.size() > kMaxFieldBytes || s.find('\0') != std::string::npos)
            return refused(std::string(kInvalidField));
        if (s == shown.at("fields").at(name).get_ref<const std::string&>())
            return accepted();
        if (!s.empty())
            desired.push_back(s);
    } else {
        return accepted();
    }
    auto current = field_values(caf, row.name);
    if (!current.ok())
        return refused(current.error);
    const auto found = matching(caf.info.entries, row.name);
    if (desired == current.value && !(fromValues && desired.empty() && !found.empty()))
        return accepted();
    if (sourceReadOnly)
        return refused(std::string(kReadOnly));
    std::string newText;
    if (row.multi) {
        auto joinedText = joined(desired);
        if (!joinedText.ok())
            return refused(joinedText.error);
        newText = std::move(joinedText.value);
    } else if (!desired.empty()) {
        newText = desired.front();
    }
    const std::string key = found.empty() ? std::string(row.canonical) : caf.info.entries[found.front()].key().value;
    set(caf, key, newText);
    return accepted();
}

Status editCustom(Caf& caf, bool sourceReadOnly, const Value& custom)
{
    if (custom.size() > kMaxCustomEdits)
        return refused(std::string(kTooManyCustom));
    for (auto it = custom.begin(); it != custom.end(); ++it) {
        const std::string& name = it.key();
        if (auto s = custom_name(name); !s.ok())
            return s;
        auto desired = rich::value_list(it.value());
        if (!desired.ok())
            return refused(desired.error);
        const Entry* existing = nullptr;
        for (const auto& e : caf.info.entries)
            if (keyIs(e, name)) {
                existing = &e;
                break;
            }
        std::vector<std::string> current;
        if (existing) {
            auto value = text(existing->raw_value);
            if (!value.ok())
                return refused(value.error);
            current = pieces(value.value);
        }
        if (desired.value == current && !(desired.value.empty() && existing))
            continue;
        if (auto checked = checkedValues(current); !checked.ok())
            return refused(checked.error);
        if (sourceReadOnly)
            return refused(std::string(kReadOnly));
        auto joinedText = joined(desired.value);
        if (!joinedText.ok())
            return refused(joinedText.error);
        set(caf, name, joinedText.value);
    }
    return accepted();
}

} // namespace

Result<std::string> Entry::key() const
{
    return text(raw_key);
}

bool operator==(const Entry& a, const Entry& b)
{
    return a.raw_key == b.raw_key && a.raw_value == b.raw_value;
}

bool operator==(const Info& a, const Info& b)
{
    return a.entries == b.entries && a.trailing == b.trailing;
}

Result<std::string> bytes(media::Stream& stream, std::uint64_t offset, std::uint64_t length)
{
    if (!stream.seek_to(offset).ok())
        return fails<std::string>(kCallerFailed);
    return stream.read_string(static_cast<std::size_t>(length));
}

namespace info {

Result<std::string> terminated(const char* payload, std::size_t length, std::size_t& cursor)
{
    if (cursor > length)
        return fails<std::string>(kTruncatedString);
    const void* zero = std::memchr(payload + cursor, '\0', length - cursor);
    if (!zero)
        return fails<std::string>(kMissingTerminator);
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(zero) - payload);
    std::string out(payload + cursor, end - cursor);
    cursor = end + 1;
    return success(std::move(out));
}

} // namespace info

Result<std::string> text(std::string_view bytes)
{
    if (!valid(bytes))
        return fails<std::string>(kInvalidUtf8);
    return success(std::string(bytes));
}

const FieldRow* field(std::string_view name)
{
    for (const auto& row : kFieldTable)
        if (row.name == name)
            return &row;
    return nullptr;
}

std::vector<std::string_view> names(std::string_view name)
{
    const FieldRow* row = field(name);
    if (!row)
        return {};
    return std::vector<std::string_view>(row->aliases.begin(),
                                         row->aliases.begin() + static_cast<std::ptrdiff_t>(row->alias_count));
}

std::vector<std::size_t> matching(const std::vector<Entry>& entries, std::string_view name)
{
    const auto aliases = names(name);
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (keyIs(entries[i], aliases))
            out.push_back(i);
    return out;
}

std::vector<std::string> list(std::string_view value, bool multi)
{
    if (value.empty())
        return {};
    if (!multi)
        return {std::string(value)};
    return pieces(value);
}

Result<std::string> joined(const std::vector<std::string>& values)
{
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i].find(',') != std::string::npos)
            return fails<std::string>(kCommas);
        if (i)
            out.push_back(',');
        out += values[i];
    }
    return success(std::move(out));
}

Result<std::vector<std::string>> field_values(const Caf& caf, std::string_view name)
{
    using List = std::vector<std::string>;
    const FieldRow* row = field(name);
    const auto found = matching(caf.info.entries, name);
    if (found.size() >= 2)
        return fails<List>(kConflictingAliases);
    if (caf.midi && (name == "key" || name == "bpm"))
        return fails<List>(kMidiOverrides);
    if (found.empty())
        return success(List{});
    const auto value = text(caf.info.entries[found.front()].raw_value);
    if (!value.ok())
        return failure<List>(value.error);
    return checkedValues(list(value.value, row && row->multi));
}

Status custom_name(std::string_view name)
{
    if (auto s = rich::custom_name(name); !s.ok())
        return s;
    const bool privateName = name.substr(0, 1) == ".";
    const bool dateName = name.size() >= 5 && name.substr(name.size() - 5) == " date";
    if (privateName || dateName || !hasUppercase(name) || isAlias(name))
        return refused(std::string(kCustomName));
    return accepted();
}

Result<Caf> native(media::Stream& stream)
{
    auto length = stream.length();
    if (!length.ok())
        return fails<Caf>(kCallerFailed);
    const std::uint64_t total = length.value;
    if (total < kMinStreamBytes || total > kMaxStreamBytes)
        return fails<Caf>(kLengthBounds);
    auto header = bytes(stream, 0, 8);
    if (!header.ok())
        return failure<Caf>(header.error);
    if (std::string_view(header.value).substr(0, 6) != std::string_view("caff\0\x01", 6))
        return fails<Caf>(kHeader);
    Caf caf;
    if (bytes::be16(header.value, 6) != 0) {
        caf.warnings.emplace_back(kFlagsWarning);
        caf.read_only = true;
    }
    std::optional<Description> desc;
    bool data = false;
    bool pakt = false;
    std::uint64_t infoTotal = 0;
    std::uint64_t pos = 8;
    while (true) {
        if (caf.chunks.size() >= kMaxChunks || total - pos < kChunkHeaderBytes)
            return fails<Caf>(kChunkBounds);
        auto head = bytes(stream, pos, kChunkHeaderBytes);
        if (!head.ok())
            return failure<Caf>(head.error);
        const std::uint32_t kind = bytes::be32(head.value, 0);
        const auto declared = static_cast<std::int64_t>(bytes::be64(head.value, 4));
        const std::uint64_t remaining = total - pos - kChunkHeaderBytes;
        std::uint64_t size = 0;
        if (kind == kData && declared == -1) {
            size = remaining;
        } else if (declared < 0) {
            return fails<Caf>(kNegativeExtent);
        } else if (static_cast<std::uint64_t>(declared) > remaining) {
            return fails<Caf>(kTruncatedChunk);
        } else {
            size = static_cast<std::uint64_t>(declared);
        }
        if (caf.chunks.empty() && (kind != kDesc || size != kDescriptionBytes))
            return fails<Caf>(kDescriptionFirst);
        const std::uint64_t payloadAt = pos + kChunkHeaderBytes;
        if (kind == kDesc) {
            if (desc || size != kDescriptionBytes)
                return fails<Caf>(kAmbiguousDescription);
            auto d = bytes(stream, payloadAt, kDescriptionBytes);
            if (!d.ok())
                return failure<Caf>(d.error);
            Description seen;
            if (auto s = description(d.value, seen); !s.ok())
                return failure<Caf>(s.error);
            desc = seen;
        } else if (kind == kData) {
            if (size < 4 || data)
                return fails<Caf>(kOneData);
            data = true;
        } else if (kind == kPakt) {
            if (size < kPacketTableBytes || pakt)
                return fails<Caf>(kPacketTable);
            pakt = true;
            auto p = bytes(stream, payloadAt, kPacketTableBytes);
            if (!p.ok())
                return failure<Caf>(p.error);
            // The two 64-bit and two 32-bit counts: a set sign bit is negative.
            for (const std::size_t at : kPacketCountOffsets)
                if (bytes::u8(p.value, at) & 0x80)
                    return fails<Caf>(kPacketCounts);
        } else if (kind == kMidi) {
            caf.midi = true;
        } else if (kind == kInfo) {
            infoTotal += size;
            if (infoTotal > kMaxInfoBytes)
                return fails<Caf>(kInfoTooLarge);
            auto payload = bytes(stream, payloadAt, size);
            if (!payload.ok())
                return failure<Caf>(payload.error);
            auto parsed = parseInfo(payload.value);
            if (!parsed.ok())
                return failure<Caf>(parsed.error);
            if (!caf.info_index) {
                caf.info = std::move(parsed.value);
                caf.info_index = caf.chunks.size();
            } else {
                caf.warnings.emplace_back(kMultipleInfoWarning);
                caf.read_only = true;
            }
        }
        caf.chunks.push_back({pos, size, kind});
        pos = payloadAt + size;
        if (pos == total)
            break;
    }
    if (!desc)
        return fails<Caf>(kMissingDescription);
    if (!data)
        return fails<Caf>(kMissingData);
    if ((desc->bytes_per_packet == 0 || desc->frames_per_packet == 0) && !pakt)
        return fails<Caf>(kVariablePackets);
    std::set<std::string_view> keys;
    for (const auto& e : caf.info.entries)
        if (!valid(e.raw_key) || !valid(e.raw_value) || !keys.insert(e.raw_key).second)
            caf.read_only = true;
    if (caf.read_only && caf.warnings.empty())
        caf.warnings.emplace_back(kEntriesWarning);
    if (caf.midi)
        caf.warnings.emplace_back(kMidiWarning);
    caf.warnings.emplace_back(kPictureWarning);
    return success(std::move(caf));
}

Value inspect(const Caf& caf)
{
    Value warnings = Value::array();
    for (const auto& w : caf.warnings)
        warnings.push_back(w);
    Value fields = Value::object();
    Value multiple = Value::object();
    Value writable = Value::array();
    Value multiWritable = Value::array();
    for (const auto& row : kFieldTable) {
        const std::string name(row.name);
        const auto values = shownValues(caf, row);
        fields[name] = values.empty() ? std::string() : cut(values.front(), kMaxFieldChars);
        Value shown = Value::array();
        for (std::size_t i = 0; i < values.size() && i < kMaxShownValues; ++i)
            shown.push_back(cut(values[i], kMaxShownChars));
        multiple[name] = std::move(shown);
        if (caf.read_only || !field_values(caf, row.name).ok()) {
            warnings.push_back(name + std::string(kReadOnlySuffix));
        } else {
            writable.push_back(name);
            if (row.multi)
                multiWritable.push_back(name);
        }
        if (values.size() >= 2)
            warnings.push_back(name + std::string(kCommaSuffix));
    }
    Value raw = Value::array();
    Value custom = Value::array();
    for (std::size_t i = 0; i < caf.info.entries.size() && i < kMaxRawEntries; ++i) {
        const Entry& e = caf.info.entries[i];
        const auto keyText = e.key();
        const auto valueText = text(e.raw_value);
        const std::string key = keyText.ok() ? keyText.value : std::string(kInvalidKeyText);
        const std::string value = valueText.ok() ? valueText.value : std::string(kInvalidValueText);
        const bool privateEntry = key.substr(0, 1) == ".";
        const bool readOnly = caf.read_only || !keyText.ok() || !custom_name(key).ok();
        Value record = Value::object();
        record["key"] = key;
        record["value"] = privateEntry ? std::string(kPrivateValueText) : cut(value, kMaxRawChars);
        record["size"] = e.raw_value.size();
        record["readOnly"] = readOnly;
        raw.push_back(std::move(record));
        if (privateEntry || isAlias(key))
            continue;
        const auto split = pieces(value);
        Value shown = Value::array();
        for (std::size_t k = 0; k < split.size() && k < kMaxShownValues; ++k)
            shown.push_back(cut(split[k], kMaxShownChars));
        Value entry = Value::object();
        entry["key"] = key;
        entry["value"] = cut(value, kMaxRawChars);
        entry["values"] = std::move(shown);
        entry["readOnly"] = readOnly || !checkedValues(split).ok();
        custom.push_back(std::move(entry));
    }
    Value reserved = Value::array();
    for (auto alias : allAliases())
        reserved.push_back(alias);
    Value document = Value::object();
    document["ok"] = true;
    document["format"] = "Caf";
    document["tagType"] = "CafInfo";
    document["fields"] = std::move(fields);
    document["multiple"] = std::move(multiple);
    document["writableFields"] = std::move(writable);
    document["multiWritableFields"] = std::move(multiWritable);
    document["customNameStyle"] = "caf";
    document["reservedCustomNames"] = std::move(reserved);
    document["custom"] = std::move(custom);
    document["customWritable"] = !caf.read_only;
    document["customMultiple"] = true;
    document["artwork"] = Value::array();
    document["artworkWritable"] = false;
    document["artworkWarning"] = kArtworkWarning;
    document["raw"] = std::move(raw);
    document["warnings"] = std::move(warnings);
    document["sourceReadOnly"] = caf.read_only;
    document["valueSeparator"] = ",";
    return document;
}

void set(Caf& caf, std::string_view key, std::string_view value)
{
    auto& entries = caf.info.entries;
    const auto named = [&](const Entry& e) { return keyIs(e, key); };
    if (value.empty()) {
        std::erase_if(entries, named);
        return;
    }
    for (auto& e : entries)
        if (named(e)) {
            e.raw_key = std::string(key);
            e.raw_value = std::string(value);
            return;
        }
    entries.push_back({std::string(key), std::string(value)});
}

Result<Value> process(media::Stream& stream, const Value* edits)
{
    auto walked = native(stream);
    if (!walked.ok())
        return failure<Value>(walked.error);
    if (!edits)
        return success(inspect(walked.value));
    if (auto s = checkRequest(*edits); !s.ok())
        return failure<Value>(s.error);
    const Value shown = inspect(walked.value);
    Caf edited = walked.value;
    const bool sourceReadOnly = walked.value.read_only;
    for (const auto& row : kFieldTable)
        if (auto s = editField(edited, sourceReadOnly, row, *edits, shown); !s.ok())
            return failure<Value>(s.error);
    if (const Value* custom = requestMember(*edits, "__custom"))
        if (auto s = editCustom(edited, sourceReadOnly, *custom); !s.ok())
            return failure<Value>(s.error);
    if (edited.info == walked.value.info)
        return success(shown);
    auto chunk = chunkBytes(edited.info);
    if (!chunk.ok())
        return failure<Value>(chunk.error);
    std::uint64_t start = 0;
    std::uint64_t oldLength = 0;
    if (walked.value.info_index) {
        const Chunk& old = walked.value.chunks[*walked.value.info_index];
        start = old.offset;
        oldLength = kChunkHeaderBytes + old.size;
    } else {
        // A new chunk in a file already at the chunk cap would be written and
        // then refused by the read-back walk, with the file already changed.
        if (walked.value.chunks.size() >= kMaxChunks)
            return fails<Value>(kChunkBounds);
        for (const auto& c : walked.value.chunks)
            if (c.kind == kData)
                start = c.offset;
    }
    if (auto s = stream_replace::replace(stream, start, oldLength, chunk.value); !s.ok())
        return failure<Value>(s.error);
    auto again = native(stream);
    if (!again.ok())
        return failure<Value>(again.error);
    if (!(again.value.info == edited.info))
        return fails<Value>(kReadBack);
    return success(inspect(again.value));
}

} // namespace fenk_tagloom::caf
