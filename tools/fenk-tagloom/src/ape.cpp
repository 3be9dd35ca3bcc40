#include "ape.h"

#include "apev2.h"
#include "bytes.h"
#include "media.h"
#include "rich.h"
#include "stream_replace.h"
#include "tak.h"
#include "utf8.h"

#include <algorithm>

namespace fenk_tagloom::ape {
namespace {

constexpr std::size_t kFrame = 32;
constexpr std::size_t kId3v1 = 128;
constexpr std::uint32_t kVersion = 2000;
constexpr std::uint32_t kHasHeader = 1u << 31;
constexpr std::uint32_t kIsHeader = 1u << 29;
constexpr std::uint32_t kMaxItems = 65'536;
constexpr std::size_t kMaxRawChars = 1'024;
constexpr std::size_t kMaxFieldBytes = 65'536;
constexpr std::string_view kBinaryOrLocator = "[binary/locator]";

// The generic reader's APEv2 keys, in the order of its item kinds.
constexpr std::array<std::string_view, 68> kReaderKeys = {
    "Album", "DiscSubtitle", "Grouping", "Title", "Subtitle", "ALBUMSORT", "ALBUMARTISTSORT", "TITLESORT",
    "ARTISTSORT", "Album Artist", "ALBUMARTISTS", "Artist", "Artists", "Arranger", "Writer", "Composer",
    "Conductor", "Director", "Engineer", "Lyricist", "DjMixer", "Mixer", "Performer", "Producer", "Label",
    "MixArtist", "Disc", "Disc", "Track", "Track", "Year", "Year", "RELEASEDATE", "ORIGINALYEAR", "ISRC",
    "Barcode", "ACOUSTID_ID", "ACOUSTID_FINGERPRINT", "CatalogNumber", "WORKTITLE", "MOVEMENTNAME", "MOVEMENT",
    "MOVEMENTTOTAL", "RELEASECOUNTRY", "MUSICBRAINZ_TRACKID", "MUSICBRAINZ_RELEASETRACKID", "MUSICBRAINZ_ALBUMID",
    "MUSICBRAINZ_RELEASEGROUPID", "MUSICBRAINZ_ARTISTID", "MUSICBRAINZ_ALBUMARTISTID", "MUSICBRAINZ_WORKID",
    "MUSICBRAINZ_ALBUMTYPE", "Compilation", "Media", "EncodedBy", "REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_PEAK",
    "REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK", "Genre", "Color", "Mood", "Copyright", "Comment", "language",
    "Script", "Lyrics", "UnsyncedLyrics",
};

constexpr std::array<std::string_view, 2> kReaderAliases = {"ALBUMARTIST", "ALBUM ARTISTS"};
constexpr std::array<std::string_view, 4> kForbidden = {"ID3", "TAG", "OggS", "MP+"};

// Keys of this adapter for the fields the reader has no key for.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kDedicated = {{
    {"key", "INITIALKEY"},
    {"bpm", "BPM"},
    {"catalog", "CatalogNumber"},
    {"barcode", "Barcode"},
    {"lyricist", "Lyricist"},
    {"language", "Language"},
    {"grouping", "Grouping"},
    {"subtitle", "Subtitle"},
    {"conductor", "Conductor"},
    {"publisher", "Publisher"},
    {"copyright", "Copyright"},
}};

// The fields in the order of the reserved list: bpm before key.
constexpr std::array<std::string_view, 22> kReservedFieldOrder = {
    "title",     "artist",    "album", "year",     "track", "genre",    "comment",  "albumArtist",
    "composer",  "conductor", "lyricist", "publisher", "copyright", "language", "disc", "isrc",
    "bpm",       "key",       "grouping", "subtitle", "catalog", "barcode",
};

template <typename T>
Result<T> fails(std::string_view sentence)
{
    return failure<T>(std::string(sentence));
}

bool isMulti(std::string_view field)
{
    for (const auto& row : media::kMediaFields)
        if (row.name == field)
            return row.multi;
    return false;
}

const media::MediaField* fieldRow(std::string_view field)
{
    for (const auto& row : media::kMediaFields)
        if (row.name == field)
            return &row;
    return nullptr;
}

std::string fieldKey(const media::MediaField& row)
{
    return native_key(row.name, row.kind);
}

const Item* lookup(const std::vector<Item>& items, std::string_view key)
{
    for (const auto& item : items)
        if (tags::equal_ascii_case(item.key, key))
            return &item;
    return nullptr;
}

