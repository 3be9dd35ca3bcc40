// The MP4 request: the edit passes over a working copy of the item list, the
// commit through the writer with its read-back, and the inspection document
// amended for sources that cannot be rewritten exactly.

#include "ilst.h"
#include "ilst_write.h"

#include "media.h"
#include "projection.h"
#include "rich.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace fenk_tagloom::ilst {
namespace {

using tags::ItemKind;

constexpr std::string_view kValues = "__values";
constexpr std::string_view kCustom = "__custom";
constexpr std::string_view kArtwork = "__artwork";

template <typename T>
Result<T> fails(std::string_view sentence)
{
    return failure<T>(std::string(sentence));
}

Status stop(std::string_view sentence)
{
    return refused(std::string(sentence));
}

ItemKind mp4Kind(const media::MediaField& field)
{
    return projection::field_kind(field.kind, tags::TagKind::Mp4Ilst);
}

const media::MediaField* fieldNamed(std::string_view name)
{
    for (const auto& field : media::kMediaFields)
        if (field.name == name)
            return &field;
    return nullptr;
}

bool acceptedKey(std::string_view key)
{
    return fieldNamed(key) || key == kValues || key == kCustom || key == kArtwork;
}

const Item* firstItem(const ItemList& items, const Ident& ident)
{
    const auto it = std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.ident == ident; });
    return it == items.end() ? nullptr : &*it;
}

void removeAll(ItemList& items, const Ident& ident)
{
    items.erase(std::remove_if(items.begin(), items.end(), [&](const Item& i) { return i.ident == ident; }),
                items.end());
}

