// The generic container path: the Vorbis-comment model, the field
// inspection, the edit flow and the inspection document of every container
// without a native adapter.

#include "id3v2.h"
#include "media.h"
#include "rich.h"
#include "tagfile.h"
#include "utf8.h"

#include <algorithm>

namespace fenk_tagloom::media {

using tags::ItemKind;

const MediaField kMediaFields[22] = {
    {"title", ItemKind::TrackTitle, true},        {"artist", ItemKind::TrackArtist, true},
    {"album", ItemKind::AlbumTitle, true},        {"year", ItemKind::RecordingDate, false},
    {"track", ItemKind::TrackNumber, false},      {"genre", ItemKind::Genre, true},
    {"comment", ItemKind::Comment, false},        {"albumArtist", ItemKind::AlbumArtist, true},
    {"composer", ItemKind::Composer, true},       {"conductor", ItemKind::Conductor, true},
    {"lyricist", ItemKind::Lyricist, true},       {"publisher", ItemKind::Publisher, true},
    {"copyright", ItemKind::CopyrightMessage, false}, {"language", ItemKind::Language, true},
    {"disc", ItemKind::DiscNumber, false},        {"isrc", ItemKind::Isrc, false},
    {"key", ItemKind::InitialKey, false},         {"bpm", ItemKind::Bpm, false},
    {"grouping", ItemKind::ContentGroup, true},   {"subtitle", ItemKind::TrackSubtitle, true},
    {"catalog", ItemKind::CatalogNumber, false},  {"barcode", ItemKind::Barcode, false},
};

namespace {

using Texts = std::vector<std::string>;

template <typename T>
Result<T> fails(std::string_view sentence)
{
    return failure<T>(std::string(sentence));
}

Status stop(std::string_view sentence)
{
    return refused(std::string(sentence));
}

// The textual BPM kind belongs to Vorbis comments, the integer one to the rest.
ItemKind fieldKind(const MediaField& field, tags::TagKind tagKind)
{
    if (field.kind == ItemKind::Bpm && tagKind != tags::TagKind::VorbisComments)
        return ItemKind::IntegerBpm;
    return field.kind;
}

// The 22 field kinds (textual BPM), then the year, track total and disc total
// companions.
std::vector<ItemKind> ownedKinds()
{
    std::vector<ItemKind> kinds;
    for (const auto& field : kMediaFields)
        kinds.push_back(field.kind);
    kinds.push_back(ItemKind::Year);
    kinds.push_back(ItemKind::TrackTotal);
    kinds.push_back(ItemKind::DiscTotal);
    return kinds;
}

bool hasNativeKey(tags::TagKind tagKind, ItemKind kind)
{
    if (tagKind == tags::TagKind::VorbisComments)
        return !tags::vorbis_name(kind).empty();
    if (tagKind == tags::TagKind::Id3v2)
        return kind != ItemKind::Unknown && kind != ItemKind::Bpm;
    return false;
}

std::string cutChars(std::string_view text, std::size_t chars)
{
    return std::string(utf8::prefix(text, chars));
}

Value stringArray(const Texts& texts)
{
    Value out = Value::array();
    for (const auto& t : texts)
        out.push_back(t);
    return out;
}

Value pictureRecord(const tags::Picture& picture, std::size_t index)
{
    Value record = rich::picture(picture.mime, static_cast<std::uint8_t>(picture.type & 0xFF),
                                 picture.description.value_or(""), picture.data, index);
    record["type"] = picture.type;
    return record;
}

const tags::Tag* inspectedTag(const tags::File& file)
{
    if (const auto* primary = file.tag(tags::primary_tag_kind(file.kind)))
        return primary;
    return file.tags.empty() ? nullptr : &file.tags.front();
}

// Records shaped like the Vorbis ones from the TXXX frames of an ID3v2 tag,
// grouped by exact description; editing them is not offered here.
Value userTextRecords(const tags::Tag& tag)
{
    Value records = Value::array();
    std::vector<std::pair<std::string, Texts>> grouped;
    for (auto& [description, values] : id3v2::user_texts(tag)) {
        const std::string& wanted = description;
        auto it = std::find_if(grouped.begin(), grouped.end(), [&](const auto& g) { return g.first == wanted; });
        if (it == grouped.end()) {
            if (grouped.size() >= rich::kMaxCustomRecords)
                continue;
            grouped.emplace_back(description, Texts{});
            it = grouped.end() - 1;
        }
        for (auto& v : values)
            it->second.push_back(std::move(v));
    }
    for (const auto& [description, values] : grouped) {
        Value record = Value::object();
        record["key"] = description;
        record["value"] = values.empty() ? std::string() : values.front();
        Value shown = Value::array();
        for (std::size_t i = 0; i < values.size() && i < rich::kMaxShownValues; ++i)
            shown.push_back(cutChars(values[i], rich::kMaxShownChars));
        record["values"] = std::move(shown);
        record["readOnly"] = true;
        records.push_back(std::move(record));
    }
    return records;
}

Result<Value> document(const tags::File& file, const tags::NativeVorbis* native)
{
    const tags::TagKind primary = tags::primary_tag_kind(file.kind);
    const bool vorbis = primary == tags::TagKind::VorbisComments;
    const tags::Tag* tag = inspectedTag(file);
    Value doc = Value::object();
    doc["customNameStyle"] = "vorbis";
    Value reserved = Value::array();
    for (std::size_t i = 0; i < tags::kVorbisNamedKinds; ++i)
        reserved.push_back(std::string(tags::vorbis_name(static_cast<ItemKind>(i))));
    for (const char* name : {"METADATA_BLOCK_PICTURE", "COVERART", "COVERARTMIME"})
        reserved.push_back(name);
    doc["reservedCustomNames"] = std::move(reserved);
    if (vorbis && native)
        doc["custom"] = inspect_custom(native->items);
    else if (tag && tag->kind == tags::TagKind::Id3v2)
        doc["custom"] = userTextRecords(*tag);
    else
        doc["custom"] = Value::array();
    doc["customWritable"] = vorbis;
    doc["customMultiple"] = vorbis;
    Value multiWritable = Value::array();
    if (vorbis) {
        for (const auto& field : kMediaFields) {
            if (!field.multi)
                continue;
            if (!tag || rich::value_list(stringArray(tag->texts(fieldKind(field, primary)))).ok())
                multiWritable.push_back(std::string(field.name));
        }
    }
    doc["multiWritableFields"] = std::move(multiWritable);
    doc["ok"] = true;
    doc["fields"] = tag ? inspect(*tag) : Value::object();
    Value artwork = Value::array();
    if (tag) {
        std::size_t imageBytes = 0;
        for (const auto& picture : tag->pictures)
            imageBytes += picture.data.size();
        if (tag->pictures.size() > kMaxInspectedPictures || imageBytes > kMaxInspectedImageBytes)
            return fails<Value>(kInspectionBounds);
        for (std::size_t i = 0; i < tag->pictures.size(); ++i)
            artwork.push_back(pictureRecord(tag->pictures[i], i));
    }
    doc["artwork"] = std::move(artwork);
    Value raw = Value::array();
    if (tag) {
        for (std::size_t i = 0; i < tag->items.size() && i < kMaxRawEntries; ++i) {
            const auto& item = tag->items[i];
            Value entry = Value::object();
            entry["key"] = item.kind == ItemKind::Unknown ? item.key : std::string(tags::kind_name(item.kind));
            entry["value"] = item.text ? cutChars(*item.text, kMaxRawChars) : std::string("[non-text]");
            raw.push_back(std::move(entry));
        }
    }
    doc["raw"] = std::move(raw);
    Value multiple = Value::object();
    Value warnings = Value::array();
    for (const auto& field : kMediaFields) {
        Value list = Value::array();
        if (tag) {
            const Texts texts = tag->texts(fieldKind(field, primary));
            for (std::size_t i = 0; i < texts.size() && i < rich::kMaxShownValues; ++i)
                list.push_back(cutChars(texts[i], rich::kMaxShownChars));
        }
        if (list.size() > 1)
            warnings.push_back(std::string(field.name) + ": multiple values; changing this field replaces them");
        multiple[std::string(field.name)] = std::move(list);
    }
    doc["multiple"] = std::move(multiple);
    doc["warnings"] = std::move(warnings);
    doc["format"] = std::string(tags::file_kind_name(file.kind));
    doc["tagType"] = std::string(tags::tag_kind_name(primary));
    doc["artworkWritable"] = true;
    Value writable = Value::array();
    for (const auto& field : kMediaFields)
        if (hasNativeKey(primary, fieldKind(field, primary)))
            writable.push_back(std::string(field.name));
    doc["writableFields"] = std::move(writable);
    return success(std::move(doc));
}

bool allowedMember(std::string_view name)
{
    if (name == "__values" || name == "__custom" || name == "__artwork")
        return true;
    return std::any_of(std::begin(kMediaFields), std::end(kMediaFields),
                       [&](const MediaField& f) { return f.name == name; });
}

Status plainFields(tags::Tag& tag, const Value& request, const Value* values, const Value& before,
                   tags::TagKind primary)
{
    for (const auto& field : kMediaFields) {
        const std::string name(field.name);
        if ((values && values->contains(name)) || !request.contains(name))
            continue;
        const Value& member = request[name];
        if (!member.is_string())
            return stop(kFieldsStrings);
        const auto& text = member.get_ref<const std::string&>();
        if (before.contains(name) && before[name] == text)
            continue;
        if (text.size() > kMaxFieldValueBytes || text.find('\0') != std::string::npos)
            return stop(kInvalidField);
        const ItemKind kind = fieldKind(field, primary);
        tag.remove(kind);
        std::optional<ItemKind> totalKind;
        if (field.kind == ItemKind::RecordingDate)
            tag.remove(ItemKind::Year);
        if (field.kind == ItemKind::DiscNumber)
            totalKind = ItemKind::DiscTotal;
        if (field.kind == ItemKind::TrackNumber)
            totalKind = ItemKind::TrackTotal;
        if (totalKind)
            tag.remove(*totalKind);
        if (text.empty())
            continue;
        std::string number = text;
        std::optional<std::string> total;
        if (totalKind) {
            const auto slash = text.find('/');
            if (slash != std::string::npos) {
                number = text.substr(0, slash);
                total = text.substr(slash + 1);
            }
        }
        if (!tag.insert_text(kind, number))
            return stop(name + std::string(kNotWritableSuffix));
        if (total && !tag.insert_text(*totalKind, *total))
            return stop(kTotalNotWritable);
    }
    return accepted();
}

Status valueLists(tags::Tag& tag, const Value* values, tags::TagKind primary)
{
    if (!values)
        return accepted();
    for (const auto& [name, member] : values->items()) {
        const std::string& wanted = name;
        const auto* field = std::find_if(std::begin(kMediaFields), std::end(kMediaFields),
                                         [&](const MediaField& f) { return f.name == wanted && f.multi; });
        if (field == std::end(kMediaFields))
            return stop(kUnknownMulti);
        auto list = rich::value_list(member);
        if (!list.ok())
            return refused(list.error);
        const ItemKind kind = fieldKind(*field, primary);
        if (tag.texts(kind) == list.value)
            continue;
        tag.remove(kind);
        for (auto& v : list.value)
            if (!tag.insert_text(kind, std::move(v)))
                return stop(kMultiRefused);
    }
    return accepted();
}

Status pictures(tags::Tag& tag, const Value& request)
{
    const auto it = request.find("__artwork");
    if (it == request.end())
        return accepted();
    const Value& wanted = *it;
    if (!wanted.is_array())
        return stop(rich::kArtworkArray);
    Value current = Value::array();
    for (std::size_t i = 0; i < tag.pictures.size(); ++i)
        current.push_back(pictureRecord(tag.pictures[i], i));
    if (structured::equal(wanted, current))
        return accepted();
    if (wanted.size() > rich::kMaxPictures)
        return stop(rich::kTooManyPictures);
    const std::vector<tags::Picture> kept = std::move(tag.pictures);
    tag.pictures.clear();
    std::size_t newBytes = 0;
    for (const auto& entry : wanted) {
        const auto source = nonNegativeInteger(member(entry, "sourceIndex"));
        if (source && *source < kept.size() && structured::equal(entry, current[*source])) {
            tag.pictures.push_back(kept[*source]);
            continue;
        }
        auto fresh = rich::validate_picture(entry);
        if (!fresh.ok())
            return refused(fresh.error);
        newBytes += fresh.value.image.size();
        if (newBytes > rich::kMaxNewImagesBytes)
            return stop(rich::kArtworkTooLarge);
        tags::Picture picture;
        picture.type = fresh.value.type;
        picture.mime = tags::picture_mime(fresh.value.mime);
        if (!fresh.value.description.empty())
            picture.description = fresh.value.description;
        picture.data = std::move(fresh.value.image);
        tag.pictures.push_back(std::move(picture));
    }
    return accepted();
}

std::size_t vorbisEstimate(const tags::NativeVorbis& native)
{
    std::size_t size = native.vendor.size() + 64;
    for (const auto& [name, value] : native.items)
        size += 4 + name.size() + value.size();
    for (const auto& [picture, info] : native.pictures)
        size += 128 + picture.data.size() + picture.description.value_or("").size();
    return size;
}

// What the edit owns must read back exactly: the owned kinds' texts and the
// pictures.
bool sameOwned(const tags::Tag& a, const tags::Tag& b, tags::TagKind primary)
{
    for (ItemKind kind : ownedKinds()) {
        const ItemKind k = (kind == ItemKind::Bpm && primary != tags::TagKind::VorbisComments) ? ItemKind::IntegerBpm : kind;
        if (a.texts(k) != b.texts(k))
            return false;
    }
    return a.pictures == b.pictures;
}

struct Reread {
    tags::File file;
    tags::NativeVorbis native;
};

Result<Reread> reread(Stream& stream, bool vorbis)
{
    Reread out;
    if (auto s = stream.rewind(); !s.ok())
        return failure<Reread>(s.error);
    auto kind = tagfile::probe(stream);
    if (!kind.ok())
        return failure<Reread>(kind.error);
    if (auto s = stream.rewind(); !s.ok())
        return failure<Reread>(s.error);
    auto file = tagfile::read(stream, kind.value);
    if (!file.ok())
        return failure<Reread>(file.error);
    out.file = std::move(file.value);
    if (vorbis) {
        auto native = native_vorbis(stream, kind.value);
        if (!native.ok())
            return failure<Reread>(native.error);
        out.native = std::move(native.value);
    }
    return success(std::move(out));
}

} // namespace

Result<tags::NativeVorbis> native_vorbis(Stream& stream, tags::FileKind kind)
{
    return tagfile::native_vorbis(stream, kind);
}

Status vorbis_name(std::string_view name)
{
    if (auto checked = rich::custom_name(name); !checked.ok())
        return checked;
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b > 0x7D || b == '=')
            return stop(kReservedVorbisName);
    }
    if (tags::vorbis_kind(name) != ItemKind::Unknown)
        return stop(kReservedVorbisName);
    for (const char* reserved : {"COVERART", "COVERARTMIME", "METADATA_BLOCK_PICTURE"})
        if (tags::equal_ascii_case(name, reserved))
            return stop(kReservedVorbisName);
    if (tags::ascii_upper(name).rfind("RATING:", 0) == 0)
        return stop(kReservedVorbisName);
    return accepted();
}