void removeKey(std::vector<Item>& items, std::string_view key)
{
    std::erase_if(items, [&](const Item& i) { return tags::equal_ascii_case(i.key, key); });
}

std::vector<std::string> split(std::string_view value)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const auto z = value.find('\0', start);
        out.emplace_back(value.substr(start, z == std::string_view::npos ? value.npos : z - start));
        if (z == std::string_view::npos)
            return out;
        start = z + 1;
    }
}

std::string cut(std::string_view text, std::size_t chars)
{
    std::size_t pos = 0;
    for (std::size_t i = 0; i < chars && pos < text.size(); ++i)
        utf8::next(text, pos);
    return std::string(text.substr(0, pos));
}

Value shownValues(const std::vector<std::string>& parts)
{
    Value out = Value::array();
    for (std::size_t i = 0; i < parts.size() && i < rich::kMaxShownValues; ++i)
        out.push_back(cut(parts[i], rich::kMaxShownChars));
    return out;
}

bool listPasses(const std::vector<std::string>& parts)
{
    Value list = Value::array();
    for (const auto& p : parts)
        list.push_back(p);
    return rich::value_list(list).ok();
}

std::string shownValue(const Item& item)
{
    return item.type == ItemType::Text ? cut(item.value, kMaxRawChars) : std::string(kBinaryOrLocator);
}

std::optional<std::size_t> coverType(std::string_view key)
{
    for (std::size_t i = 0; i < kCoverArtNames.size(); ++i)
        if (tags::equal_ascii_case(key, kCoverArtNames[i]))
            return i;
    return std::nullopt;
}

std::string_view imageMime(std::string_view image)
{
    if (image.substr(0, 8) == "\x89PNG\r\n\x1A\n")
        return "image/png";
    if (image.substr(0, 2) == "\xFF\xD8")
        return "image/jpeg";
    if (image.substr(0, 4) == std::string_view("II\x2A\0", 4) || image.substr(0, 4) == std::string_view("MM\0\x2A", 4))
        return "image/tiff";
    if (image.substr(0, 2) == "BM")
        return "image/bmp";
    if (image.substr(0, 6) == "GIF87a" || image.substr(0, 6) == "GIF89a")
        return "image/gif";
    return {};
}

std::string_view formatName(tags::FileKind kind)
{
    return tags::file_kind_name(kind);
}

void putFrame(std::string& out, std::uint32_t size, std::uint32_t count, std::uint32_t flags)
{
    out += "APETAGEX";
    bytes::put_le(out, kVersion, 4);
    bytes::put_le(out, size, 4);
    bytes::put_le(out, count, 4);
    bytes::put_le(out, flags, 4);
    out.append(8, '\0');
}

Result<Tag> parseItems(std::string_view b, std::uint32_t count, bool readOnly)
{
    Tag tag;
    tag.read_only = readOnly;
    std::size_t pos = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (b.size() - pos < 9)
            return fails<Tag>(kDamagedItem);
        const std::uint32_t length = bytes::le32(b, pos);
        const std::uint32_t flags = bytes::le32(b, pos + 4);
        pos += 8;
        const auto nul = b.find('\0', pos);
        if (nul == std::string_view::npos)
            return fails<Tag>(kDamagedItem);
        Item item;
        item.key = std::string(b.substr(pos, nul - pos));
        if (auto s = check_key(item.key); !s.ok())
            return failure<Tag>(s.error);
        pos = nul + 1;
        if (length > b.size() - pos)
            return fails<Tag>(kDamagedItem);
        item.value = std::string(b.substr(pos, length));
        pos += length;
        const std::uint32_t type = (flags >> 1) & 3;
        if (type == 3)
            return fails<Tag>(kItemType);
        item.type = static_cast<ItemType>(type);
        item.read_only = (flags & 1) != 0;
        if (item.type != ItemType::Binary && utf8::findFault(item.value))
            return fails<Tag>(kItemText);
        tag.items.push_back(std::move(item));
    }
    return success(std::move(tag));
}

} // namespace

const std::array<std::string_view, 21> kCoverArtNames = {
    "Cover Art (Other)",          "Cover Art (Png Icon)",           "Cover Art (Icon)",
    "Cover Art (Front)",          "Cover Art (Back)",               "Cover Art (Leaflet)",
    "Cover Art (Media)",          "Cover Art (Lead Artist)",        "Cover Art (Artist)",
    "Cover Art (Conductor)",      "Cover Art (Band)",               "Cover Art (Composer)",
    "Cover Art (Lyricist)",       "Cover Art (Recording Location)", "Cover Art (During Recording)",
    "Cover Art (During Performance)", "Cover Art (Video Capture)",  "Cover Art (Fish)",
    "Cover Art (Illustration)",   "Cover Art (Band Logotype)",      "Cover Art (Publisher Logotype)",
};

