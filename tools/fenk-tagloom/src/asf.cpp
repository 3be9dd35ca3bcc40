#include "asf.h"

#include "bytes.h"
#include "rich.h"
#include "stream_replace.h"
#include "utf8.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <limits>

namespace fenk_tagloom::asf {
namespace {

constexpr Guid guid(std::uint32_t a, std::uint16_t b, std::uint16_t c, std::uint64_t d)
{
    Guid g{};
    for (int i = 0; i < 4; ++i)
        g[i] = static_cast<unsigned char>(a >> (8 * i));
    for (int i = 0; i < 2; ++i) {
        g[4 + i] = static_cast<unsigned char>(b >> (8 * i));
        g[6 + i] = static_cast<unsigned char>(c >> (8 * i));
    }
    for (int i = 0; i < 8; ++i)
        g[8 + i] = static_cast<unsigned char>(d >> (8 * (7 - i)));
    return g;
}

constexpr Guid kHeader = guid(0x75B22630, 0x668E, 0x11CF, 0xA6D900AA0062CE6CULL);
constexpr Guid kData = guid(0x75B22636, 0x668E, 0x11CF, 0xA6D900AA0062CE6CULL);
constexpr Guid kFileProperties = guid(0x8CABDCA1, 0xA947, 0x11CF, 0x8EE400C00C205365ULL);
constexpr Guid kContentDescription = guid(0x75B22633, 0x668E, 0x11CF, 0xA6D900AA0062CE6CULL);
constexpr Guid kExtendedContent = guid(0xD2D0A440, 0xE307, 0x11D2, 0x97F000A0C95EA850ULL);
constexpr Guid kHeaderExtension = guid(0x5FBF03B5, 0xA92E, 0x11CF, 0x8EE300C00C205365ULL);
constexpr Guid kMetadata = guid(0xC5F8CBEA, 0x5BAF, 0x4877, 0x8467AA8C44FA4CCAULL);
constexpr Guid kMetadataLibrary = guid(0x44231C94, 0x9498, 0x49D1, 0xA1411D134E457054ULL);
constexpr Guid kExtensionReserved = guid(0xABD3D211, 0xA9BA, 0x11CF, 0x8EE600C00C205365ULL);
constexpr Guid kContentEncryption = guid(0x2211B3FB, 0xBD23, 0x11D2, 0xB4B700A0C955FC6EULL);
constexpr Guid kDigitalSignature = guid(0x2211B3FC, 0xBD23, 0x11D2, 0xB4B700A0C955FC6EULL);
constexpr Guid kExtendedEncryption = guid(0x298AE614, 0x2622, 0x4C17, 0xB935DAE07EE9289CULL);
constexpr Guid kProtection = guid(0x7A079BB6, 0xDAA4, 0x4E12, 0xA5CA91D38DC11A8DULL);
constexpr Guid kMarker = guid(0xF487CD01, 0xA951, 0x11CF, 0x8EE600C00C205365ULL);

constexpr std::uint16_t kExtensionWord = 6;
constexpr std::size_t kHeaderFixed = 30;
constexpr std::size_t kFilePropertiesData = 80;
constexpr std::uint64_t kMinDataObject = 50;
constexpr std::size_t kMaxRawChars = 1'024;
constexpr std::size_t kMaxFieldBytes = 65'536;

constexpr std::string_view kNonText = "Non-text/invalid typed ASF value";
constexpr std::string_view kScoped = "Scoped/non-text native ASF values are read only";
constexpr std::string_view kTooManyPictures = "ASF exceeds 64 pictures";
constexpr std::string_view kHeaderTooLarge = "ASF header exceeds 16 MiB";
constexpr std::string_view kCountBounds = "ASF object/attribute count exceeds bounds";

constexpr std::array<std::string_view, 5> kContentNames = {"Title", "Author", "Copyright", "Description", "Rating"};

template <typename T>
Result<T> fails(std::string_view sentence)
{
    return failure<T>(std::string(sentence));
}

Guid guidAt(std::string_view b, std::size_t at)
{
    Guid g{};
    std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(at), 16, g.begin());
    return g;
}

std::string_view view(const Guid& g)
{
    return {reinterpret_cast<const char*>(g.data()), g.size()};
}

bool protection(const Guid& g)
{
    return g == kContentEncryption || g == kDigitalSignature || g == kExtendedEncryption || g == kProtection;
}

// Protection and Marker objects, wherever they appear.
void checkObject(const Guid& g, bool& readOnly, std::vector<std::string>& warnings)
{
    if (protection(g)) {
        readOnly = true;
        warnings.emplace_back("Protected/signed ASF is read only");
    } else if (g == kMarker) {
        readOnly = true;
        warnings.emplace_back("ASF markers need offset-aware review; retained read only");
    }
}

void check(const std::vector<Object>& list, bool& readOnly, std::vector<std::string>& warnings)
{
    for (const auto& object : list) {
        checkObject(object.guid, readOnly, warnings);
        if (const auto* ext = std::get_if<HeaderExtension>(&object.body)) {
            if (ext->reserved_guid != kExtensionReserved || ext->reserved_word != kExtensionWord) {
                readOnly = true;
                warnings.emplace_back("Unmodeled ASF extension version; read only");
            }
            check(ext->objects, readOnly, warnings);
        }
    }
}

Result<std::vector<Attribute>> attributeRecords(std::string_view data, AttributeSource source, std::size_t& counter)
{
    using List = std::vector<Attribute>;
    const std::size_t count = bytes::le16(data, 0);
    std::size_t pos = 2;
    if (count == 0 && data.size() > 2)
        return fails<List>("Unmodeled ASF attribute trailing bytes");
    List list;
    const auto left = [&] { return data.size() - pos; };
    for (std::size_t i = 0; i < count; ++i) {
        Attribute a;
        a.source = source;
        const std::size_t start = pos;
        std::size_t nameLength = 0;
        std::uint32_t valueLength = 0;
        if (source == AttributeSource::ExtendedContent) {
            if (left() < 2)
                return fails<List>("Truncated ASF WORD");
            nameLength = bytes::le16(data, pos);
            pos += 2;
            if (left() < nameLength)
                return fails<List>("Truncated ASF value");
            auto name = text(data.substr(pos, nameLength));
            if (!name.ok())
                return failure<List>(name.error);
            if (name.value.empty())
                return fails<List>("Empty ASF attribute name");
            a.name = std::move(name.value);
            pos += nameLength;
            if (left() < 2)
                return fails<List>("Truncated ASF WORD");
            a.data_type = static_cast<std::uint16_t>(bytes::le16(data, pos));
            pos += 2;
            if (left() < 2)
                return fails<List>("Truncated ASF WORD");
            valueLength = bytes::le16(data, pos);
            pos += 2;
        } else {
            if (left() < 8)
                return fails<List>("Truncated ASF WORD");
            if (left() < 12)
                return fails<List>("Truncated ASF DWORD");
            a.language = static_cast<std::uint16_t>(bytes::le16(data, pos));
            a.stream = static_cast<std::uint16_t>(bytes::le16(data, pos + 2));
            nameLength = bytes::le16(data, pos + 4);
            a.data_type = static_cast<std::uint16_t>(bytes::le16(data, pos + 6));
            valueLength = bytes::le32(data, pos + 8);
            pos += 12;
            if (left() < nameLength)
                return fails<List>("Truncated ASF value");
            auto name = text(data.substr(pos, nameLength));
            if (!name.ok())
                return failure<List>(name.error);
            if (name.value.empty())
                return fails<List>("Empty ASF attribute name");
            a.name = std::move(name.value);
            pos += nameLength;
        }
        if (left() < valueLength)
            return fails<List>("Truncated ASF value");
        a.bytes = std::string(data.substr(pos, valueLength));
        pos += valueLength;
        a.raw = std::string(data.substr(start, pos - start));
        list.push_back(std::move(a));
    }
    if (pos != data.size())
        return fails<List>("Unmodeled ASF attribute trailing bytes");
    counter += count;
    if (counter > kMaxEntries)
        return fails<List>(kCountBounds);
    return success(std::move(list));
}

Result<Body> body(const Guid& g, std::string_view data, int depth, std::size_t& counter)
{
    const std::size_t size = data.size() + 24;
    if (g == kContentDescription) {
        if (size < 26)
            return fails<Body>("Truncated ASF WORD");
        if (data.size() < 10)
            return fails<Body>("Truncated ASF value");
        ContentDescription cd;
        std::size_t pos = 10;
        for (std::size_t i = 0; i < 5; ++i) {
            const std::size_t length = bytes::le16(data, 2 * i);
            if (data.size() - pos < length)
                return fails<Body>("Truncated ASF value");
            cd.strings[i] = std::string(data.substr(pos, length));
            pos += length;
        }
        if (pos != data.size())
            return fails<Body>("Unmodeled ASF content description tail");
        return success<Body>(std::move(cd));
    }
    if (g == kHeaderExtension) {
        if (size < 42)
            return fails<Body>("Truncated ASF header extension");
        if (size < 46)
            return fails<Body>("Truncated ASF DWORD");
        HeaderExtension ext;
        ext.reserved_guid = guidAt(data, 0);
        ext.reserved_word = static_cast<std::uint16_t>(bytes::le16(data, 16));
        if (bytes::le32(data, 18) != size - 46)
            return fails<Body>("ASF extension extent mismatch");
        auto nested = objects(data.substr(22), depth + 1, counter);
        if (!nested.ok())
            return failure<Body>(nested.error);
        ext.objects = std::move(nested.value);
        return success<Body>(std::move(ext));
    }
    const AttributeSource source = g == kExtendedContent ? AttributeSource::ExtendedContent
                                   : g == kMetadata      ? AttributeSource::Metadata
                                                         : AttributeSource::MetadataLibrary;
    if (g == kExtendedContent || g == kMetadata || g == kMetadataLibrary) {
        if (size <= 25)
            return fails<Body>("Truncated ASF WORD");
        auto list = attributeRecords(data, source, counter);
        if (!list.ok())
            return failure<Body>(list.error);
        return success<Body>(Attributes{source, std::move(list.value)});
    }
    return success<Body>(Raw{std::string(data)});
}

// Content Description strings presented as attributes, then attributes.
void collect(const std::vector<Object>& list, std::vector<Attribute>& out, std::string_view* only)
{
    for (const auto& object : list) {
        if (const auto* cd = std::get_if<ContentDescription>(&object.body)) {
            for (std::size_t i = 0; i < 5; ++i) {
                if (cd->strings[i].empty() || (only && !same(kContentNames[i], *only)))
                    continue;
                Attribute a;
                a.name = std::string(kContentNames[i]);
                a.bytes = cd->strings[i];
                a.raw = cd->strings[i];
                a.source = AttributeSource::ContentDescription;
                out.push_back(std::move(a));
            }
        } else if (const auto* attrs = std::get_if<Attributes>(&object.body)) {
            for (const auto& a : attrs->list)
                if (!only || same(a.name, *only))
                    out.push_back(a);
        } else if (const auto* ext = std::get_if<HeaderExtension>(&object.body)) {
            collect(ext->objects, out, only);
        }
    }
}

void sortByOrder(std::vector<Attribute>& list)
{
    std::stable_sort(list.begin(), list.end(), [](const Attribute& a, const Attribute& b) {
        return static_cast<int>(a.source) < static_cast<int>(b.source);
    });
}

std::u16string utf16(std::string_view text)
{
    std::u16string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t c = utf8::next(text, pos);
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::u16string lowered(std::string_view name)
{
    const std::u16string in = utf16(name);
    std::u16string out(in.size() * 3 + 4, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = u_strToLower(out.data(), static_cast<int32_t>(out.size()), in.data(),
                                   static_cast<int32_t>(in.size()), "", &status);
    if (U_FAILURE(status))
        return in;
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string cut(std::string_view text, std::size_t chars)
{
    std::size_t pos = 0;
    for (std::size_t i = 0; i < chars && pos < text.size(); ++i)
        utf8::next(text, pos);
    return std::string(text.substr(0, pos));
}

void putGuid(std::string& out, const Guid& g)
{
    out.append(view(g));
}

bool fits(std::size_t total, std::size_t more)
{
    return more <= kMaxHeaderBytes && total <= kMaxHeaderBytes - more;
}

Result<std::string> renderObject(const Object& object)
{
    std::string data;
    if (const auto* raw = std::get_if<Raw>(&object.body)) {
        data = raw->data;
    } else if (const auto* cd = std::get_if<ContentDescription>(&object.body)) {
        for (const auto& s : cd->strings) {
            if (s.size() > 0xFFFF)
                return fails<std::string>("ASF content string exceeds WORD length");
            bytes::put_le(data, s.size(), 2);
        }
        for (const auto& s : cd->strings)
            data += s;
    } else if (const auto* attrs = std::get_if<Attributes>(&object.body)) {
        if (attrs->list.size() > 0xFFFF)
            return fails<std::string>(kCountBounds);
        bytes::put_le(data, attrs->list.size(), 2);
        for (const auto& a : attrs->list) {
            if (!fits(data.size(), a.raw.size()))
                return fails<std::string>(kHeaderTooLarge);
            data += a.raw;
        }
    } else {
        const auto& ext = std::get<HeaderExtension>(object.body);
        auto nested = render_objects(ext.objects);
        if (!nested.ok())
            return nested;
        putGuid(data, ext.reserved_guid);
        bytes::put_le(data, ext.reserved_word, 2);
        bytes::put_le(data, nested.value.size(), 4);
        data += nested.value;
    }
    if (!fits(data.size(), 24))
        return fails<std::string>(kHeaderTooLarge);
    std::string out;
    putGuid(out, object.guid);
    bytes::put_le(out, data.size() + 24, 8);
    out += data;
    return success(std::move(out));
}

Object* firstTop(Header& header, const Guid& g)
{
    for (auto& object : header.objects)
        if (object.guid == g)
            return &object;
    return nullptr;
}

Value stringArray(const std::vector<std::string>& list)
{
    Value out = Value::array();
    for (const auto& s : list)
        out.push_back(s);
    return out;
}

bool isMulti(std::string_view field)
{
    for (const auto& row : kFields)
        if (row.field == field)
            return row.multi;
    return false;
}

// A WM/Picture value: the record, or why it cannot be shown.
Result<Value> pictureRecord(const Attribute& a, std::size_t index)
{
    if (a.data_type != 1 || a.bytes.size() <= 8)
        return fails<Value>("Invalid ASF picture record");
    const std::string_view b = a.bytes;
    const auto type = static_cast<std::uint8_t>(b[0]);
    if (type >= 21)
        return fails<Value>("Unknown ASF picture type");
    const std::uint32_t length = bytes::le32(b, 1);
    std::size_t pos = 5;
    std::string strings[2];
    for (auto& s : strings) {
        std::size_t end = pos;
        while (end + 1 < b.size() && (b[end] != 0 || b[end + 1] != 0))
            end += 2;
        if (end + 1 >= b.size())
            return fails<Value>("Truncated ASF picture string");
        auto decoded = text(b.substr(pos, end - pos));
        if (!decoded.ok())
            return failure<Value>(decoded.error);
        s = std::move(decoded.value);
        pos = end + 2;
    }
    if (b.size() - pos != length)
        return fails<Value>("ASF picture data-length mismatch");
    Value record = rich::picture(strings[0], type, strings[1], b.substr(pos), index);
    if (a.scoped())
        record["readOnly"] = true;
    return success(std::move(record));
}

std::string pictureValue(const rich::NewPicture& p)
{
    std::string out;
    out.push_back(static_cast<char>(p.type));
    bytes::put_le(out, p.image.size(), 4);
    out += encoded(p.mime);
    out += encoded(p.description);
    out += p.image;
    return out;
}

} // namespace

const std::array<FieldRow, 22> kFields = {{
    {"title", "Title", true, false},
    {"artist", "Author", true, false},
    {"album", "WM/AlbumTitle", true, false},
    {"year", "WM/Year", false, true},
    {"track", "WM/TrackNumber", false, true},
    {"genre", "WM/Genre", true, false},
    {"comment", "Description", false, false},
    {"albumArtist", "WM/AlbumArtist", true, false},
    {"composer", "WM/Composer", true, false},
    {"conductor", "WM/Conductor", true, false},
    {"lyricist", "WM/Writer", true, false},
    {"publisher", "WM/Publisher", true, false},
    {"copyright", "Copyright", false, false},
    {"language", "WM/Language", true, false},
    {"disc", "WM/PartOfSet", false, true},
    {"isrc", "WM/ISRC", false, false},
    {"key", "WM/InitialKey", false, false},
    {"bpm", "WM/BeatsPerMinute", false, true},
    {"grouping", "WM/ContentGroupDescription", true, false},
    {"subtitle", "WM/SubTitle", true, false},
    {"catalog", "WM/CatalogNo", false, false},
    {"barcode", "WM/Barcode", false, false},
}};

const std::array<std::string_view, 24> kReservedNames = {
    "Title",          "Author",       "WM/AlbumTitle", "WM/Year",      "WM/TrackNumber",
    "WM/Genre",       "Description",  "WM/AlbumArtist", "WM/Composer", "WM/Conductor",
    "WM/Writer",      "WM/Publisher", "Copyright",     "WM/Language",  "WM/PartOfSet",
    "WM/ISRC",        "WM/InitialKey", "WM/BeatsPerMinute", "WM/ContentGroupDescription", "WM/SubTitle",
    "WM/CatalogNo",   "WM/Barcode",   "WM/Picture",    "WM/Track",
};

bool HeaderExtension::operator==(const HeaderExtension& other) const
{
    return reserved_guid == other.reserved_guid && reserved_word == other.reserved_word && objects == other.objects;
}

Result<std::uint64_t> u64_at(std::string_view b, std::size_t offset)
{
    if (offset > b.size() || b.size() - offset < 8)
        return fails<std::uint64_t>("Truncated ASF QWORD");
    return success(bytes::le64(b, offset));
}

Result<std::string> text(std::string_view b)
{
    if (b.size() % 2 != 0)
        return fails<std::string>("Odd ASF UTF-16 length");
    std::size_t units = b.size() / 2;
    if (units > 0 && bytes::le16(b, 2 * (units - 1)) == 0)
        --units;
    std::string out;
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint32_t u = bytes::le16(b, 2 * i);
        if (u == 0)
            return fails<std::string>("Embedded ASF text terminator");
        char32_t c = u;
        if (u >= 0xD800 && u < 0xDC00) {
            if (i + 1 >= units)
                return fails<std::string>("Invalid ASF UTF-16");
            const std::uint32_t low = bytes::le16(b, 2 * (i + 1));
            if (low < 0xDC00 || low >= 0xE000)
                return fails<std::string>("Invalid ASF UTF-16");
            c = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        } else if (u >= 0xDC00 && u < 0xE000) {
            return fails<std::string>("Invalid ASF UTF-16");
        }
        utf8::append(out, c);
    }
    return success(std::move(out));
}

std::string encoded(std::string_view t)
{
    std::string out;
    for (const char16_t unit : utf16(t))
        bytes::put_le(out, unit, 2);
    out.append(2, '\0');
    return out;
}

bool same(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    // Names are nearly always ASCII, where lower-casing is per byte; only
    // other text goes through the full mapping (the Kelvin sign lowers to an
    // ASCII k, so a mixed pair takes the full road too).
    const auto ascii = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };
    if (ascii(a) && ascii(b)) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                                  [&](char x, char y) { return lower(x) == lower(y); });
    }
    return lowered(a) == lowered(b);
}

