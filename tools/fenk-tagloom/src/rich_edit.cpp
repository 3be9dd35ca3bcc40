#include "rich.h"

#include "base64.h"
#include "chapters.h"
#include "lyrics.h"
#include "rich_internal.h"
#include "utf8.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace fenk_tagloom::rich {

namespace {

constexpr std::string_view kSpecialMembers[] = {"__values", "__custom", "__artwork",
                                                "__lyrics", "__chapters", "__chapterRepair"};

const FieldRow* rowOf(std::string_view name)
{
    for (const auto& row : kFieldTable)
        if (row.name == name)
            return &row;
    return nullptr;
}

bool isSpecial(std::string_view name)
{
    return std::find(std::begin(kSpecialMembers), std::end(kSpecialMembers), name) != std::end(kSpecialMembers);
}

bool reservedField(std::string_view field)
{
    return field == "catalog" || field == "barcode";
}

std::string joined(const std::vector<std::string>& values)
{
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out.push_back('\0');
        out += values[i];
    }
    return out;
}

std::string enc(std::string_view text, std::uint8_t version)
{
    return encoded_text(text, version).substr(1);
}

std::string encodingByte(std::uint8_t version)
{
    return std::string(1, version == 4 ? '\x03' : '\x01');
}

std::string terminator(std::uint8_t version)
{
    return std::string(version == 4 ? 1 : 2, '\0');
}

std::string userTextPayload(std::string_view description, const std::vector<std::string>& values,
                             std::uint8_t version)
{
    return encodingByte(version) + enc(description, version) + terminator(version) + enc(joined(values), version);
}

// (identifier, payload) of the one frame that holds an edited field.
std::pair<std::string, std::string> fieldFrame(const FieldEdit& edit, std::uint8_t version)
{
    const std::string_view name = edit.row->name;
    if (reservedField(name))
        return {"TXXX", userTextPayload(edit.row->carrier, edit.values, version)};
    if (name == "comment") {
        const std::string emptyDescriptor = version == 4 ? std::string(1, '\0') : std::string("\xFF\xFE\0\0", 4);
        return {"COMM", encodingByte(version) + "eng" + emptyDescriptor + enc(joined(edit.values), version)};
    }
    const std::string id = name == "year" && version == 3 ? "TYER" : std::string(edit.row->carrier);
    return {id, encodingByte(version) + enc(joined(edit.values), version)};
}

bool anyOpaqueUserText(const Tag& tag)
{
    return std::any_of(tag.frames.begin(), tag.frames.end(), [](const Frame& frame) {
        return frame.id == "TXXX" && (flagged(frame) || !descriptor(frame).ok());
    });
}

} // namespace

Result<NewPicture> validate_picture(const Value& item)
{
    const Value& mime = member(item, "mime");
    if (!mime.is_string())
        return failure<NewPicture>(std::string(kPictureMime));
    const auto type = nonNegativeInteger(member(item, "type"));
    if (!type || *type > kMaxPictureType)
        return failure<NewPicture>(std::string(kPictureType));
    const Value& description = member(item, "description");
    if (!description.is_string())
        return failure<NewPicture>(std::string(kPictureDescription));
    const auto& descriptionText = description.get_ref<const std::string&>();
    if (descriptionText.size() > kMaxDescriptionBytes || descriptionText.find('\0') != std::string::npos)
        return failure<NewPicture>(std::string(kPictureDescriptionBounds));
    const Value& data = member(item, "data");
    if (!data.is_string() || data.get_ref<const std::string&>().size() > kMaxPictureBase64)
        return failure<NewPicture>(std::string(kPictureBounds));
    auto image = base64::decode(data.get_ref<const std::string&>());
    if (!image)
        return failure<NewPicture>(std::string(kPictureEncoding));
    if (image->size() > kMaxPictureBytes || !image_valid(*image, mime.get_ref<const std::string&>()))
        return failure<NewPicture>(std::string(kPictureImage));
    return success(NewPicture{mime.get<std::string>(), descriptionText, static_cast<std::uint8_t>(*type),
                              std::move(*image)});
}