const std::vector<std::string> kReservedList = [] {
    std::vector<std::string> out(kReaderKeys.begin(), kReaderKeys.end());
    for (const auto field : kReservedFieldOrder)
        if (const auto* row = fieldRow(field))
            out.push_back(fieldKey(*row));
    out.insert(out.end(), kCoverArtNames.begin(), kCoverArtNames.end());
    for (const auto name : {"ID3", "TAG", "OGGS", "MP+"})
        out.push_back(name);
    return out;
}();

Status check_key(std::string_view key)
{
    if (key.size() < 2 || key.size() > 255)
        return refused(std::string(kKeyLength));
    if (std::any_of(key.begin(), key.end(), [](char c) { return c < 0x20 || c > 0x7E; }))
        return refused(std::string(kKeyCharacters));
    for (const auto bad : kForbidden)
        if (tags::equal_ascii_case(key, bad))
            return refused("key '" + std::string(key) + "' is illegal");
    return accepted();
}

std::string native_key(std::string_view field, tags::ItemKind kind)
{
    if (const auto reader = apev2::key_for(kind))
        return std::string(*reader);
    for (const auto& [f, k] : kDedicated)
        if (f == field)
            return std::string(k);
    return std::string(field);
}

bool reserved(std::string_view name)
{
    const auto hit = [&](std::string_view k) { return tags::equal_ascii_case(name, k); };
    return std::any_of(kReservedList.begin(), kReservedList.end(), hit) ||
           std::any_of(kReaderAliases.begin(), kReaderAliases.end(), hit) ||
           std::any_of(kForbidden.begin(), kForbidden.end(), hit);
}

namespace {

// The 32 bytes before `end`, or none when the stream is shorter.
Result<std::string> frameBefore(media::Stream& stream, std::uint64_t end)
{
    if (end < kFrame)
        return success(std::string());
    if (auto s = stream.seek_to(end - kFrame); !s.ok())
        return failure<std::string>(s.error);
    return stream.read_string(kFrame);
}

} // namespace

Result<Located> locate(media::Stream& stream)
{
    auto length = stream.length();
    if (!length.ok())
        return failure<Located>(length.error);
    std::uint64_t end = length.value;
    auto footer = frameBefore(stream, end);
    if (!footer.ok())
        return failure<Located>(footer.error);
    // A footer at the very end wins over an ID3v1 tail, whose "TAG" may be
    // any three bytes of an item value.
    if (footer.value.substr(0, 8) != "APETAGEX" && end >= kId3v1) {
        if (auto s = stream.seek_to(end - kId3v1); !s.ok())
            return failure<Located>(s.error);
        auto tail = stream.read_string(3);
        if (!tail.ok())
            return failure<Located>(tail.error);
        if (tail.value == "TAG") {
            end -= kId3v1;
            footer = frameBefore(stream, end);
            if (!footer.ok())
                return failure<Located>(footer.error);
        }
    }
    Located out;
    out.start = end;
    const std::string_view f = footer.value;
    if (f.substr(0, 8) != "APETAGEX")
        return success(std::move(out));
    const std::uint32_t size = bytes::le32(f, 12);
    const std::uint32_t count = bytes::le32(f, 16);
    const std::uint32_t flags = bytes::le32(f, 20);
    if (size < kFrame || size > kMaxTagBytes || size > end || count > kMaxItems)
        return fails<Located>(kDamagedTag);
    std::uint64_t start = end - size;
    if ((flags & kHasHeader) != 0 && start >= kFrame) {
        if (auto s = stream.seek_to(start - kFrame); !s.ok())
            return failure<Located>(s.error);
        auto header = stream.read_string(8);
        if (!header.ok())
            return failure<Located>(header.error);
        if (header.value == "APETAGEX")
            start -= kFrame;
    }
    if (auto s = stream.seek_to(end - size); !s.ok())
        return failure<Located>(s.error);
    auto body = stream.read_string(size - kFrame);
    if (!body.ok())
        return failure<Located>(body.error);
    auto tag = parseItems(body.value, count, (flags & 1) != 0);
    if (!tag.ok())
        return failure<Located>(tag.error);
    out.tag = std::move(tag.value);
    out.start = start;
    out.length = end - start;
    return success(std::move(out));
}

