#include "rich.h"

#include "base64.h"
#include "chapters.h"
#include "compat.h"
#include "lyrics.h"
#include "rich_internal.h"
#include "utf8.h"

namespace fenk_tagloom::rich {

namespace {

std::uint8_t byteAt(std::string_view bytes, std::size_t i)
{
    return static_cast<std::uint8_t>(bytes[i]);
}

std::uint32_t bigEndian32(std::string_view bytes, std::size_t at)
{
    return std::uint32_t{byteAt(bytes, at)} << 24 | std::uint32_t{byteAt(bytes, at + 1)} << 16
         | std::uint32_t{byteAt(bytes, at + 2)} << 8 | std::uint32_t{byteAt(bytes, at + 3)};
}

std::uint32_t bigEndian16(std::string_view bytes, std::size_t at)
{
    return std::uint32_t{byteAt(bytes, at)} << 8 | std::uint32_t{byteAt(bytes, at + 1)};
}

bool dimensionsValid(std::uint64_t width, std::uint64_t height)
{
    return width >= 1 && width <= kMaxImageSide && height >= 1 && height <= kMaxImageSide
        && width * height <= kMaxImagePixels;
}

bool pngValid(std::string_view image)
{
    static constexpr std::string_view kSignature = "\x89PNG\r\n\x1A\n";
    if (image.size() < 24 || image.substr(0, 8) != kSignature || image.substr(12, 4) != "IHDR")
        return false;
    return dimensionsValid(bigEndian32(image, 16), bigEndian32(image, 20));
}

bool frameHeader(std::uint8_t code)
{
    return (code >= 0xC0 && code <= 0xC3) || (code >= 0xC5 && code <= 0xC7) || (code >= 0xC9 && code <= 0xCB)
        || (code >= 0xCD && code <= 0xCF);
}

// Walks the markers up to the first frame header; a scan or the end of the
// image before it means there is no size to check.
bool jpegValid(std::string_view image)
{
    const std::size_t size = image.size();
    if (size < 6 || byteAt(image, 0) != 0xFF || byteAt(image, 1) != 0xD8)
        return false;
    std::size_t pos = 2;
    for (;;) {
        if (pos >= size || byteAt(image, pos) != 0xFF)
            return false;
        while (pos < size && byteAt(image, pos) == 0xFF)
            ++pos;
        if (pos >= size)
            return false;
        const std::size_t marker = pos;
        const std::uint8_t code = byteAt(image, marker);
        if (code == 0xD9 || code == 0xDA)
            return false;
        std::size_t next = 0;
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) {
            next = marker + 1;
        } else {
            if (size - marker < 3)
                return false;
            const std::size_t length = bigEndian16(image, marker + 1);
            if (length < 2 || size - marker - 1 < length)
                return false;
            next = marker + 1 + length;
            if (frameHeader(code) && length >= 8)
                return dimensionsValid(bigEndian16(image, marker + 6), bigEndian16(image, marker + 4));
        }
        if (size < 4 || next > size - 4)
            return false;
        pos = next;
    }
}

// The first `limit` Unicode scalar values of valid UTF-8.
std::string cut(std::string_view text, std::size_t limit)
{
    return std::string(utf8::prefix(text, limit));
}

Value shown(const std::vector<std::string>& values)
{
    Value out = Value::array();
    for (std::size_t i = 0; i < values.size() && i < kMaxShownValues; ++i)
        out.push_back(cut(values[i], kMaxShownChars));
    return out;
}

Value asArray(const std::vector<std::string>& values)
{
    Value out = Value::array();
    for (const auto& v : values)
        out.push_back(v);
    return out;
}

Value placeholder(std::size_t index)
{
    Value record = Value::object();
    record["sourceIndex"] = index;
    record["readOnly"] = true;
    record["mime"] = "";
    record["type"] = 0;
    record["description"] = kUnsupportedPicture;
    record["data"] = "";
    return record;
}

Result<Value> pictureOf(const Frame& frame, std::size_t index)
{
    if (flagged(frame))
        return failure<Value>(std::string(kFlaggedPicture));
    const std::string_view payload = frame.payload();
    if (payload.empty())
        return failure<Value>(std::string(kEmptyPicture));
    const std::uint8_t encoding = byteAt(payload, 0);
    const auto mime = terminated(payload.substr(1), 0);
    if (!mime.ok())
        return failure<Value>(mime.error);
    if (utf8::findFault(mime.value.first))
        return failure<Value>(std::string(kInvalidMime));
    if (mime.value.second.empty())
        return failure<Value>(std::string(kMissingPictureType));
    const std::uint8_t type = byteAt(mime.value.second, 0);
    const auto parts = terminated(mime.value.second.substr(1), encoding);
    if (!parts.ok())
        return failure<Value>(parts.error);
    const auto description = text(parts.value.first, encoding);
    if (!description.ok())
        return failure<Value>(description.error);
    return success(picture(mime.value.first, type, description.value, parts.value.second, index));
}

bool equalsAsciiCaseless(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

bool flagged(const Frame& frame)
{
    return frame.flags[0] != 0 || frame.flags[1] != 0;
}

bool reservedName(std::string_view name)
{
    return equalsAsciiCaseless(name, "CATALOGNUMBER") || equalsAsciiCaseless(name, "BARCODE");
}

std::vector<std::string> splitValues(std::string_view joined)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t zero = joined.find('\0', start);
        out.emplace_back(joined.substr(start, zero == std::string_view::npos ? std::string_view::npos : zero - start));
        if (zero == std::string_view::npos)
            return out;
        start = zero + 1;
    }
}