bool reserved(std::string_view name)
{
    return std::any_of(kReservedNames.begin(), kReservedNames.end(), [&](std::string_view r) { return same(name, r); });
}

Result<std::string> Attribute::value() const
{
    const std::string_view b = bytes;
    switch (data_type) {
    case 0:
        return text(b);
    case 2: {
        const std::size_t want = source == AttributeSource::ExtendedContent ? 4 : 2;
        if (b.size() != want)
            break;
        return success(std::string(std::any_of(b.begin(), b.end(), [](char c) { return c != 0; }) ? "1" : "0"));
    }
    case 3:
        if (b.size() == 4)
            return success(std::to_string(bytes::le32(b, 0)));
        break;
    case 4:
        if (b.size() == 8)
            return success(std::to_string(bytes::le64(b, 0)));
        break;
    case 5:
        if (b.size() == 2)
            return success(std::to_string(bytes::le16(b, 0)));
        break;
    default:
        break;
    }
    return fails<std::string>(kNonText);
}

Result<std::vector<Object>> objects(std::string_view data, int depth, std::size_t& counter)
{
    using List = std::vector<Object>;
    List list;
    if (data.empty())
        return success(std::move(list));
    if (depth >= kMaxDepth)
        return fails<List>("ASF object bounds exceeded");
    std::size_t x = 0;
    while (x < data.size()) {
        if (++counter > kMaxEntries)
            return fails<List>("ASF object bounds exceeded");
        const std::size_t left = data.size() - x;
        if (left < 16)
            return fails<List>("Truncated ASF value");
        if (left < 24)
            return fails<List>("Truncated ASF QWORD");
        const std::uint64_t size = bytes::le64(data, x + 16);
        if (size < 24 || size > kMaxObjectBytes)
            return fails<List>("Invalid ASF object size");
        if (size > left)
            return fails<List>("Truncated ASF value");
        Object object;
        object.guid = guidAt(data, x);
        auto parsed = body(object.guid, data.substr(x + 24, static_cast<std::size_t>(size) - 24), depth, counter);
        if (!parsed.ok())
            return failure<List>(parsed.error);
        object.body = std::move(parsed.value);
        list.push_back(std::move(object));
        x += static_cast<std::size_t>(size);
    }
    return success(std::move(list));
}