std::string serialise(const Tag& tag)
{
    if (tag.items.empty())
        return {};
    std::string items;
    for (const auto& item : tag.items) {
        bytes::put_le(items, item.value.size(), 4);
        bytes::put_le(items, (item.read_only ? 1u : 0u) | (static_cast<std::uint32_t>(item.type) << 1), 4);
        items += item.key;
        items.push_back('\0');
        items += item.value;
    }
    const auto size = static_cast<std::uint32_t>(items.size() + kFrame);
    const auto count = static_cast<std::uint32_t>(tag.items.size());
    const std::uint32_t readOnly = tag.read_only ? 1u : 0u;
    std::string out;
    putFrame(out, size, count, kHasHeader | kIsHeader | readOnly);
    out += items;
    putFrame(out, size, count, kHasHeader | readOnly);
    return out;
}

std::vector<std::pair<Item, Value>> pictures(const std::vector<Item>& items)
{
    std::vector<std::pair<Item, Value>> out;
    for (const auto& item : items) {
        const auto type = coverType(item.key);
        if (!type || item.type != ItemType::Binary)
            continue;
        const auto pictureType = static_cast<std::uint8_t>(*type);
        const std::string_view v = item.value;
        const auto nul = v.find('\0');
        std::string_view mime;
        if (nul != std::string_view::npos && v.size() - nul - 1 >= 8)
            mime = imageMime(v.substr(nul + 1));
        Value record;
        if (!mime.empty()) {
            const std::string_view description = v.substr(0, nul);
            const bool utf = !utf8::findFault(description);
            record = rich::picture(mime, pictureType, utf ? description : std::string_view(), v.substr(nul + 1), 0);
            if (!utf)
                record["readOnly"] = true;
        } else {
            record = rich::picture("", pictureType, "", v, 0);
        }
        if (item.read_only)
            record["readOnly"] = true;
        record["sourceIndex"] = out.size();
        out.emplace_back(item, std::move(record));
    }
    return out;
}

Value inspect(const Tag& tag, tags::FileKind kind)
{
    Value doc = Value::object();
    doc["customNameStyle"] = "ape";
    Value reservedNames = Value::array();
    for (const auto& name : kReservedList)
        reservedNames.push_back(name);
    doc["reservedCustomNames"] = std::move(reservedNames);

    Value custom = Value::array();
    for (const auto& item : tag.items) {
        if (custom.size() >= kMaxListed)
            break;
        if (reserved(item.key))
            continue;
        const std::vector<std::string> parts =
            item.type == ItemType::Binary ? std::vector<std::string>{} : split(item.value);
        Value c = Value::object();
        c["key"] = item.key;
        c["value"] = shownValue(item);
        c["values"] = shownValues(parts);
        c["readOnly"] = tag.read_only || item.type != ItemType::Text || item.read_only ||
                        !rich::custom_name(item.key).ok() || !listPasses(parts);
        custom.push_back(std::move(c));
    }
    doc["custom"] = std::move(custom);
    doc["customWritable"] = !tag.read_only;
    doc["customMultiple"] = true;

    Value fields = Value::object();
    Value multiple = Value::object();
    Value writable = Value::array();
    Value multiWritable = Value::array();
    Value warnings = Value::array();
    for (const auto& row : media::kMediaFields) {
        const std::string name(row.name);
        const Item* item = lookup(tag.items, fieldKey(row));
        const bool shown = item && item->type != ItemType::Binary;
        const std::vector<std::string> parts = shown ? split(item->value) : std::vector<std::string>{};
        fields[name] = parts.empty() ? std::string() : parts[0];
        multiple[name] = shownValues(parts);
        if (parts.size() >= 2)
            warnings.push_back(name + ": multiple values; changing this field replaces them");
        const bool canWrite = !tag.read_only && (!item || (item->type == ItemType::Text && !item->read_only));
        if (canWrite) {
            writable.push_back(name);
            if (row.multi && (!item || listPasses(parts)))
                multiWritable.push_back(name);
        }
    }
    doc["multiWritableFields"] = std::move(multiWritable);
    doc["ok"] = true;
    doc["format"] = formatName(kind);
    doc["tagType"] = "Ape";
    doc["fields"] = std::move(fields);
    doc["multiple"] = std::move(multiple);
    Value raw = Value::array();
    for (std::size_t i = 0; i < tag.items.size() && i < kMaxListed; ++i) {
        Value r = Value::object();
        r["key"] = tag.items[i].key;
        r["value"] = shownValue(tag.items[i]);
        r["readOnly"] = tag.items[i].read_only;
        raw.push_back(std::move(r));
    }
    doc["raw"] = std::move(raw);
    doc["warnings"] = std::move(warnings);
    Value artwork = Value::array();
    for (auto& [item, record] : pictures(tag.items))
        artwork.push_back(std::move(record));
    doc["artwork"] = std::move(artwork);
    doc["writableFields"] = std::move(writable);
    doc["artworkWritable"] = !tag.read_only;
    return doc;
}