Status apply_custom(tags::NativeVorbis& native, const Value& custom)
{
    if (custom.size() > rich::kMaxCustomEdits)
        return stop(rich::kTooManyCustomEdits);
    std::vector<std::string> seen;
    for (const auto& [name, member] : custom.items()) {
        if (auto checked = vorbis_name(name); !checked.ok())
            return checked;
        for (const auto& earlier : seen)
            if (tags::equal_ascii_case(earlier, name))
                return stop(kDuplicateCustom);
        seen.push_back(name);
        auto values = rich::value_list(member);
        if (!values.ok())
            return refused(values.error);
        Texts stored;
        for (const auto& [n, v] : native.items)
            if (tags::equal_ascii_case(n, name))
                stored.push_back(v);
        if (stored == values.value)
            continue;
        const std::string& wanted = name;
        std::erase_if(native.items, [&](const auto& item) { return tags::equal_ascii_case(item.first, wanted); });
        for (auto& v : values.value)
            native.items.emplace_back(name, std::move(v));
    }
    return accepted();
}

Status apply_vorbis_projection(tags::NativeVorbis& native, const tags::Tag& unedited, const tags::Tag& edited)
{
    for (ItemKind kind : ownedKinds()) {
        const Texts after = edited.texts(kind);
        if (unedited.texts(kind) == after)
            continue;
        std::erase_if(native.items, [&](const auto& item) { return tags::vorbis_kind(item.first) == kind; });
        for (const auto& value : after)
            native.items.emplace_back(std::string(tags::vorbis_name(kind)), value);
    }
    if (unedited.pictures == edited.pictures)
        return accepted();
    const auto old = std::move(native.pictures);
    native.pictures.clear();
    for (const auto& picture : edited.pictures) {
        std::optional<tags::PictureInfo> info;
        for (const auto& [stored, storedInfo] : old)
            if (stored == picture)
                info = storedInfo;
        if (!info)
            info = tags::derive_info(picture.data);
        if (!info)
            return stop(kPictureInfo);
        // A file holds at most one icon of each kind; a later one replaces it.
        if (picture.type == 1 || picture.type == 2)
            std::erase_if(native.pictures, [&](const auto& p) { return p.first.type == picture.type; });
        native.pictures.emplace_back(picture, *info);
    }
    return accepted();
}