FieldValues fieldValues(const Tag& tag, const FieldRow& row)
{
    FieldValues out;
    for (const auto& frame : tag.frames) {
        if (!mapped(frame, row.name, row.carrier))
            continue;
        if (flagged(frame)) {
            out.flagged = true;
            out.warnings.push_back(std::string(row.name) + ": flags prevent editing");
            continue;
        }
        Result<std::string> value;
        if (frame.id == "COMM") {
            const std::string* comment = tag.field("comment");
            value = comment ? success(*comment) : failure<std::string>(std::string(kUnavailableComment));
        } else if (frame.id == "TXXX") {
            const auto pair = descriptor(frame);
            value = pair.ok() ? success(pair.value.second) : failure<std::string>(pair.error);
        } else if (frame.payload().empty()) {
            value = failure<std::string>(std::string(kEmptyText));
        } else {
            const auto list = compat::decode_list(frame.payload().substr(1), byteAt(frame.payload(), 0));
            if (list.ok()) {
                std::string joined;
                for (std::size_t i = 0; i < list.value.size(); ++i)
                    joined += (i > 0 ? std::string(1, '\0') : std::string()) + list.value[i];
                value = success(std::move(joined));
            } else {
                value = failure<std::string>(list.error);
            }
        }
        if (!value.ok()) {
            out.warnings.push_back(std::string(row.name) + ": " + value.error + "; preserved");
            continue;
        }
        if (row.name == "comment") {
            if (out.values.empty())
                out.values.push_back(std::move(value.value));
            continue;
        }
        for (auto& piece : splitValues(value.value))
            out.values.push_back(std::move(piece));
    }
    return out;
}

CustomValueMap customValueMap(const Tag& tag)
{
    CustomValueMap out;
    for (const auto& frame : tag.frames) {
        if (frame.id != "TXXX")
            continue;
        auto pair = descriptor(frame);
        if (!pair.ok())
            continue;
        auto& values = out[std::move(pair.value.first)];
        for (auto& piece : splitValues(pair.value.second))
            values.push_back(std::move(piece));
    }
    return out;
}

const std::vector<std::string>& customValues(const CustomValueMap& map, const std::string& name)
{
    static const std::vector<std::string> kNone;
    const auto it = map.find(name);
    return it == map.end() ? kNone : it->second;
}

bool mapped(const Frame& frame, std::string_view field, std::string_view carrier)
{
    if (field == "catalog" || field == "barcode") {
        if (frame.id != "TXXX")
            return false;
        const auto pair = descriptor(frame);
        return pair.ok() && equalsAsciiCaseless(pair.value.first, carrier);
    }
    return frame.id == carrier || (field == "year" && frame.id == "TYER");
}

Value picture(std::string_view mime, std::uint8_t type, std::string_view description, std::string_view image,
              std::size_t sourceIndex)
{
    Value record = Value::object();
    record["mime"] = std::string(mime);
    record["type"] = type;
    record["description"] = std::string(description);
    record["data"] = base64::encode(image);
    record["sourceIndex"] = sourceIndex;
    record["readOnly"] = image.size() > kMaxPictureBytes || !image_valid(image, mime);
    return record;
}

bool image_valid(std::string_view image, std::string_view mime)
{
    if (mime == "image/png")
        return pngValid(image);
    if (mime == "image/jpeg")
        return jpegValid(image);
    return false;
}

Result<std::vector<std::string>> value_list(const Value& value)
{
    using List = std::vector<std::string>;
    if (!value.is_array())
        return failure<List>(std::string(kValuesArray));
    if (value.size() > kMaxValues)
        return failure<List>(std::string(kValuesCount));
    List out;
    for (const auto& element : value) {
        if (!element.is_string())
            return failure<List>(std::string(kValuesStrings));
        const auto& s = element.get_ref<const std::string&>();
        if (s.empty() || s.find('\0') != std::string::npos || cut(s, kMaxValueChars).size() != s.size())
            return failure<List>(std::string(kValueBounds));
        out.push_back(s);
    }
    return success(std::move(out));
}

Status custom_name(std::string_view name)
{
    const bool lengthOk = !name.empty() && cut(name, kMaxCustomNameChars).size() == name.size();
    bool controls = false;
    std::size_t pos = 0;
    while (lengthOk && pos < name.size()) {
        const char32_t cp = utf8::next(name, pos);
        controls = controls || cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
    }
    if (!lengthOk || controls || utf8::trimSpace(name).size() != name.size())
        return refused(std::string(kCustomName));
    return accepted();
}