// An optional "+", then one or more ASCII digits worth at most 65535.
std::optional<std::uint16_t> unsigned16(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > 65'535)
            return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

// The item a number is stored in: track and disc as the binary pairs players
// read (number, then total), the tempo as an integer of at least two bytes
// that widens rather than turn negative.
Item numericItem(const Ident& ident, ItemKind kind, std::uint16_t number, std::uint16_t total)
{
    Atom atom;
    if (kind == ItemKind::IntegerBpm) {
        atom.kind = AtomKind::SignedInteger;
        atom.number = number;
        atom.width = number > 32'767 ? 4 : 2;
    } else {
        atom.bytes = std::string(2, '\0');
        for (const std::uint16_t v : {number, total}) {
            atom.bytes.push_back(static_cast<char>(v >> 8));
            atom.bytes.push_back(static_cast<char>(v & 0xFF));
        }
        atom.bytes += std::string(kind == ItemKind::TrackNumber ? 2 : 0, '\0');
    }
    return Item{ident, {std::move(atom)}};
}

Status numeric(ItemList& working, const Ident& ident, ItemKind kind, std::string_view value)
{
    if (value.empty()) {
        removeAll(working, ident);
        return accepted();
    }
    const std::size_t slash = value.find('/');
    const auto number = unsigned16(value.substr(0, slash));
    if (!number)
        return stop(kNumber);
    std::uint16_t total = 0;
    if (slash != std::string_view::npos) {
        if (kind == ItemKind::IntegerBpm)
            return stop(kBpmTotal);
        const auto t = unsigned16(value.substr(slash + 1));
        if (!t)
            return stop(kTotal);
        total = *t;
    }
    removeAll(working, ident);
    working.push_back(numericItem(ident, kind, *number, total));
    return accepted();
}

Status singleFields(ItemList& working, const Value& edit, const Value& current, const Value* values)
{
    for (const auto& field : media::kMediaFields) {
        const std::string name(field.name);
        if (values && values->contains(name))
            continue;
        const auto it = edit.find(name);
        if (it == edit.end())
            continue;
        if (!it->is_string())
            return stop(media::kFieldsStrings);
        const auto& value = it->get_ref<const std::string&>();
        if (current[name] == value)
            continue;
        if (value.size() > media::kMaxFieldValueBytes || value.find('\0') != std::string::npos)
            return stop(media::kInvalidField);
        const ItemKind kind = mp4Kind(field);
        if (!writable(working, name, kind))
            return refused(name + std::string(kNotWritable));
        const Ident ident = *kind_ident(kind);
        if (kind == ItemKind::IntegerBpm || kind == ItemKind::TrackNumber || kind == ItemKind::DiscNumber) {
            if (auto s = numeric(working, ident, kind, value); !s.ok())
                return s;
        } else {
            replace_text(working, ident, value.empty() ? std::vector<std::string>{} : std::vector<std::string>{value});
        }
    }
    return accepted();
}

Status multipleValues(ItemList& working, const Value& values)
{
    for (const auto& [name, value] : values.items()) {
        const media::MediaField* field = fieldNamed(name);
        if (!field || !field->multi)
            return stop(media::kUnknownMulti);
        auto list = rich::value_list(value);
        if (!list.ok())
            return refused(list.error);
        const ItemKind kind = mp4Kind(*field);
        if (!writable(working, name, kind))
            return stop(kMultiNotWritable);
        const Ident ident = *kind_ident(kind);
        if (const Item* item = firstItem(working, ident)) {
            auto now = texts(*item);
            if (now.ok() && now.value == list.value)
                continue;
        }
        replace_text(working, ident, list.value);
    }
    return accepted();
}

Status customItems(ItemList& working, const Value& custom)
{
    if (custom.size() > kMaxCustomEdits)
        return stop(kTooManyCustom);
    std::vector<std::string> seen;
    for (const auto& [name, value] : custom.items()) {
        auto ident = custom_ident(name);
        if (!ident.ok())
            return refused(ident.error);
        const std::string key = ident_key(ident.value);
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            return stop(kDuplicateCustom);
        seen.push_back(key);
        auto list = rich::value_list(value);
        if (!list.ok())
            return refused(list.error);
        if (const Item* item = firstItem(working, ident.value)) {
            auto now = texts(*item);
            if (!now.ok())
                return refused(now.error);
            if (now.value == list.value)
                continue;
        }
        replace_text(working, ident.value, list.value);
    }
    return accepted();
}

Status artwork(ItemList& working, const Value& requested)
{
    auto doc = inspect(working);
    if (!doc.ok())
        return refused(doc.error);
    if (requested == doc.value["artwork"])
        return accepted();
    if (!requested.is_array())
        return stop(kArtworkArray);
    if (requested.size() > kMaxPictures)
        return stop(kArtworkCount);
    std::vector<Atom> pictures;
    for (const auto& element : requested) {
        auto picture = rich::validate_picture(element);
        if (!picture.ok())
            return refused(picture.error);
        if (picture.value.type != 0 || !picture.value.description.empty())
            return stop(kPictureFields);
        Atom atom;
        atom.kind = AtomKind::Picture;
        atom.mime = tags::picture_mime(picture.value.mime);
        atom.bytes = std::move(picture.value.image);
        pictures.push_back(std::move(atom));
    }
    const Ident covr{"covr", "", ""};
    removeAll(working, covr);
    if (!pictures.empty())
        working.push_back(Item{covr, std::move(pictures)});
    return accepted();
}

std::vector<const Item*> itemsOf(const ItemList& items, const Ident& ident)
{
    std::vector<const Item*> out;
    for (const auto& item : items)
        if (item.ident == ident)
            out.push_back(&item);
    return out;
}

// Items stored more than once are kept exactly as they are: an edit that
// would change any of them is refused before the stream is touched.
Status repeatsKept(const ItemList& snapshot, const ItemList& working)
{
    for (const Ident& ident : repeated(snapshot)) {
        const auto before = itemsOf(snapshot, ident);
        const auto after = itemsOf(working, ident);
        const bool same = before.size() == after.size() &&
                          std::equal(before.begin(), before.end(), after.begin(),
                                     [](const Item* a, const Item* b) { return *a == *b; });
        if (!same)
            return refused(ident_key(ident) + std::string(kRepeated));
    }
    return accepted();
}

Result<ItemList> commit(media::Stream& stream, const ItemList& snapshot, ItemList working, bool readOnly)
{
    if (working == snapshot)
        return success(std::move(working));
    if (auto s = repeatsKept(snapshot, working); !s.ok())
        return failure<ItemList>(s.error);
    if (readOnly)
        return fails<ItemList>(kReadOnlySource);
    if (auto s = stream.rewind(); !s.ok())
        return failure<ItemList>(s.error);
    if (auto s = save(stream, for_writer(working)); !s.ok())
        return failure<ItemList>(s.error);
    auto back = native(stream);
    if (!back.ok())
        return back;
    if (back.value != working)
        return fails<ItemList>(kReadbackMismatch);
    return back;
}

Result<ItemList> edited(media::Stream& stream, ItemList items, const Value& edit, bool readOnly)
{
    const ItemList snapshot = items;
    if (!edit.is_object())
        return fails<ItemList>(media::kEditsObject);
    for (const auto& [key, value] : edit.items())
        if (!acceptedKey(key))
            return fails<ItemList>(media::kUnknownField);
    const Value current = media::inspect(generic_view(items));
    auto values = rich::edit_map(edit, kValues);
    if (!values.ok())
        return failure<ItemList>(values.error);
    auto custom = rich::edit_map(edit, kCustom);
    if (!custom.ok())
        return failure<ItemList>(custom.error);

    if (auto s = singleFields(items, edit, current, values.value); !s.ok())
        return failure<ItemList>(s.error);
    if (values.value)
        if (auto s = multipleValues(items, *values.value); !s.ok())
            return failure<ItemList>(s.error);
    if (custom.value)
        if (auto s = customItems(items, *custom.value); !s.ok())
            return failure<ItemList>(s.error);
    if (const auto it = edit.find(kArtwork); it != edit.end())
        if (auto s = artwork(items, *it); !s.ok())
            return failure<ItemList>(s.error);
    if (auto s = bounded(items); !s.ok())
        return failure<ItemList>(s.error);
    return commit(stream, snapshot, std::move(items), readOnly);
}

Value without(const Value& names, const std::vector<std::string>& dropped)
{
    Value kept = Value::array();
    for (const auto& name : names)
        if (std::find(dropped.begin(), dropped.end(), name.get<std::string>()) == dropped.end())
            kept.push_back(name);
    return kept;
}

void markRepeated(Value& doc, const ItemList& items)
{
    const auto idents = repeated(items);
    if (idents.empty())
        return;
    std::vector<std::string> keys;
    for (const auto& ident : idents)
        keys.push_back(ident_key(ident));
    const auto listed = [&](const Value& key) {
        return std::find(keys.begin(), keys.end(), key.get<std::string>()) != keys.end();
    };
    std::vector<std::string> fields;
    for (const auto& field : media::kMediaFields) {
        const auto ident = kind_ident(mp4Kind(field));
        if (ident && std::find(idents.begin(), idents.end(), *ident) != idents.end())
            fields.emplace_back(field.name);
    }
    doc["writableFields"] = without(doc["writableFields"], fields);
    doc["multiWritableFields"] = without(doc["multiWritableFields"], fields);
    for (auto& entry : doc["raw"])
        if (listed(entry["key"]))
            entry["readOnly"] = true;
    for (auto& entry : doc["custom"])
        if (listed(entry["nativeKey"]))
            entry["readOnly"] = true;
    if (std::find(idents.begin(), idents.end(), Ident{"covr", "", ""}) != idents.end())
        doc["artworkWritable"] = false;
    for (const auto& key : keys)
        doc["warnings"].push_back(key + std::string(kRepeatedWarning));
}

void markReadOnly(Value& doc)
{
    doc["sourceReadOnly"] = true;
    doc["writableFields"] = Value::array();
    doc["multiWritableFields"] = Value::array();
    doc["customWritable"] = false;
    doc["artworkWritable"] = false;
    doc["warnings"].push_back(std::string(kReadOnlyWarning));
}

} // namespace

