#include "projection.h"

#include "media.h"
#include "rich.h"
#include "utf8.h"

#include <algorithm>

namespace fenk_tagloom::projection {

using tags::ItemKind;

std::string cut_chars(std::string_view text, std::size_t chars)
{
    return std::string(utf8::prefix(text, chars));
}

ItemKind field_kind(ItemKind kind, tags::TagKind tagKind)
{
    if (kind == ItemKind::Bpm && tagKind != tags::TagKind::VorbisComments)
        return ItemKind::IntegerBpm;
    return kind;
}

Value capped_texts(const Texts& texts, std::size_t limit)
{
    Value out = Value::array();
    for (std::size_t i = 0; i < texts.size() && i < limit; ++i)
        out.push_back(cut_chars(texts[i], kMaxValueChars));
    return out;
}

Value field_values(const tags::Tag* tag, tags::TagKind tagKind)
{
    Value map = Value::object();
    for (const auto& field : media::kMediaFields)
        map[std::string(field.name)] = tag ? capped_texts(tag->texts(field_kind(field.kind, tagKind)), kMaxValues)
                                           : Value::array();
    return map;
}

Texts multiple_warnings(const Value& fieldValues)
{
    Texts warnings;
    for (const auto& [name, values] : fieldValues.items())
        if (values.size() > 1)
            warnings.push_back(name + ": multiple values; changing this field replaces them");
    return warnings;
}

namespace {

bool hasNativeKey(tags::TagKind tagKind, ItemKind kind)
{
    if (tagKind == tags::TagKind::VorbisComments)
        return !tags::vorbis_name(kind).empty();
    if (tagKind == tags::TagKind::Id3v2)
        return kind != ItemKind::Unknown && kind != ItemKind::Bpm;
    return false;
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
    // A type outside the standard range is shown as stored.
    record["type"] = picture.type;
    return record;
}

} // namespace

Value writable_fields(tags::TagKind tagKind)
{
    Value writable = Value::array();
    for (const auto& field : media::kMediaFields)
        if (hasNativeKey(tagKind, field_kind(field.kind, tagKind)))
            writable.push_back(std::string(field.name));
    return writable;
}

Value multi_writable_fields(tags::TagKind tagKind, const Value& fieldValues, const tags::Tag* tag)
{
    Value names = Value::array();
    if (tagKind != tags::TagKind::VorbisComments)
        return names;
    for (const auto& field : media::kMediaFields) {
        if (!field.multi)
            continue;
        const std::string name(field.name);
        if (!rich::value_list(fieldValues[name]).ok())
            continue;
        if (tag && !rich::value_list(stringArray(tag->texts(field_kind(field.kind, tagKind)))).ok())
            continue;
        names.push_back(name);
    }
    return names;
}

Value reserved_custom_names()
{
    Value reserved = Value::array();
    for (std::size_t i = 0; i < tags::kVorbisNamedKinds; ++i)
        reserved.push_back(std::string(tags::vorbis_name(static_cast<ItemKind>(i))));
    for (const char* name : {"METADATA_BLOCK_PICTURE", "COVERART", "COVERARTMIME"})
        reserved.push_back(name);
    return reserved;
}

Value raw_items(const tags::Tag* tag)
{
    Value raw = Value::array();
    if (!tag)
        return raw;
    for (std::size_t i = 0; i < tag->items.size() && i < kMaxRawItems; ++i) {
        const auto& item = tag->items[i];
        Value entry = Value::object();
        entry["key"] = item.kind == ItemKind::Unknown ? item.key : std::string(tags::kind_name(item.kind));
        entry["value"] = item.text ? cut_chars(*item.text, kMaxRawChars) : std::string("[non-text]");
        raw.push_back(std::move(entry));
    }
    return raw;
}

Value artwork_records(const std::vector<tags::Picture>& pictures, std::size_t first)
{
    Value records = Value::array();
    for (std::size_t i = 0; i < pictures.size(); ++i)
        records.push_back(pictureRecord(pictures[i], first + i));
    return records;
}

Value artwork_records(const tags::Tag* tag)
{
    return tag ? artwork_records(tag->pictures, 0) : Value::array();
}

void remove_custom(Pairs& pairs, std::string_view name)
{
    std::erase_if(pairs, [&](const auto& pair) { return tags::equal_ascii_case(pair.first, name); });
}

void remove_field(Pairs& pairs, ItemKind kind)
{
    std::erase_if(pairs, [&](const auto& pair) { return tags::vorbis_kind(pair.first) == kind; });
}

} // namespace fenk_tagloom::projection