Result<const Value*> edit_map(const Value& edits, std::string_view name)
{
    const auto it = edits.find(name);
    if (it == edits.end())
        return success<const Value*>(nullptr);
    if (!it->is_object())
        return failure<const Value*>(std::string(name) + std::string(kMustBeObject));
    return success<const Value*>(&*it);
}

void append_frame(std::string& buffer, std::string_view id, std::string_view payload, std::uint8_t version)
{
    const auto size = static_cast<std::uint32_t>(payload.size());
    buffer += id;
    if (version == 4) {
        for (const int shift : {21, 14, 7, 0})
            buffer.push_back(static_cast<char>((size >> shift) & 0x7F));
    } else {
        for (const int shift : {24, 16, 8, 0})
            buffer.push_back(static_cast<char>((size >> shift) & 0xFF));
    }
    buffer.append(2, '\0');
    buffer += payload;
}

Status readBack(std::string_view written, const std::vector<std::string>& planned,
                const std::vector<FieldEdit>& fieldEdits, const std::vector<CustomEdit>& customEdits)
{
    const auto parsed = parse(written);
    if (!parsed.ok() || parsed.value.frames.size() != planned.size())
        return refused(std::string(kReadBack));
    for (std::size_t i = 0; i < planned.size(); ++i)
        if (parsed.value.frames[i].raw != planned[i])
            return refused(std::string(kReadBack));
    for (const auto& edit : fieldEdits)
        if (fieldValues(parsed.value, *edit.row).values != edit.values)
            return refused(std::string(kReadBack));
    if (customEdits.empty())
        return accepted();
    const CustomValueMap readValues = customValueMap(parsed.value);
    for (const auto& edit : customEdits)
        if (customValues(readValues, edit.name) != edit.values)
            return refused(std::string(kReadBack));
    return accepted();
}