void replace_text(ItemList& items, const Ident& ident, const std::vector<std::string>& strings)
{
    removeAll(items, ident);
    if (strings.empty())
        return;
    Item item{ident, {}};
    for (const auto& s : strings) {
        Atom atom;
        atom.kind = AtomKind::Utf8;
        atom.text = s;
        item.atoms.push_back(std::move(atom));
    }
    items.push_back(std::move(item));
}

std::vector<Ident> repeated(const ItemList& items)
{
    std::vector<Ident> out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Ident& ident = items[i].ident;
        if (std::find(out.begin(), out.end(), ident) != out.end())
            continue;
        if (std::any_of(items.begin() + static_cast<std::ptrdiff_t>(i) + 1, items.end(),
                        [&](const Item& later) { return later.ident == ident; }))
            out.push_back(ident);
    }
    return out;
}

Result<ItemList> native(media::Stream& stream)
{
    if (!stream.rewind().ok())
        return fails<ItemList>(media::kCallerFailed);
    auto length = stream.length();
    if (!length.ok())
        return fails<ItemList>(media::kCallerFailed);
    preflight::Walk tree;
    if (auto s = preflight::walk(stream, 0, length.value, 0, tree); !s.ok())
        return failure<ItemList>(s.error);
    ItemList items;
    if (tree.ilstSeen) {
        auto got = read(stream, tree.ilstPayload, tree.ilstEnd);
        if (!got.ok())
            return got;
        items = std::move(got.value);
    }
    if (auto s = bounded(items); !s.ok())
        return failure<ItemList>(s.error);
    return success(std::move(items));
}

Result<Value> process(media::Stream& stream, const Value* edit)
{
    auto length = stream.length();
    if (!length.ok())
        return fails<Value>(media::kCallerFailed);
    preflight::Walk tree;
    if (auto s = preflight::walk(stream, 0, length.value, 0, tree); !s.ok())
        return failure<Value>(s.error);
    auto items = native(stream);
    if (!items.ok())
        return failure<Value>(items.error);
    if (edit) {
        items = edited(stream, std::move(items.value), *edit, tree.unmodelled);
        if (!items.ok())
            return failure<Value>(items.error);
    }
    auto doc = inspect(items.value);
    if (!doc.ok())
        return doc;
    markRepeated(doc.value, items.value);
    if (tree.unmodelled)
        markReadOnly(doc.value);
    return doc;
}

} // namespace fenk_tagloom::ilst