Result<Header> parse(std::string_view b, std::uint64_t physical)
{
    if (b.size() < kHeaderFixed || guidAt(b, 0) != kHeader || bytes::le64(b, 16) != b.size() ||
        b.size() > kMaxHeaderBytes)
        return fails<Header>("Invalid ASF header extent");
    if (static_cast<unsigned char>(b[28]) != 0x01 || static_cast<unsigned char>(b[29]) != 0x02)
        return fails<Header>("Unsupported ASF header reserved bytes");
    Header header;
    header.reserved = static_cast<std::uint16_t>(bytes::le16(b, 28));
    std::size_t counter = 0;
    auto list = objects(b.substr(kHeaderFixed), 0, counter);
    if (!list.ok())
        return failure<Header>(list.error);
    header.objects = std::move(list.value);
    if (header.objects.size() != bytes::le32(b, 24))
        return fails<Header>("ASF header object count mismatch");
    for (const Guid& once : {kFileProperties, kContentDescription, kExtendedContent, kHeaderExtension}) {
        const auto n = std::count_if(header.objects.begin(), header.objects.end(),
                                     [&](const Object& o) { return o.guid == once; });
        if (n > 1)
            return fails<Header>("Ambiguous duplicate ASF header object");
    }
    const Object* props = firstTop(header, kFileProperties);
    if (!props)
        return fails<Header>("Missing ASF file properties");
    const std::string_view data = std::get<Raw>(props->body).data;
    if (data.size() != kFilePropertiesData)
        return fails<Header>("Unsupported ASF file properties length");
    if (bytes::le32(data, 64) != 2) {
        header.read_only = true;
        header.warnings.emplace_back("Broadcast/non-seekable or unmodeled ASF flags are read only");
    }
    if (bytes::le64(data, 16) != physical) {
        header.read_only = true;
        header.warnings.emplace_back("ASF declared file size differs from its physical size; read only");
    }
    check(header.objects, header.read_only, header.warnings);
    return success(std::move(header));
}