Value inspect(const tags::Tag& tag)
{
    Value fields = Value::object();
    for (const auto& field : kMediaFields) {
        const ItemKind kind = fieldKind(field, tag.kind);
        const std::string* first = tag.first_text(kind);
        std::string value = first ? *first : std::string();
        if (field.kind == ItemKind::RecordingDate && value.empty()) {
            const std::string* year = tag.first_text(ItemKind::Year);
            value = year ? *year : std::string();
        }
        if (!value.empty() && (field.kind == ItemKind::TrackNumber || field.kind == ItemKind::DiscNumber)) {
            const ItemKind total = field.kind == ItemKind::TrackNumber ? ItemKind::TrackTotal : ItemKind::DiscTotal;
            if (const std::string* t = tag.first_text(total))
                value += "/" + *t;
        }
        fields[std::string(field.name)] = std::move(value);
    }
    return fields;
}

Value inspect_custom(const std::vector<std::pair<std::string, std::string>>& items)
{
    Value records = Value::array();
    std::vector<std::string> seen;
    for (const auto& [name, value] : items) {
        if (tags::vorbis_kind(name) != ItemKind::Unknown)
            continue;
        if (records.size() >= rich::kMaxCustomRecords)
            break;
        const std::string& wanted = name;
        if (std::any_of(seen.begin(), seen.end(), [&](const auto& s) { return tags::equal_ascii_case(s, wanted); }))
            continue;
        seen.push_back(name);
        Texts all;
        for (const auto& [n, v] : items)
            if (tags::equal_ascii_case(n, name))
                all.push_back(v);
        Value record = Value::object();
        record["key"] = name;
        record["value"] = all.front();
        Value shown = Value::array();
        for (std::size_t i = 0; i < all.size() && i < rich::kMaxShownValues; ++i)
            shown.push_back(cutChars(all[i], rich::kMaxShownChars));
        record["values"] = std::move(shown);
        record["readOnly"] = !vorbis_name(name).ok() || !rich::value_list(stringArray(all)).ok();
        records.push_back(std::move(record));
    }
    return records;
}

