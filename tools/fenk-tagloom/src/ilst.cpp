#include "ilst.h"

#include "media.h"
#include "projection.h"
#include "providers.h"
#include "rich.h"
#include "utf8.h"

#include <algorithm>
#include <array>
#include <utility>

namespace fenk_tagloom::ilst {
namespace {

using tags::ItemKind;

struct Mapping {
    ItemKind kind;
    std::string_view key;  // key text, UTF-8
};

#define FF "----:com.apple.iTunes:"
// The reader's MP4 key mapping, in the order of its item kinds; the freeform
// rows in this order are the reserved custom names.
constexpr Mapping kMappings[] = {
    {ItemKind::AlbumTitle, "\u00A9alb"},
    {ItemKind::SetSubtitle, FF "DISCSUBTITLE"},
    {ItemKind::ContentGroup, "\u00A9grp"},
    {ItemKind::TrackTitle, "\u00A9nam"},
    {ItemKind::TrackSubtitle, FF "SUBTITLE"},
    {ItemKind::AlbumTitleSortOrder, "soal"},
    {ItemKind::AlbumArtistSortOrder, "soaa"},
    {ItemKind::TrackTitleSortOrder, "sonm"},
    {ItemKind::TrackArtistSortOrder, "soar"},
    {ItemKind::AlbumArtist, "aART"},
    {ItemKind::AlbumArtists, FF "ALBUMARTISTS"},
    {ItemKind::TrackArtist, "\u00A9ART"},
    {ItemKind::TrackArtists, FF "ARTISTS"},
    {ItemKind::Composer, "\u00A9wrt"},
    {ItemKind::Conductor, FF "CONDUCTOR"},
    {ItemKind::Engineer, FF "ENGINEER"},
    {ItemKind::Lyricist, FF "LYRICIST"},
    {ItemKind::MixDj, FF "DJMIXER"},
    {ItemKind::MixEngineer, FF "MIXER"},
    {ItemKind::Producer, FF "PRODUCER"},
    {ItemKind::Label, FF "LABEL"},
    {ItemKind::Remixer, FF "REMIXER"},
    {ItemKind::DiscNumber, "disk"},
    {ItemKind::TrackNumber, "trkn"},
    {ItemKind::Popularimeter, "rate"},
    {ItemKind::RecordingDate, "\u00A9day"},
    {ItemKind::ReleaseDate, FF "RELEASEDATE"},
    {ItemKind::OriginalReleaseDate, FF "ORIGINALDATE"},
    {ItemKind::Isrc, FF "ISRC"},
    {ItemKind::Barcode, FF "BARCODE"},
    {ItemKind::AcoustId, FF "Acoustid Id"},
    {ItemKind::AcoustIdFingerprint, FF "Acoustid Fingerprint"},
    {ItemKind::CatalogNumber, FF "CATALOGNUMBER"},
    {ItemKind::Work, "\u00A9wrk"},
    {ItemKind::Movement, "\u00A9mvn"},
    {ItemKind::MovementNumber, "\u00A9mvi"},
    {ItemKind::MovementTotal, "\u00A9mvc"},
    {ItemKind::ReleaseCountry, FF "MusicBrainz Album Release Country"},
    {ItemKind::MusicBrainzRecordingId, FF "MusicBrainz Track Id"},
    {ItemKind::MusicBrainzTrackId, FF "MusicBrainz Release Track Id"},
    {ItemKind::MusicBrainzReleaseId, FF "MusicBrainz Album Id"},
    {ItemKind::MusicBrainzReleaseGroupId, FF "MusicBrainz Release Group Id"},
    {ItemKind::MusicBrainzArtistId, FF "MusicBrainz Artist Id"},
    {ItemKind::MusicBrainzReleaseArtistId, FF "MusicBrainz Album Artist Id"},
    {ItemKind::MusicBrainzWorkId, FF "MusicBrainz Work Id"},
    {ItemKind::ReleaseType, FF "MusicBrainz Album Type"},
    {ItemKind::FlagCompilation, "cpil"},
    {ItemKind::OriginalMediaType, FF "MEDIA"},
    {ItemKind::EncodedBy, "\u00A9enc"},
    {ItemKind::EncoderSoftware, "\u00A9too"},
    {ItemKind::ReplayGainAlbumGain, FF "replaygain_album_gain"},
    {ItemKind::ReplayGainAlbumPeak, FF "replaygain_album_peak"},
    {ItemKind::ReplayGainTrackGain, FF "replaygain_track_gain"},
    {ItemKind::ReplayGainTrackPeak, FF "replaygain_track_peak"},
    {ItemKind::Genre, "\u00A9gen"},
    {ItemKind::InitialKey, FF "initialkey"},
    {ItemKind::Color, FF "COLOR"},
    {ItemKind::Mood, FF "MOOD"},
    {ItemKind::Bpm, FF "BPM"},
    {ItemKind::CopyrightMessage, "cprt"},
    {ItemKind::License, FF "LICENSE"},
    {ItemKind::Comment, "\u00A9cmt"},
    {ItemKind::Description, "desc"},
    {ItemKind::Language, FF "LANGUAGE"},
    {ItemKind::Script, FF "SCRIPT"},
    {ItemKind::Lyrics, "\u00A9lyr"},
    {ItemKind::IntegerBpm, "tmpo"},
};
#undef FF

constexpr std::string_view kFreeformPrefix = "----:";
constexpr std::string_view kNonTextValue = "[non-text]";

// Items whose one signed byte is a flag rather than a number.
bool flagItem(const Ident& ident)
{
    return ident.code == "cpil" || ident.code == "pgap" || ident.code == "pcst" || ident.code == "hdvd";
}

// A freeform key text into its identity; the name may itself hold ":".
Ident identOfKey(std::string_view key)
{
    Ident ident;
    if (key.substr(0, kFreeformPrefix.size()) == kFreeformPrefix) {
        const std::string_view rest = key.substr(kFreeformPrefix.size());
        const std::size_t colon = rest.find(':');
        ident.mean = std::string(rest.substr(0, colon));
        ident.name = std::string(rest.substr(colon + 1));
        return ident;
    }
    std::size_t pos = 0;
    while (pos < key.size())
        ident.code.push_back(static_cast<char>(utf8::next(key, pos)));
    return ident;
}

std::uint64_t bigEndian(std::string_view b)
{
    std::uint64_t v = 0;
    for (const char c : b)
        v = (v << 8) | static_cast<unsigned char>(c);
    return v;
}

std::string imageMime(std::string_view image)
{
    if (image.substr(0, 8) == "\x89PNG\r\n\x1A\n")
        return "image/png";
    if (image.substr(0, 3) == "\xFF\xD8\xFF")
        return "image/jpeg";
    if (image.substr(0, 4) == std::string_view("II*\0", 4) || image.substr(0, 4) == std::string_view("MM\0*", 4))
        return "image/tiff";
    if (image.substr(0, 2) == "BM")
        return "image/bmp";
    if (image.substr(0, 4) == "GIF8")
        return "image/gif";
    return "";
}

std::optional<std::string> utf16Text(std::string_view bytes)
{
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        char32_t unit = static_cast<char32_t>(bigEndian(bytes.substr(i, 2)));
        if (unit >= 0xD800 && unit < 0xDC00) {
            if (i + 4 > bytes.size())
                return std::nullopt;
            const auto low = static_cast<char32_t>(bigEndian(bytes.substr(i + 2, 2)));
            if (low < 0xDC00 || low >= 0xE000)
                return std::nullopt;
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (unit >= 0xDC00 && unit < 0xE000) {
            return std::nullopt;
        }
        utf8::append(out, unit);
    }
    return out;
}

// One data atom's payload after its 8-byte prefix. What does not decode as
// its type says is kept as stored, so nothing is lost and the item reads as
// not text.
Atom decodeAtom(const Ident& ident, std::uint32_t code, std::string_view payload)
{
    Atom atom;
    atom.code = code;
    atom.bytes = std::string(payload);
    const bool widthOk = payload.size() == 1 || payload.size() == 2 || payload.size() == 4 || payload.size() == 8;
    // Kept so an untouched number is written back in its stored width.
    const auto width = static_cast<std::uint8_t>(payload.size());
    switch (code) {
    case 1:
        if (!utf8::findFault(payload)) {
            atom = Atom{AtomKind::Utf8, std::string(payload), {}, {}, 0, 0};
        }
        break;
    case 2:
        if (auto text = utf16Text(payload)) {
            atom = Atom{AtomKind::Utf16, std::move(*text), {}, {}, 0, 0};
        }
        break;
    case 12:
    case 13:
    case 14:
    case 27: {
        const std::string mime = code == 12 ? "image/gif" : code == 13 ? "image/jpeg" : code == 14 ? "image/png" : "image/bmp";
        atom = Atom{AtomKind::Picture, {}, mime, std::string(payload), 0, 0};
        break;
    }
    case 0:
        if (ident.code == "covr")
            atom = Atom{AtomKind::Picture, {}, imageMime(payload), std::string(payload), 0, 0};
        break;
    case 21:
        if (widthOk) {
            const std::uint64_t raw = bigEndian(payload);
            const unsigned bits = static_cast<unsigned>(payload.size() * 8);
            std::int64_t value = static_cast<std::int64_t>(raw);
            if (bits < 64 && (raw >> (bits - 1)) != 0)
                value = static_cast<std::int64_t>(raw) - static_cast<std::int64_t>(std::uint64_t{1} << bits);
            const bool flag = flagItem(ident) && payload.size() == 1 && (raw == 0 || raw == 1);
            atom = Atom{flag ? AtomKind::Boolean : AtomKind::SignedInteger, {}, {}, {}, value, 0, width};
        }
        break;
    case 22:
        if (widthOk && !(payload.size() == 8 && (bigEndian(payload) >> 63) != 0))
            atom = Atom{AtomKind::UnsignedInteger, {}, {}, {}, static_cast<std::int64_t>(bigEndian(payload)), 0, width};
        break;
    default:
        break;
    }
    return atom;
}

struct Box {
    std::string_view type;
    std::string_view payload;
};

// The next box of `body` at `at`, moving `at` past it; none when the bytes
// do not hold a whole box.
std::optional<Box> nextBox(std::string_view body, std::size_t& at)
{
    const std::size_t room = body.size() - at;
    if (room < 8)
        return std::nullopt;
    std::uint64_t size = bigEndian(body.substr(at, 4));
    std::size_t headerBytes = 8;
    if (size == 0) {
        size = room;
    } else if (size == 1) {
        if (room < 16)
            return std::nullopt;
        size = bigEndian(body.substr(at + 8, 8));
        headerBytes = 16;
    }
    if (size < headerBytes || size > room)
        return std::nullopt;
    Box box{body.substr(at + 4, 4), body.substr(at + headerBytes, static_cast<std::size_t>(size) - headerBytes)};
    at += static_cast<std::size_t>(size);
    return box;
}

Result<Item> readItem(const Box& box)
{
    Item item;
    const bool freeform = box.type == "----";
    if (!freeform)
        item.ident.code = std::string(box.type);
    bool haveMean = false;
    bool haveName = false;
    std::size_t at = 0;
    while (at < box.payload.size()) {
        auto child = nextBox(box.payload, at);
        if (!child)
            return failure<Item>(std::string(kUnreadable));
        if (child->type == "data") {
            if (child->payload.size() < 8)
                return failure<Item>(std::string(kUnreadable));
            const auto code = static_cast<std::uint32_t>(bigEndian(child->payload.substr(1, 3)));
            item.atoms.push_back(decodeAtom(item.ident, code, child->payload.substr(8)));
        } else if (freeform && (child->type == "mean" || child->type == "name")) {
            if (child->payload.size() < 4)
                return failure<Item>(std::string(kUnreadable));
            const std::string_view text = child->payload.substr(4);
            bool& have = child->type == "mean" ? haveMean : haveName;
            if (have || utf8::findFault(text))
                return failure<Item>(std::string(kUnreadable));
            have = true;
            (child->type == "mean" ? item.ident.mean : item.ident.name) = std::string(text);
        }
    }
    if (freeform && (!haveMean || !haveName))
        return failure<Item>(std::string(kUnreadable));
    return success(std::move(item));
}

bool isText(const Atom& atom)
{
    return atom.kind == AtomKind::Utf8 || atom.kind == AtomKind::Utf16;
}

void pushText(tags::Tag& tag, ItemKind kind, const std::string& key, std::string text)
{
    tags::Item entry;
    entry.kind = kind;
    entry.key = key;
    entry.text = std::move(text);
    tag.items.push_back(std::move(entry));
}

// Track and disc numbers live in a binary atom: number at bytes 2-3, total
// at bytes 4-5.
void pushPair(tags::Tag& tag, ItemKind number, ItemKind total, const std::string& key, const Atom& atom)
{
    const std::string_view b = atom.bytes;
    if (atom.kind != AtomKind::Other || b.size() < 6)
        return;
    if (const auto n = bigEndian(b.substr(2, 2)); n != 0)
        pushText(tag, number, key, std::to_string(static_cast<std::int64_t>(n)));
    if (const auto t = bigEndian(b.substr(4, 2)); t != 0)
        pushText(tag, total, key, std::to_string(static_cast<std::int64_t>(t)));
}

std::size_t atomWeight(const Atom& atom)
{
    switch (atom.kind) {
    case AtomKind::Utf8: return atom.text.size();
    case AtomKind::Utf16: return 2 * atom.text.size();
    case AtomKind::Picture: return atom.bytes.size();
    case AtomKind::Other: return atom.bytes.size();
    default: return 16;
    }
}

Value textValues(const Item& item, std::size_t chars)
{
    Value values = Value::array();
    for (const auto& atom : item.atoms) {
        if (values.size() >= projection::kMaxValues)
            break;
        if (isText(atom))
            values.push_back(projection::cut_chars(atom.text, chars));
    }
    return values;
}

std::string firstValue(const Item& item)
{
    for (const auto& atom : item.atoms)
        if (isText(atom))
            return projection::cut_chars(atom.text, projection::kMaxRawChars);
    return std::string(kNonTextValue);
}

} // namespace

std::string ident_key(const Ident& ident)
{
    if (ident.freeform())
        return std::string(kFreeformPrefix) + ident.mean + ":" + ident.name;
    std::string key;
    for (const char c : ident.code)
        utf8::append(key, static_cast<unsigned char>(c));
    return key;
}

std::string type_name(const Atom& atom)
{
    switch (atom.kind) {
    case AtomKind::Utf8: return "Utf8";
    case AtomKind::Utf16: return "Utf16";
    case AtomKind::SignedInteger:
    case AtomKind::Boolean: return "BeSignedInteger";
    case AtomKind::UnsignedInteger: return "BeUnsignedInteger";
    case AtomKind::Picture:
        if (atom.mime == "image/png")
            return "Png";
        if (atom.mime == "image/jpeg")
            return "Jpeg";
        if (atom.mime == "image/bmp")
            return "Bmp";
        if (atom.mime == "image/gif")
            return "Gif";
        return "Reserved";
    case AtomKind::Other: break;
    }
    static constexpr std::pair<std::uint32_t, std::string_view> kNames[] = {
        {0, "Reserved"}, {1, "Utf8"}, {2, "Utf16"}, {3, "SJis"}, {4, "Utf8Sort"}, {5, "Utf16Sort"}, {12, "Gif"},
        {13, "Jpeg"}, {14, "Png"}, {21, "BeSignedInteger"}, {22, "BeUnsignedInteger"}, {23, "BeFloat32"},
        {24, "BeFloat64"}, {27, "Bmp"}, {28, "QuicktimeMetadata"}, {65, "Signed8BitInteger"},
        {66, "Be16BitSignedInteger"}, {67, "Be32BitSignedInteger"}, {70, "BePointF32"}, {71, "BeDimensionsF32"},
        {72, "BeRectF32"}, {74, "Be64BitSignedInteger"}, {75, "Unsigned8BitInteger"},
        {76, "Be16BitUnsignedInteger"}, {77, "Be32BitUnsignedInteger"}, {78, "Be64BitUnsignedInteger"},
        {79, "AffineTransformF64"},
    };
    for (const auto& [code, name] : kNames)
        if (code == atom.code)
            return std::string(name);
    return "Other(" + std::to_string(atom.code) + ")";
}

std::optional<ItemKind> known_kind(const Ident& ident)
{
    const std::string key = ident_key(ident);
    for (const auto& m : kMappings)
        if (tags::equal_ascii_case(m.key, key))
            return m.kind;
    return std::nullopt;
}

std::optional<Ident> kind_ident(ItemKind kind)
{
    for (const auto& m : kMappings)
        if (m.kind == kind)
            return identOfKey(m.key);
    return std::nullopt;
}

Status bounded(const ItemList& items)
{
    if (items.size() > kMaxItems)
        return refused(std::string(kTooLarge));
    std::size_t weight = 0;
    for (const auto& item : items) {
        weight += ident_key(item.ident).size() + 64;
        for (const auto& atom : item.atoms)
            weight += atomWeight(atom) + 32;
        if (weight > kMaxWeight)
            return refused(std::string(kTooLarge));
    }
    return accepted();
}

Result<std::vector<std::string>> texts(const Item& item)
{
    Value values = Value::array();
    for (const auto& atom : item.atoms) {
        if (!isText(atom))
            return failure<std::vector<std::string>>(std::string(kNonText));
        values.push_back(atom.text);
    }
    return rich::value_list(values);
}

Result<Ident> custom_ident(std::string_view name)
{
    if (auto checked = rich::custom_name(name); !checked.ok())
        return failure<Ident>(checked.error);
    Ident ident;
    if (name.substr(0, kFreeformPrefix.size()) == kFreeformPrefix) {
        const std::string_view rest = name.substr(kFreeformPrefix.size());
        const std::size_t colon = rest.find(':');
        if (colon == std::string_view::npos)
            return failure<Ident>(std::string(kUseFreeform));
        const std::string_view mean = rest.substr(0, colon);
        const std::string_view part = rest.substr(colon + 1);
        for (const std::string_view p : {mean, part})
            if (p.empty() || utf8::trimSpace(p) != p)
                return failure<Ident>(std::string(kFreeformParts));
        ident.mean = std::string(mean);
        ident.name = std::string(part);
    } else if (name.find(':') != std::string_view::npos) {
        return failure<Ident>(std::string(kPlainOrFreeform));
    } else {
        ident.mean = std::string(kAppleMean);
        ident.name = std::string(name);
    }
    if (known_kind(ident))
        return failure<Ident>(std::string(kReserved));
    return success(std::move(ident));
}

bool writable(const ItemList& items, std::string_view field, ItemKind kind)
{
    const auto ident = kind_ident(kind);
    if (!ident)
        return false;
    const auto it = std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.ident == *ident; });
    if (it == items.end())
        return true;
    const auto& atoms = it->atoms;
    if (field == "bpm")
        return atoms.size() == 1 &&
               (atoms[0].kind == AtomKind::SignedInteger || atoms[0].kind == AtomKind::UnsignedInteger);
    if (field == "track")
        return atoms.size() == 1 && atoms[0].kind == AtomKind::Other && atoms[0].bytes.size() == 8;
    if (field == "disc")
        return atoms.size() == 1 && atoms[0].kind == AtomKind::Other &&
               (atoms[0].bytes.size() == 6 || atoms[0].bytes.size() == 8);
    return texts(*it).ok();
}