Value inspect(const Tag& tag)
{
    std::vector<std::string> warnings;
    Value fields = Value::object();
    Value multiple = Value::object();
    std::vector<std::string> multiWritable;
    for (const auto& row : kFieldTable) {
        FieldValues found = fieldValues(tag, row);
        for (auto& w : found.warnings)
            warnings.push_back(std::move(w));
        fields[std::string(row.name)] = found.values.empty() ? std::string() : found.values.front();
        if (found.values.size() > 1)
            warnings.push_back(std::string(row.name) + ": " + std::to_string(found.values.size())
                               + " values; changing this field replaces them");
        if (row.multi && tag.version == 4 && !found.flagged && value_list(asArray(found.values)).ok())
            multiWritable.emplace_back(row.name);
        multiple[std::string(row.name)] = shown(found.values);
    }

    Value artwork = Value::array();
    Value raw = Value::array();
    Value custom = Value::array();
    bool customWritable = true;
    for (std::size_t i = 0; i < tag.frames.size(); ++i) {
        const Frame& frame = tag.frames[i];
        if (raw.size() < kMaxRawRecords) {
            Value record = Value::object();
            record["key"] = frame.id;
            record["bytes"] = frame.payload().size();
            record["flags"] = Value::array({frame.flags[0], frame.flags[1]});
            raw.push_back(std::move(record));
        }
        if (frame.id == "APIC") {
            auto record = pictureOf(frame, i);
            if (record.ok()) {
                artwork.push_back(std::move(record.value));
            } else {
                warnings.push_back(record.error);
                artwork.push_back(placeholder(i));
            }
        }
        if (frame.id != "TXXX")
            continue;
        const auto pair = flagged(frame) ? failure<std::pair<std::string, std::string>>("") : descriptor(frame);
        if (flagged(frame) || !pair.ok()) {
            customWritable = false;
            continue;
        }
        if (custom.size() >= kMaxCustomRecords)
            continue;
        const auto values = splitValues(pair.value.second);
        const bool readOnly = (tag.version == 3 && values.size() > 1) || reservedName(pair.value.first)
                           || !custom_name(pair.value.first).ok() || !value_list(asArray(values)).ok();
        Value record = Value::object();
        record["key"] = pair.value.first;
        record["value"] = cut(pair.value.second, kMaxShownChars);
        record["values"] = shown(values);
        record["readOnly"] = readOnly;
        custom.push_back(std::move(record));
    }

    Value chapterDocument = chapters::inspect(tag);
    Value lyricsDocument = lyrics::inspect(tag);
    if (chapterDocument["writable"] != true) {
        const Value& reason = chapterDocument["reason"];
        warnings.push_back("Chapters protected: " + (reason.is_string() ? reason.get<std::string>() : "record limit"));
    }
    if (lyricsDocument["limited"] == true)
        warnings.emplace_back(kLyricsLimitedWarning);
    for (const auto& record : lyricsDocument["records"])
        if (record.contains("reason") && record["reason"].is_string())
            warnings.push_back("Lyrics: " + record["reason"].get<std::string>() + "; preserved");
    if (warnings.size() > kMaxWarnings)
        warnings.resize(kMaxWarnings);

    const auto copied = [](Value& from, std::string_view name) {
        const auto it = from.find(name);
        return it == from.end() ? Value() : std::move(*it);
    };
    Value document = Value::object();
    document["chaptersVersion"] = tag.version;
    document["chapters"] = copied(chapterDocument, "records");
    document["chaptersWritable"] = copied(chapterDocument, "writable");
    document["chaptersLimited"] = copied(chapterDocument, "limited");
    document["chapterRecordCount"] = copied(chapterDocument, "recordCount");
    document["chapterWarning"] = copied(chapterDocument, "reason");
    document["lyricsVersion"] = tag.version;
    document["lyrics"] = copied(lyricsDocument, "records");
    document["lyricsWritable"] = copied(lyricsDocument, "writable");
    document["lyricsLimited"] = copied(lyricsDocument, "limited");
    document["lyricsRecordCount"] = copied(lyricsDocument, "recordCount");
    document["customNameStyle"] = "id3";
    document["reservedCustomNames"] = Value::array({"CATALOGNUMBER", "BARCODE"});
    document["multiWritableFields"] = asArray(multiWritable);
    document["customWritable"] = customWritable;
    document["customMultiple"] = tag.version == 4;
    document["ok"] = true;
    document["audioOffset"] = tag.audio_offset;
    document["fields"] = std::move(fields);
    document["artwork"] = std::move(artwork);
    document["multiple"] = std::move(multiple);
    document["raw"] = std::move(raw);
    document["custom"] = std::move(custom);
    document["warnings"] = asArray(warnings);
    Value writable = Value::array();
    for (const auto& row : kFieldTable)
        writable.push_back(std::string(row.name));
    document["writableFields"] = std::move(writable);
    return document;
}

} // namespace fenk_tagloom::rich