Result<Native> native(media::Stream& stream)
{
    auto length = stream.length();
    if (!length.ok())
        return failure<Native>(length.error);
    if (auto s = stream.rewind(); !s.ok())
        return failure<Native>(s.error);
    auto head = stream.read_string(kHeaderFixed);
    if (!head.ok())
        return failure<Native>(head.error);
    const std::uint64_t size = bytes::le64(head.value, 16);
    if (size < kHeaderFixed || size > kMaxHeaderBytes || length.value < 50 || size > length.value - 50)
        return fails<Native>("ASF header exceeds bounds or missing Data object");
    Native out;
    out.bytes = std::move(head.value);
    auto rest = stream.read_string(static_cast<std::size_t>(size) - kHeaderFixed);
    if (!rest.ok())
        return failure<Native>(rest.error);
    out.bytes += rest.value;
    auto header = parse(out.bytes, length.value);
    if (!header.ok())
        return failure<Native>(header.error);
    out.header = std::move(header.value);
    const std::string_view props = std::get<Raw>(firstTop(out.header, kFileProperties)->body).data;

    std::uint64_t p = size;
    for (std::size_t i = 0; p < length.value; ++i) {
        if (i == kMaxTrailingObjects || length.value - p < 24)
            return fails<Native>("ASF trailing object bounds exceeded");
        if (auto s = stream.seek_to(p); !s.ok())
            return failure<Native>(s.error);
        auto objectHeader = stream.read_string(24);
        if (!objectHeader.ok())
            return failure<Native>(objectHeader.error);
        const Guid g = guidAt(objectHeader.value, 0);
        const std::uint64_t objectSize = bytes::le64(objectHeader.value, 16);
        if (objectSize < 24 || objectSize > length.value - p)
            return fails<Native>("Invalid ASF trailing object extent");
        if (i == 0) {
            if (g != kData || objectSize < kMinDataObject)
                return fails<Native>("ASF Data must follow Header");
            auto identity = stream.read_string(26);
            if (!identity.ok())
                return failure<Native>(identity.error);
            const std::string_view id = identity.value;
            if (id.substr(0, 16) != props.substr(0, 16) || bytes::le64(id, 16) != bytes::le64(props, 32))
                return fails<Native>("ASF Data/File properties identity mismatch");
            if (bytes::le16(id, 24) != 0x0101) {
                out.header.read_only = true;
                out.header.warnings.emplace_back("Unmodeled ASF Data reserved bytes; read only");
            }
        } else if (g == kData) {
            return fails<Native>("Multiple ASF Data objects are unsupported");
        }
        checkObject(g, out.header.read_only, out.header.warnings);
        p += objectSize;
    }
    return success(std::move(out));
}