namespace {

std::string joined(const std::vector<std::string>& list)
{
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i)
            out.push_back('\0');
        out += list[i];
    }
    return out;
}

// Applies the edits to the tag; true when something changed.
Result<bool> applyEdits(Tag& tag, const Value& edits)
{
    if (!edits.is_object())
        return fails<bool>(media::kEditsObject);
    for (const auto& [key, unused] : edits.items())
        if (!fieldRow(key) && key != "__values" && key != "__custom" && key != "__artwork")
            return fails<bool>(media::kUnknownField);
    auto valuesMap = rich::edit_map(edits, "__values");
    if (!valuesMap.ok())
        return failure<bool>(valuesMap.error);
    auto customMap = rich::edit_map(edits, "__custom");
    if (!customMap.ok())
        return failure<bool>(customMap.error);
    bool changed = false;

    for (const auto& row : media::kMediaFields) {
        const std::string field(row.name);
        const std::string key = fieldKey(row);
        const Item* item = lookup(tag.items, key);
        std::string newText;
        std::string oldText;
        if (valuesMap.value && valuesMap.value->contains(field)) {
            if (!row.multi)
                return fails<bool>("Multiple-value editing unavailable for this field");
            auto list = rich::value_list((*valuesMap.value)[field]);
            if (!list.ok())
                return failure<bool>(list.error);
            newText = joined(list.value);
            if (item && item->type == ItemType::Text)
                oldText = item->value;
        } else if (edits.contains(field)) {
            const Value& v = edits[field];
            if (!v.is_string())
                return fails<bool>(media::kFieldsStrings);
            newText = v.get<std::string>();
            if (newText.size() > kMaxFieldBytes || newText.find('\0') != std::string::npos)
                return fails<bool>(media::kInvalidField);
            if (item && item->type != ItemType::Binary)
                oldText = split(item->value)[0];
        } else {
            continue;
        }
        if (newText == oldText)
            continue;
        if (tag.read_only || (item && (item->read_only || item->type != ItemType::Text)))
            return failure<bool>(field + " is read-only");
        removeKey(tag.items, key);
        if (!newText.empty())
            tag.items.push_back(Item{key, ItemType::Text, std::move(newText), false});
        changed = true;
    }
    if (valuesMap.value)
        for (const auto& [name, unused] : valuesMap.value->items())
            if (!isMulti(name))
                return fails<bool>(media::kUnknownMulti);

    if (customMap.value) {
        if (customMap.value->size() > rich::kMaxCustomEdits)
            return fails<bool>(rich::kTooManyCustomEdits);
        std::vector<std::string> seen;
        for (const auto& [name, member] : customMap.value->items()) {
            if (auto s = rich::custom_name(name); !s.ok())
                return failure<bool>(s.error);
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
            if (reserved(name) || std::find(seen.begin(), seen.end(), lower) != seen.end())
                return fails<bool>("Duplicate/reserved custom name; use its dedicated field");
            seen.push_back(std::move(lower));
            auto list = rich::value_list(member);
            if (!list.ok())
                return failure<bool>(list.error);
            std::string newText = joined(list.value);
            if (auto s = check_key(name); !s.ok())
                return failure<bool>(s.error);
            const Item* item = lookup(tag.items, name);
            if (tag.read_only || (item && (item->read_only || item->type != ItemType::Text)))
                return fails<bool>("Custom item is read-only or non-text");
            if (newText == (item ? item->value : std::string()))
                continue;
            removeKey(tag.items, name);
            if (!newText.empty())
                tag.items.push_back(Item{name, ItemType::Text, std::move(newText), false});
            changed = true;
        }
    }

    if (edits.contains("__artwork")) {
        const Value& art = edits["__artwork"];
        if (!art.is_array())
            return fails<bool>(rich::kArtworkArray);
        const auto current = pictures(tag.items);
        bool same = art.size() == current.size();
        for (std::size_t i = 0; same && i < current.size(); ++i)
            same = structured::equal(art[i], current[i].second);
        if (!same) {
            if (tag.read_only || std::any_of(current.begin(), current.end(),
                                             [](const auto& p) { return p.first.read_only; }))
                return fails<bool>("APE artwork is read-only");
            if (art.size() > kMaxApePictures)
                return fails<bool>("APE permits one picture per type (21 types)");
            std::vector<Item> made;
            std::vector<std::uint64_t> types;
            std::size_t total = 0;
            for (const auto& element : art) {
                const Value* type = element.is_object() && element.contains("type") ? &element["type"] : nullptr;
                if (!type || !type->is_number_unsigned() || type->get<std::uint64_t>() > rich::kMaxPictureType)
                    return fails<bool>(rich::kPictureType);
                const std::uint64_t t = type->get<std::uint64_t>();
                if (std::find(types.begin(), types.end(), t) != types.end())
                    return fails<bool>("APE permits only one picture of each type");
                types.push_back(t);
                const Value* source = element.contains("sourceIndex") ? &element["sourceIndex"] : nullptr;
                if (source && source->is_number_unsigned() && source->get<std::uint64_t>() < current.size() &&
                    structured::equal(element, current[source->get<std::size_t>()].second)) {
                    const Item& kept = current[source->get<std::size_t>()].first;
                    total += kept.value.size();
                    made.push_back(kept);
                } else {
                    auto picture = rich::validate_picture(element);
                    if (!picture.ok())
                        return failure<bool>(picture.error);
                    std::string value = picture.value.description;
                    value.push_back('\0');
                    value += picture.value.image;
                    total += value.size();
                    made.push_back(Item{std::string(kCoverArtNames[t]), ItemType::Binary, std::move(value), false});
                }
                if (total > kMaxArtworkBytes)
                    return fails<bool>(rich::kArtworkTooLarge);
            }
            std::erase_if(tag.items, [](const Item& i) { return coverType(i.key).has_value(); });
            for (auto& item : made)
                tag.items.push_back(std::move(item));
            changed = true;
        }
    }
    return success(changed);
}