Result<Value> generic(Stream& stream, tags::File file, const tags::NativeVorbis* native,
                      const unsigned char* request, std::size_t requestLength)
{
    if (!request)
        return document(file, native);
    auto decoded = structured::decode_bounded(
        std::string_view(reinterpret_cast<const char*>(request), requestLength), kMaxRequestBytes);
    if (!decoded.ok())
        return failure<Value>(decoded.error);
    const Value& edits = decoded.value;
    if (!edits.is_object())
        return fails<Value>(kEditsObject);
    for (const auto& [name, value] : edits.items())
        if (!allowedMember(name))
            return fails<Value>(kUnknownField);
    const tags::TagKind primary = tags::primary_tag_kind(file.kind);
    const bool vorbis = primary == tags::TagKind::VorbisComments;
    if (!file.tag(primary)) {
        tags::Tag empty;
        empty.kind = primary;
        file.tags.insert(file.tags.begin(), std::move(empty));
    }
    tags::Tag* tag = file.tag(primary);
    if (!tag)
        return fails<Value>(kNoPrimaryTag);
    const Value before = inspect(*tag);
    const tags::Tag unedited = *tag;
    auto values = rich::edit_map(edits, "__values");
    if (!values.ok())
        return failure<Value>(values.error);
    auto custom = rich::edit_map(edits, "__custom");
    if (!custom.ok())
        return failure<Value>(custom.error);
    if (!vorbis) {
        if (values.value && !values.value->empty())
            return fails<Value>(kMultiUnavailable);
        if (custom.value && !custom.value->empty())
            return fails<Value>(kCustomUnavailable);
    }
    if (auto s = plainFields(*tag, edits, values.value, before, primary); !s.ok())
        return failure<Value>(s.error);
    if (auto s = valueLists(*tag, values.value, primary); !s.ok())
        return failure<Value>(s.error);
    if (auto s = pictures(*tag, edits); !s.ok())
        return failure<Value>(s.error);

    if (vorbis) {
        tags::NativeVorbis edited = native ? *native : tags::NativeVorbis{};
        if (auto s = apply_vorbis_projection(edited, unedited, *tag); !s.ok())
            return failure<Value>(s.error);
        if (custom.value)
            if (auto s = apply_custom(edited, *custom.value); !s.ok())
                return failure<Value>(s.error);
        if (vorbisEstimate(edited) > kMaxVorbisMetadata)
            return fails<Value>(kVorbisTooLarge);
        if (auto s = stream.rewind(); !s.ok())
            return failure<Value>(s.error);
        if (auto s = tagfile::save_vorbis(stream, file.kind, edited); !s.ok())
            return failure<Value>(s.error);
        auto fresh = reread(stream, true);
        if (!fresh.ok())
            return failure<Value>(fresh.error);
        if (!(fresh.value.native == edited))
            return fails<Value>(kReadBack);
        return document(fresh.value.file, &fresh.value.native);
    }
    if (auto s = stream.rewind(); !s.ok())
        return failure<Value>(s.error);
    if (auto s = tagfile::save_id3(stream, file.kind, *tag); !s.ok())
        return failure<Value>(s.error);
    auto fresh = reread(stream, false);
    if (!fresh.ok())
        return failure<Value>(fresh.error);
    const tags::Tag* written = fresh.value.file.tag(primary);
    if (!written || !sameOwned(*written, *tag, primary))
        return fails<Value>(kReadBack);
    return document(fresh.value.file, nullptr);
}

} // namespace fenk_tagloom::media