std::vector<Attribute> all_sorted(const std::vector<Object>& list)
{
    std::vector<Attribute> out;
    collect(list, out, nullptr);
    sortByOrder(out);
    return out;
}

std::vector<Attribute> matching_sorted(const std::vector<Object>& list, std::string_view name)
{
    std::vector<Attribute> out;
    collect(list, out, &name);
    sortByOrder(out);
    return out;
}

Result<std::vector<std::string>> values(const std::vector<Object>& list, std::string_view name, bool numeric)
{
    using List = std::vector<std::string>;
    List out;
    for (const auto& a : matching_sorted(list, name)) {
        const bool typeAllowed = a.data_type == 0 || (numeric && a.data_type >= 3 && a.data_type <= 5);
        auto rendered = a.value();
        if (a.scoped() || !typeAllowed || !rendered.ok())
            return fails<List>(kScoped);
        if (!rendered.value.empty())
            out.push_back(std::move(rendered.value));
    }
    auto checked = rich::value_list(stringArray(out));
    if (!checked.ok())
        return failure<List>(checked.error);
    return success(std::move(out));
}

Result<Value> inspect(const Header& header)
{
    const std::vector<Attribute> list = all_sorted(header.objects);
    Value doc = Value::object();
    doc["ok"] = true;
    doc["format"] = "Asf";
    doc["tagType"] = "Asf";
    Value fields = Value::object();
    Value multiple = Value::object();
    Value writable = Value::array();
    Value multiWritable = Value::array();
    std::vector<std::string> fieldWarnings;
    for (const auto& row : kFields) {
        std::vector<std::string> found;
        for (const auto& a : list) {
            if (a.scoped() || !same(a.name, row.name))
                continue;
            auto rendered = a.value();
            if (rendered.ok() && !rendered.value.empty())
                found.push_back(std::move(rendered.value));
        }
        fields[std::string(row.field)] = found.empty() ? std::string() : cut(found[0], kMaxFieldChars);
        Value shown = Value::array();
        for (std::size_t i = 0; i < found.size() && i < rich::kMaxShownValues; ++i)
            shown.push_back(cut(found[i], rich::kMaxShownChars));
        multiple[std::string(row.field)] = std::move(shown);
        if (header.read_only || !values(header.objects, row.name, row.numeric).ok()) {
            fieldWarnings.push_back(std::string(row.field) + ": scoped/typed or over-limit ASF values; read only");
        } else {
            writable.push_back(row.field);
            if (row.multi)
                multiWritable.push_back(row.field);
        }
        if (found.size() > 1)
            fieldWarnings.push_back(std::string(row.field) + ": multiple values; use Values to retain every entry");
    }
    doc["fields"] = std::move(fields);
    doc["multiple"] = std::move(multiple);
    doc["writableFields"] = std::move(writable);
    doc["multiWritableFields"] = std::move(multiWritable);
    doc["customNameStyle"] = "asf";
    Value reservedNames = Value::array();
    for (const auto name : kReservedNames)
        reservedNames.push_back(name);
    doc["reservedCustomNames"] = std::move(reservedNames);

    Value raw = Value::array();
    Value custom = Value::array();
    std::vector<std::u16string> seen;
    for (std::size_t i = 0; i < list.size() && i < kMaxInspectedAttributes; ++i) {
        const Attribute& a = list[i];
        auto rendered = a.value();
        const std::string shown = rendered.ok() ? cut(rendered.value, kMaxRawChars) : std::string("[non-text]");
        Value entry = Value::object();
        entry["key"] = a.name;
        entry["value"] = shown;
        entry["size"] = a.bytes.size();
        entry["dataType"] = a.data_type;
        entry["stream"] = a.stream;
        entry["language"] = a.language;
        entry["readOnly"] = a.scoped() || a.data_type != 0;
        raw.push_back(std::move(entry));
        if (reserved(a.name))
            continue;
        std::u16string low = lowered(a.name);
        if (std::find(seen.begin(), seen.end(), low) != seen.end())
            continue;
        seen.push_back(std::move(low));
        Value valuesShown = Value::array();
        for (const auto& other : list) {
            if (valuesShown.size() >= rich::kMaxShownValues)
                break;
            if (!same(other.name, a.name))
                continue;
            auto r = other.value();
            if (r.ok() && !r.value.empty())
                valuesShown.push_back(cut(r.value, rich::kMaxShownChars));
        }
        Value c = Value::object();
        c["key"] = a.name;
        c["values"] = std::move(valuesShown);
        c["value"] = shown;
        c["readOnly"] = header.read_only || !rich::custom_name(a.name).ok() || !values(header.objects, a.name, false).ok();
        custom.push_back(std::move(c));
    }
    doc["custom"] = std::move(custom);
    doc["customWritable"] = !header.read_only;
    doc["customMultiple"] = true;

    const std::vector<Attribute> pictures = matching_sorted(header.objects, "WM/Picture");
    if (pictures.size() > kMaxPictures)
        return fails<Value>(kTooManyPictures);
    bool artworkWritable = !header.read_only;
    Value artwork = Value::array();
    std::vector<std::string> pictureWarnings;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        auto record = pictureRecord(pictures[i], i);
        if (!record.ok()) {
            pictureWarnings.push_back("WM/Picture: " + record.error + "; retained without editing");
            artworkWritable = false;
            continue;
        }
        if (record.value["readOnly"].get<bool>())
            artworkWritable = false;
        artwork.push_back(std::move(record.value));
    }
    doc["artwork"] = std::move(artwork);
    doc["artworkWritable"] = artworkWritable;
    doc["raw"] = std::move(raw);
    Value warnings = stringArray(header.warnings);
    for (auto& w : fieldWarnings)
        warnings.push_back(std::move(w));
    for (auto& w : pictureWarnings)
        warnings.push_back(std::move(w));
    doc["warnings"] = std::move(warnings);
    doc["sourceReadOnly"] = header.read_only;
    return success(std::move(doc));
}