// The strict TAK reader's tag and span, in the shape the other containers'
// reader gives.
Result<Located> takLocated(media::Stream& stream)
{
    auto loaded = tak::load(stream);
    if (!loaded.ok())
        return failure<Located>(loaded.error);
    Located out;
    out.tag = std::move(loaded.value.tag);
    out.start = loaded.value.layout.apeOffset;
    out.length = loaded.value.layout.apeSize;
    return success(std::move(out));
}

} // namespace

Result<Value> process(media::Stream& stream, tags::FileKind kind, const Value* edits)
{
    if (auto s = stream.rewind(); !s.ok())
        return failure<Value>(s.error);
    const bool isTak = kind == tags::FileKind::Tak;
    if (kind != tags::FileKind::Ape && kind != tags::FileKind::Mpc && kind != tags::FileKind::WavPack && !isTak)
        return fails<Value>(kNotApe);
    auto located = isTak ? takLocated(stream) : locate(stream);
    if (!located.ok())
        return failure<Value>(located.error);
    Tag& tag = located.value.tag;
    std::size_t artworkBytes = 0;
    for (const auto& item : tag.items)
        if (item.type == ItemType::Binary && coverType(item.key))
            artworkBytes += item.value.size();
    if (artworkBytes > kMaxArtworkBytes)
        return fails<Value>(kArtworkBounds);
    if (!edits)
        return success(inspect(tag, kind));
    auto changed = applyEdits(tag, *edits);
    if (!changed.ok())
        return failure<Value>(changed.error);
    if (!changed.value)
        return success(inspect(tag, kind));
    std::size_t total = 0;
    for (const auto& item : tag.items)
        total += 9 + item.key.size() + item.value.size();
    if (total > kMaxItemBytes)
        return fails<Value>("APE metadata exceeds 16 MiB");
    if (auto s = stream.rewind(); !s.ok())
        return failure<Value>(s.error);
    const Status saved = isTak ? tak::save(stream, tag, located.value.start, located.value.length)
                               : stream_replace::replace(stream, located.value.start, located.value.length,
                                                         serialise(tag));
    if (!saved.ok())
        return failure<Value>(saved.error);
    return success(inspect(tag, kind));
}

} // namespace fenk_tagloom::ape