Result<ItemList> read(media::Stream& stream, std::uint64_t payload, std::uint64_t end)
{
    if (end < payload || end - payload > preflight::kMaxIlstBytes)
        return failure<ItemList>(std::string(preflight::kOneIlst));
    if (auto s = stream.seek_to(payload); !s.ok())
        return failure<ItemList>(s.error);
    auto body = stream.read_string(static_cast<std::size_t>(end - payload));
    if (!body.ok())
        return failure<ItemList>(body.error);
    ItemList items;
    const std::string_view b = body.value;
    std::size_t at = 0;
    while (at < b.size()) {
        auto box = nextBox(b, at);
        if (!box)
            return failure<ItemList>(std::string(kUnreadable));
        if (box->type == "free" || box->type == "skip")
            continue;
        if (items.size() >= kMaxItems)
            return failure<ItemList>(std::string(kTooLarge));
        auto item = readItem(*box);
        if (!item.ok())
            return failure<ItemList>(item.error);
        items.push_back(std::move(item.value));
    }
    return success(std::move(items));
}

tags::Tag generic_view(const ItemList& items)
{
    tags::Tag tag;
    tag.kind = tags::TagKind::Mp4Ilst;
    for (const auto& item : items) {
        const auto kind = known_kind(item.ident);
        const ItemKind k = kind.value_or(ItemKind::Unknown);
        const std::string key = ident_key(item.ident);
        // Numbers stand for an item's value only in items without text, so a
        // stray number never joins a list of texts.
        const bool hasText = std::any_of(item.atoms.begin(), item.atoms.end(), isText);
        for (const auto& atom : item.atoms) {
            if (k == ItemKind::TrackNumber) {
                pushPair(tag, ItemKind::TrackNumber, ItemKind::TrackTotal, key, atom);
            } else if (k == ItemKind::DiscNumber) {
                pushPair(tag, ItemKind::DiscNumber, ItemKind::DiscTotal, key, atom);
            } else if (isText(atom)) {
                pushText(tag, k, key, atom.text);
            } else if (!hasText && (atom.kind == AtomKind::SignedInteger || atom.kind == AtomKind::UnsignedInteger ||
                                    atom.kind == AtomKind::Boolean)) {
                pushText(tag, k, key, std::to_string(atom.number));
            } else if (atom.kind == AtomKind::Picture && item.ident.code == "covr") {
                tags::Picture picture;
                picture.mime = atom.mime;
                picture.data = atom.bytes;
                tag.pictures.push_back(std::move(picture));
            }
        }
    }
    return tag;
}