void remove(std::vector<Object>& list, std::string_view name)
{
    for (auto& object : list) {
        if (auto* cd = std::get_if<ContentDescription>(&object.body)) {
            for (std::size_t i = 0; i < 5; ++i)
                if (same(kContentNames[i], name))
                    cd->strings[i].clear();
        } else if (auto* attrs = std::get_if<Attributes>(&object.body)) {
            std::erase_if(attrs->list, [&](const Attribute& a) { return same(a.name, name); });
        } else if (auto* ext = std::get_if<HeaderExtension>(&object.body)) {
            remove(ext->objects, name);
        }
    }
}

Attribute attribute(std::string_view name, std::uint16_t dataType, std::string value, AttributeSource source)
{
    Attribute a;
    a.name = std::string(name);
    a.data_type = dataType;
    a.source = source;
    const std::string n = encoded(name);
    if (source == AttributeSource::ExtendedContent) {
        bytes::put_le(a.raw, n.size(), 2);
        a.raw += n;
        bytes::put_le(a.raw, dataType, 2);
        bytes::put_le(a.raw, value.size(), 2);
    } else {
        bytes::put_le(a.raw, 0, 2);
        bytes::put_le(a.raw, 0, 2);
        bytes::put_le(a.raw, n.size(), 2);
        bytes::put_le(a.raw, dataType, 2);
        bytes::put_le(a.raw, value.size(), 4);
        a.raw += n;
    }
    a.raw += value;
    a.bytes = std::move(value);
    return a;
}