Result<std::string> rewrite_unlocated(const Tag& tag, const Value& edits)
{
    using Bytes = std::string;
    const Value doc = inspect(tag);
    const std::uint8_t version = tag.version;

    std::vector<FieldEdit> fieldEdits;
    for (const auto& [name, value] : edits.items()) {
        if (isSpecial(name))
            continue;
        const FieldRow* row = rowOf(name);
        if (!row)
            return failure<Bytes>(std::string(kUnknownField) + name);
        if (!value.is_string())
            return failure<Bytes>(std::string(kFieldsMustBeStrings));
        const auto& text = value.get_ref<const std::string&>();
        if (text.size() > kMaxFieldBytes || text.find('\0') != std::string::npos)
            return failure<Bytes>(std::string(kInvalidText));
        const std::string_view trimmed = utf8::trimSpace(text);
        const Value& current = doc["fields"][name];
        if (current == text || current == std::string(trimmed))
            continue;
        FieldEdit edit{row, {}};
        if (!trimmed.empty())
            edit.values.emplace_back(trimmed);
        fieldEdits.push_back(std::move(edit));
    }

    const auto valuesMember = edit_map(edits, "__values");
    if (!valuesMember.ok())
        return failure<Bytes>(valuesMember.error);
    if (valuesMember.value) {
        for (const auto& [name, value] : valuesMember.value->items()) {
            auto list = value_list(value);
            if (!list.ok())
                return failure<Bytes>(list.error);
            const Value& writable = doc["multiWritableFields"];
            if (std::find(writable.begin(), writable.end(), Value(name)) == writable.end())
                return failure<Bytes>(name + std::string(kMultiUnavailable));
            if (structured::equal(value, doc["multiple"][name]))
                continue;
            const FieldRow* row = rowOf(name);
            std::erase_if(fieldEdits, [&](const FieldEdit& e) { return e.row == row; });
            fieldEdits.push_back(FieldEdit{row, std::move(list.value)});
        }
    }

    std::vector<CustomEdit> customEdits;
    // Built when the first entry passes its own checks, so a refused name is
    // still reported before an unreadable tag.
    std::optional<CustomValueMap> current;
    const auto customMember = edit_map(edits, "__custom");
    if (!customMember.ok())
        return failure<Bytes>(customMember.error);
    if (customMember.value) {
        if (customMember.value->size() > kMaxCustomEdits)
            return failure<Bytes>(std::string(kTooManyCustomEdits));
        for (const auto& [name, value] : customMember.value->items()) {
            if (const auto checked = custom_name(name); !checked.ok())
                return failure<Bytes>(checked.error);
            if (reservedName(name))
                return failure<Bytes>(std::string(kReservedName));
            auto list = value_list(value);
            if (!list.ok())
                return failure<Bytes>(list.error);
            if (version == 3 && list.value.size() > 1)
                return failure<Bytes>(std::string(kV3CustomList));
            if (!current) {
                if (anyOpaqueUserText(tag))
                    return failure<Bytes>(std::string(kOpaqueUserText));
                current = customValueMap(tag);
            }
            if (customValues(*current, name) == list.value)
                continue;
            customEdits.push_back(CustomEdit{name, std::move(list.value)});
        }
    }

    for (const auto& edit : fieldEdits)
        for (const auto& frame : tag.frames)
            if (flagged(frame)
                && (mapped(frame, edit.row->name, edit.row->carrier)
                    || (reservedField(edit.row->name) && frame.id == "TXXX")))
                return failure<Bytes>("Flagged " + std::string(edit.row->carrier) + " cannot be edited");

    const Value* artwork = nullptr;
    if (const auto it = edits.find("__artwork"); it != edits.end() && !structured::equal(*it, doc["artwork"])) {
        if (!it->is_array())
            return failure<Bytes>(std::string(kArtworkArray));
        if (it->size() > kMaxPictures)
            return failure<Bytes>(std::string(kTooManyPictures));
        artwork = &*it;
    }

    lyrics::LyricPlan lyricPlan;
    if (const auto it = edits.find("__lyrics"); it != edits.end()) {
        auto plan = lyrics::rewrite(tag, *it);
        if (!plan.ok())
            return failure<Bytes>(plan.error);
        lyricPlan = std::move(plan.value);
    }
    chapters::ChapterFramePlan chapterPlan;
    const auto chaptersIt = edits.find("__chapters");
    if (const auto it = edits.find("__chapterRepair"); it != edits.end()) {
        if (chaptersIt == edits.end())
            return failure<Bytes>(std::string(kRepairNeedsTarget));
        auto plan = chapters::repair(tag, *it, *chaptersIt);
        if (!plan.ok())
            return failure<Bytes>(plan.error);
        chapterPlan = std::move(plan.value);
    } else if (chaptersIt != edits.end()) {
        auto plan = chapters::rewrite(tag, *chaptersIt);
        if (!plan.ok())
            return failure<Bytes>(plan.error);
        chapterPlan = std::move(plan.value);
    }

    std::unordered_set<std::string_view> editedNames;
    for (const auto& edit : customEdits)
        editedNames.insert(edit.name);

    // Every frame of the new tag, as it is to be written, in order.
    std::vector<std::string> planned;
    for (std::size_t i = 0; i < tag.frames.size(); ++i) {
        const Frame& frame = tag.frames[i];
        if (lyricPlan.dropped.count(i) || chapterPlan.dropped.count(i))
            continue;
        if (artwork && frame.id == "APIC")
            continue;
        if (frame.id == "TXXX" && !editedNames.empty()) {
            const auto pair = descriptor(frame);
            if (pair.ok() && editedNames.count(pair.value.first))
                continue;
        }
        bool leave = false;
        for (const auto& edit : fieldEdits) {
            if (!mapped(frame, edit.row->name, edit.row->carrier))
                continue;
            if (frame.id == "COMM") {
                const auto parts = comment_parts(frame.payload());
                if (!parts.ok())
                    return failure<Bytes>(parts.error);
                const auto described = text(parts.value.first, static_cast<std::uint8_t>(frame.payload()[0]));
                if (!described.ok())
                    return failure<Bytes>(described.error);
                leave = leave || described.value.empty();
            } else {
                leave = true;
            }
        }
        if (!leave)
            planned.push_back(frame.raw);
    }
    const auto add = [&](std::string_view id, std::string_view payload) {
        std::string frame;
        append_frame(frame, id, payload, version);
        planned.push_back(std::move(frame));
    };
    for (const auto& edit : fieldEdits) {
        if (edit.values.empty())
            continue;
        const auto [id, payload] = fieldFrame(edit, version);
        add(id, payload);
    }
    for (const auto& edit : customEdits)
        if (!edit.values.empty())
            add("TXXX", userTextPayload(edit.name, edit.values, version));
    if (artwork) {
        std::size_t newImages = 0;
        for (const auto& item : *artwork) {
            const auto index = nonNegativeInteger(member(item, "sourceIndex"));
            const bool kept = index && std::any_of(doc["artwork"].begin(), doc["artwork"].end(),
                                                   [&](const Value& r) { return structured::equal(item, r); });
            if (kept) {
                if (*index >= tag.frames.size())
                    return failure<Bytes>(std::string(kUnknownPictureSource));
                planned.push_back(tag.frames[static_cast<std::size_t>(*index)].raw);
                continue;
            }
            auto picture = validate_picture(item);
            if (!picture.ok())
                return failure<Bytes>(picture.error);
            newImages += picture.value.image.size();
            if (newImages > kMaxNewImagesBytes)
                return failure<Bytes>(std::string(kArtworkTooLarge));
            add("APIC", encodingByte(version) + picture.value.mime + std::string(1, '\0')
                            + std::string(1, static_cast<char>(picture.value.type))
                            + enc(picture.value.description, version) + terminator(version) + picture.value.image);
        }
    }
    for (const auto& [id, payload] : chapterPlan.frames)
        add(id, payload);
    for (const auto& [id, payload] : lyricPlan.frames)
        add(id, payload);

    std::size_t bodySize = 0;
    for (const auto& frame : planned)
        bodySize += frame.size();
    // Padding up to the old length keeps the tag from shrinking, so chapter
    // offsets into the audio only ever move forward.
    const bool chaptersPresent = std::any_of(tag.frames.begin(), tag.frames.end(), [](const Frame& f) {
        return f.id == "CHAP" || f.id == "CTOC";
    });
    std::size_t padding = 0;
    if (chaptersPresent && bodySize < tag.audio_offset - kHeaderBytes)
        padding = static_cast<std::size_t>(tag.audio_offset - kHeaderBytes) - bodySize;
    if (bodySize + padding > kMaxTagSize)
        return failure<Bytes>(std::string(kRichTooLarge));
    std::string out = "ID3";
    out.push_back(static_cast<char>(version));
    out.append(2, '\0');
    const auto size = static_cast<std::uint32_t>(bodySize + padding);
    for (const int shift : {21, 14, 7, 0})
        out.push_back(static_cast<char>((size >> shift) & 0x7F));
    out.reserve(out.size() + size);
    for (const auto& frame : planned)
        out += frame;
    out.append(padding, '\0');
    if (const auto checked = readBack(out, planned, fieldEdits, customEdits); !checked.ok())
        return failure<Bytes>(checked.error);
    return success(std::move(out));
}

Result<std::string> rewrite(const Tag& tag, const Value& edits)
{
    auto bytes = rewrite_unlocated(tag, edits);
    if (!bytes.ok())
        return bytes;
    if (const auto moved = chapters::leading(tag, bytes.value); !moved.ok())
        return failure<std::string>(moved.error);
    return bytes;
}

} // namespace fenk_tagloom::rich