Result<Value> inspect(const ItemList& items)
{
    if (auto s = bounded(items); !s.ok())
        return failure<Value>(s.error);
    const tags::Tag view = generic_view(items);
    const Value fields = media::inspect(view);
    const Value multiple = projection::field_values(&view, view.kind);

    Value writableFields = Value::array();
    Value multiWritable = Value::array();
    Value warnings = Value::array();
    for (const auto& field : media::kMediaFields) {
        const ItemKind kind = projection::field_kind(field.kind, view.kind);
        const bool canWrite = writable(items, field.name, kind);
        if (canWrite)
            writableFields.push_back(std::string(field.name));
        if (canWrite && field.multi)
            multiWritable.push_back(std::string(field.name));
    }
    for (const auto& field : media::kMediaFields) {
        const std::string name(field.name);
        const ItemKind kind = projection::field_kind(field.kind, view.kind);
        if (kind_ident(kind) && !writable(items, field.name, kind))
            warnings.push_back(name + ": unsupported/over-limit native data; read only");
        if (multiple[name].size() >= 2)
            warnings.push_back(name + ": multiple values; use Values to retain every entry");
    }

    const auto customRecord = [](const Item& item, const std::string& key, bool textual) {
        const bool plain = item.ident.mean == kAppleMean && item.ident.name.find(':') == std::string::npos;
        const std::string display = plain ? item.ident.name : key;
        Value record = Value::object();
        record["key"] = display;
        record["nativeKey"] = key;
        record["value"] = firstValue(item);
        record["values"] = textValues(item, projection::kMaxValueChars);
        record["readOnly"] = !custom_ident(display).ok() || !textual;
        return record;
    };
    const auto isCustom = [](const Item& item) { return item.ident.freeform() && !known_kind(item.ident); };
    const auto isProvider = [](const Item& item) {
        return item.ident.freeform() && item.ident.mean == kAppleMean && item.ident.name == providers::kRecordDescription;
    };

    Value raw = Value::array();
    Value custom = Value::array();
    bool providerListed = false;
    for (std::size_t i = 0; i < items.size() && i < kMaxListed; ++i) {
        const Item& item = items[i];
        const std::string key = ident_key(item.ident);
        const bool textual = texts(item).ok();
        Value entry = Value::object();
        entry["key"] = key;
        entry["values"] = textValues(item, projection::kMaxRawChars);
        entry["value"] = firstValue(item);
        Value types = Value::array();
        for (std::size_t a = 0; a < item.atoms.size() && a < projection::kMaxValues; ++a)
            types.push_back(type_name(item.atoms[a]));
        entry["dataTypes"] = std::move(types);
        entry["nativeValueCount"] = item.atoms.size();
        entry["readOnly"] = !textual;
        raw.push_back(std::move(entry));
        if (!isCustom(item))
            continue;
        providerListed = providerListed || isProvider(item);
        custom.push_back(customRecord(item, key, textual));
    }
    // The index reads the provider code from the custom entries, so the
    // provider item is listed even when it stands beyond the display cap.
    if (!providerListed && items.size() > kMaxListed) {
        const auto it = std::find_if(items.begin() + kMaxListed, items.end(), isProvider);
        if (it != items.end())
            custom.push_back(customRecord(*it, ident_key(it->ident), texts(*it).ok()));
    }

    Value artwork = Value::array();
    const auto covr = std::find_if(items.begin(), items.end(), [](const Item& i) { return i.ident.code == "covr"; });
    if (covr != items.end()) {
        std::vector<tags::Picture> pictures;
        for (const auto& atom : covr->atoms) {
            if (atom.kind != AtomKind::Picture)
                continue;
            if (pictures.size() >= kMaxPictures)
                return failure<Value>(std::string(kTooManyPictures));
            tags::Picture picture;
            picture.mime = atom.mime;
            picture.data = atom.bytes;
            pictures.push_back(std::move(picture));
        }
        artwork = projection::artwork_records(pictures, 0);
    }

    Value reserved = Value::array();
    for (const auto& m : kMappings) {
        if (m.key.substr(0, kFreeformPrefix.size()) != kFreeformPrefix)
            continue;
        reserved.push_back(std::string(m.key));
        reserved.push_back(std::string(m.key.substr(kFreeformPrefix.size() + kAppleMean.size() + 1)));
    }

    Value doc = Value::object();
    doc["ok"] = true;
    doc["format"] = "Mp4";
    doc["tagType"] = "Mp4Ilst";
    doc["fields"] = fields;
    doc["multiple"] = multiple;
    doc["writableFields"] = std::move(writableFields);
    doc["multiWritableFields"] = std::move(multiWritable);
    doc["customNameStyle"] = "mp4";
    doc["customNameHint"] = "Name or ----:namespace:name (case sensitive)";
    doc["reservedCustomNames"] = std::move(reserved);
    doc["custom"] = std::move(custom);
    doc["customWritable"] = true;
    doc["customMultiple"] = true;
    doc["artwork"] = std::move(artwork);
    doc["artworkWritable"] = true;
    doc["raw"] = std::move(raw);
    doc["warnings"] = std::move(warnings);
    return success(std::move(doc));
}

} // namespace fenk_tagloom::ilst