void add(Header& header, Attribute a)
{
    if (a.source == AttributeSource::ExtendedContent) {
        Object* ecd = firstTop(header, kExtendedContent);
        if (!ecd) {
            header.objects.push_back(Object{kExtendedContent, Attributes{AttributeSource::ExtendedContent, {}}});
            ecd = &header.objects.back();
        }
        std::get<Attributes>(ecd->body).list.push_back(std::move(a));
        return;
    }
    Object* ext = firstTop(header, kHeaderExtension);
    if (!ext) {
        header.objects.push_back(Object{kHeaderExtension, HeaderExtension{kExtensionReserved, kExtensionWord, {}}});
        ext = &header.objects.back();
    }
    auto& nested = std::get<HeaderExtension>(ext->body).objects;
    auto library = std::find_if(nested.begin(), nested.end(), [](const Object& o) { return o.guid == kMetadataLibrary; });
    if (library == nested.end()) {
        nested.push_back(Object{kMetadataLibrary, Attributes{AttributeSource::MetadataLibrary, {}}});
        library = nested.end() - 1;
    }
    std::get<Attributes>(library->body).list.push_back(std::move(a));
}

void set_text(Header& header, std::string_view name, const std::vector<std::string>& list)
{
    remove(header.objects, name);
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::string value = encoded(list[i]);
        if (i == 0) {
            const auto slot = std::find_if(kContentNames.begin(), kContentNames.end(),
                                           [&](std::string_view n) { return same(n, name); });
            if (slot != kContentNames.end()) {
                Object* cd = firstTop(header, kContentDescription);
                if (!cd) {
                    header.objects.push_back(Object{kContentDescription, ContentDescription{}});
                    cd = &header.objects.back();
                }
                std::get<ContentDescription>(cd->body).strings[static_cast<std::size_t>(slot - kContentNames.begin())] =
                    std::move(value);
                continue;
            }
        }
        const AttributeSource source = i == 0 && value.size() <= 0xFFFF ? AttributeSource::ExtendedContent
                                                                         : AttributeSource::MetadataLibrary;
        add(header, attribute(name, 0, std::move(value), source));
    }
}

std::size_t render_count(const std::vector<Object>& list)
{
    std::size_t n = 0;
    for (const auto& object : list) {
        ++n;
        if (const auto* attrs = std::get_if<Attributes>(&object.body))
            n += attrs->list.size();
        else if (const auto* ext = std::get_if<HeaderExtension>(&object.body))
            n += render_count(ext->objects);
    }
    return n;
}

Result<std::string> render_objects(const std::vector<Object>& list)
{
    std::string out;
    for (const auto& object : list) {
        auto one = renderObject(object);
        if (!one.ok())
            return one;
        if (!fits(out.size(), one.value.size()))
            return fails<std::string>(kHeaderTooLarge);
        out += one.value;
    }
    return success(std::move(out));
}

Result<std::string> render(const Header& header)
{
    if (render_count(header.objects) > kMaxEntries)
        return fails<std::string>(kCountBounds);
    auto body = render_objects(header.objects);
    if (!body.ok())
        return body;
    if (!fits(body.value.size(), kHeaderFixed))
        return fails<std::string>(kHeaderTooLarge);
    std::string out;
    putGuid(out, kHeader);
    bytes::put_le(out, body.value.size() + kHeaderFixed, 8);
    bytes::put_le(out, header.objects.size(), 4);
    bytes::put_le(out, header.reserved, 2);
    out += body.value;
    return success(std::move(out));
}

Result<Value> process(media::Stream& stream, const Value* edits)
{
    auto read = native(stream);
    if (!read.ok())
        return failure<Value>(read.error);
    if (!edits)
        return inspect(read.value.header);
    if (!edits->is_object())
        return fails<Value>("Edits must be an object");
    for (const auto& member : edits->items()) {
        const std::string& key = member.key();
        const bool field = std::any_of(kFields.begin(), kFields.end(), [&](const FieldRow& r) { return r.field == key; });
        if (!field && key != "__values" && key != "__custom" && key != "__artwork")
            return fails<Value>("Unknown ASF edit field");
    }
    auto valuesMap = rich::edit_map(*edits, "__values");
    if (!valuesMap.ok())
        return failure<Value>(valuesMap.error);
    auto customMap = rich::edit_map(*edits, "__custom");
    if (!customMap.ok())
        return failure<Value>(customMap.error);
    if (valuesMap.value)
        for (const auto& [key, unused] : valuesMap.value->items())
            if (!isMulti(key))
                return fails<Value>("Unknown ASF multiple-value field");
    auto before = inspect(read.value.header);
    if (!before.ok())
        return before;

    Header edited = read.value.header;
    for (const auto& row : kFields) {
        const std::string field(row.field);
        std::vector<std::string> wanted;
        if (valuesMap.value && valuesMap.value->contains(field)) {
            auto list = rich::value_list((*valuesMap.value)[field]);
            if (!list.ok())
                return failure<Value>(list.error);
            wanted = std::move(list.value);
        } else if (edits->contains(field)) {
            const Value& v = (*edits)[field];
            if (!v.is_string())
                return fails<Value>("Fields must be strings");
            const std::string s = v.get<std::string>();
            if (s.size() > kMaxFieldBytes || s.find('\0') != std::string::npos)
                return fails<Value>("Invalid ASF field");
            if (s == before.value["fields"][field].get<std::string>())
                continue;
            if (!s.empty())
                wanted.push_back(s);
        } else {
            continue;
        }
        auto current = values(edited.objects, row.name, row.numeric);
        if (!current.ok())
            return failure<Value>(current.error);
        if (current.value == wanted)
            continue;
        if (edited.read_only)
            return fails<Value>("Protected/unmodeled ASF is read only");
        set_text(edited, row.name, wanted);
    }

    if (customMap.value) {
        if (customMap.value->size() > rich::kMaxCustomEdits)
            return fails<Value>(rich::kTooManyCustomEdits);
        std::vector<std::u16string> names;
        for (const auto& [name, member] : customMap.value->items()) {
            if (auto s = rich::custom_name(name); !s.ok())
                return failure<Value>(s.error);
            std::u16string low = lowered(name);
            if (reserved(name) || std::find(names.begin(), names.end(), low) != names.end())
                return fails<Value>("Reserved/duplicate ASF custom name");
            names.push_back(std::move(low));
            auto list = rich::value_list(member);
            if (!list.ok())
                return failure<Value>(list.error);
            auto current = values(edited.objects, name, false);
            if (!current.ok())
                return failure<Value>(current.error);
            if (current.value == list.value)
                continue;
            if (edited.read_only)
                return fails<Value>("ASF is read only");
            set_text(edited, name, list.value);
        }
    }

    if (edits->contains("__artwork")) {
        const Value& art = (*edits)["__artwork"];
        if (!structured::equal(art, before.value["artwork"])) {
            if (!before.value["artworkWritable"].get<bool>())
                return fails<Value>("ASF native artwork is read only");
            if (!art.is_array())
                return fails<Value>(rich::kArtworkArray);
            if (art.size() > rich::kMaxPictures)
                return fails<Value>(rich::kTooManyPictures);
            std::vector<Attribute> made;
            for (const auto& item : art) {
                auto picture = rich::validate_picture(item);
                if (!picture.ok())
                    return failure<Value>(picture.error);
                made.push_back(attribute("WM/Picture", 1, pictureValue(picture.value), AttributeSource::MetadataLibrary));
            }
            remove(edited.objects, "WM/Picture");
            for (auto& a : made)
                add(edited, std::move(a));
        }
    }

    auto rendered = render(edited);
    if (!rendered.ok())
        return failure<Value>(rendered.error);
    if (edited == read.value.header)
        return before;

    auto length = stream.length();
    if (!length.ok())
        return failure<Value>(length.error);
    const std::uint64_t oldSize = read.value.bytes.size();
    const std::uint64_t newLength = rendered.value.size() + (length.value - oldSize);
    if (newLength > kMaxEditedFile)
        return fails<Value>("Edited ASF exceeds 4 GiB");
    auto& props = std::get<Raw>(firstTop(edited, kFileProperties)->body).data;
    for (int i = 0; i < 8; ++i)
        props[16 + static_cast<std::size_t>(i)] = static_cast<char>((newLength >> (8 * i)) & 0xFF);
    rendered = render(edited);
    if (!rendered.ok())
        return failure<Value>(rendered.error);
    if (auto s = stream_replace::replace(stream, 0, oldSize, rendered.value); !s.ok())
        return failure<Value>(s.error);
    auto back = native(stream);
    if (!back.ok())
        return failure<Value>(back.error);
    if (back.value.bytes != rendered.value)
        return fails<Value>("Complete ASF header readback mismatch; do not publish staging");
    auto again = native(stream);
    if (!again.ok())
        return failure<Value>(again.error);
    return inspect(again.value.header);
}

} // namespace fenk_tagloom::asf
