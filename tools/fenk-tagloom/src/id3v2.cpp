#include "id3v2.h"

#include "bytes.h"
#include "id3.h"
#include "legacy.h"
#include "stream_replace.h"
#include "utf8.h"

#include <array>
#include <set>

namespace fenk_tagloom::id3v2 {
namespace {

using tags::ItemKind;

struct FrameRow {
    std::string_view v4;
    ItemKind kind;
};

// Text frames of the item kinds; TYER is read as the recording date, which
// v2.4 writes as TDRC, and TORY as the original release date. v2.2 frames are
// looked up by the v2.3 identifiers the irregular reader maps them to.
constexpr FrameRow kFrames[] = {
    {"TALB", ItemKind::AlbumTitle},
    {"TSST", ItemKind::SetSubtitle},
    {"TIT1", ItemKind::ContentGroup},
    {"TIT2", ItemKind::TrackTitle},
    {"TIT3", ItemKind::TrackSubtitle},
    {"TSOA", ItemKind::AlbumTitleSortOrder},
    {"TSO2", ItemKind::AlbumArtistSortOrder},
    {"TSOT", ItemKind::TrackTitleSortOrder},
    {"TSOP", ItemKind::TrackArtistSortOrder},
    {"TPE2", ItemKind::AlbumArtist},
    {"TPE1", ItemKind::TrackArtist},
    {"TCOM", ItemKind::Composer},
    {"TPE3", ItemKind::Conductor},
    {"TEXT", ItemKind::Lyricist},
    {"TPE4", ItemKind::Remixer},
    {"TPUB", ItemKind::Publisher},
    {"TPOS", ItemKind::DiscNumber},
    {"TRCK", ItemKind::TrackNumber},
    {"TDRC", ItemKind::RecordingDate},
    {"TYER", ItemKind::RecordingDate},
    {"TDRL", ItemKind::ReleaseDate},
    {"TDOR", ItemKind::OriginalReleaseDate},
    {"TORY", ItemKind::OriginalReleaseDate},
    {"TSRC", ItemKind::Isrc},
    {"TCMP", ItemKind::FlagCompilation},
    {"TMED", ItemKind::OriginalMediaType},
    {"TENC", ItemKind::EncodedBy},
    {"TSSE", ItemKind::EncoderSettings},
    {"TCON", ItemKind::Genre},
    {"TKEY", ItemKind::InitialKey},
    {"TMOO", ItemKind::Mood},
    {"TBPM", ItemKind::IntegerBpm},
    {"TCOP", ItemKind::CopyrightMessage},
    {"TLAN", ItemKind::Language},
};

// Kinds stored in TXXX frames under a fixed description.
constexpr std::array<std::pair<std::string_view, ItemKind>, 2> kUserTexts = {{
    {"CATALOGNUMBER", ItemKind::CatalogNumber},
    {"BARCODE", ItemKind::Barcode},
}};

constexpr std::array<std::string_view, 80> kGenres = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
    "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
    "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop", "Vocal",
    "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip",
    "Gospel", "Noise", "AlternRock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop",
    "Instrumental Rock", "Ethnic", "Gothic", "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk",
    "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk",
    "Jungle", "Native American", "Cabaret", "New Wave", "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi",
    "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock",
};

std::optional<std::uint32_t> syncsafe(std::string_view b, std::size_t at)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint32_t c = bytes::u8(b, at + i);
        if (c & 0x80)
            return std::nullopt;
        v = (v << 7) | c;
    }
    return v;
}

void putSyncsafe(std::string& out, std::uint32_t v)
{
    for (int shift = 21; shift >= 0; shift -= 7)
        out.push_back(static_cast<char>((v >> shift) & 0x7F));
}

// Splits encoded text at its terminators; a trailing empty piece is dropped.
std::vector<std::string> decodeValues(std::string_view body, std::uint8_t encoding)
{
    std::vector<std::string> out;
    const bool wide = encoding == 1 || encoding == 2;
    const std::size_t unit = wide ? 2 : 1;
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i + unit <= body.size(); i += unit) {
        const bool zero = wide ? (body[i] == '\0' && body[i + 1] == '\0') : body[i] == '\0';
        if (zero) {
            pieces.push_back(body.substr(start, i - start));
            start = i + unit;
        }
    }
    if (start < body.size())
        pieces.push_back(body.substr(start));
    std::uint8_t pieceEncoding = encoding;
    std::string bom;
    for (auto piece : pieces) {
        std::string withBom;
        if (encoding == 1 && !bom.empty() && piece.size() >= 2 &&
            !((bytes::u8(piece, 0) == 0xFF && bytes::u8(piece, 1) == 0xFE) ||
              (bytes::u8(piece, 0) == 0xFE && bytes::u8(piece, 1) == 0xFF))) {
            withBom = bom + std::string(piece);
            piece = withBom;
        }
        if (encoding == 1 && bom.empty() && piece.size() >= 2)
            bom = std::string(piece.substr(0, 2));
        auto decoded = decoded_text(piece, pieceEncoding);
        if (!decoded.ok())
            return {};
        out.push_back(std::move(decoded.value));
    }
    while (!out.empty() && out.back().empty())
        out.pop_back();
    return out;
}

// The text before the first terminator and the rest.
std::pair<std::string_view, std::string_view> splitTerminated(std::string_view body, std::uint8_t encoding)
{
    const bool wide = encoding == 1 || encoding == 2;
    if (!wide) {
        const auto z = body.find('\0');
        if (z == std::string_view::npos)
            return {body, {}};
        return {body.substr(0, z), body.substr(z + 1)};
    }
    for (std::size_t i = 0; i + 2 <= body.size(); i += 2)
        if (body[i] == '\0' && body[i + 1] == '\0')
            return {body.substr(0, i), body.substr(i + 2)};
    return {body, {}};
}

std::string genreName(const std::string& value)
{
    std::string_view v = value;
    if (v.size() >= 3 && v.front() == '(' && v.back() == ')')
        v = v.substr(1, v.size() - 2);
    if (v.empty() || v.size() > 3)
        return value;
    unsigned n = 0;
    for (const char c : v) {
        if (c < '0' || c > '9')
            return value;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    return n < kGenres.size() ? std::string(kGenres[n]) : value;
}

const FrameRow* rowOf(std::string_view id)
{
    for (const auto& row : kFrames)
        if (row.v4 == id && !id.empty())
            return &row;
    return nullptr;
}

std::string_view frameOf(ItemKind kind)
{
    if (kind == ItemKind::TrackTotal)
        return "TRCK";
    if (kind == ItemKind::DiscTotal)
        return "TPOS";
    for (const auto& row : kFrames)
        if (row.kind == kind && row.v4 != "TYER")
            return row.v4;
    return {};
}

// Genre numbers are read as names only from the older versions, which
// stored them so; a v2.4 genre is kept as written.
void addText(tags::Tag& tag, const FrameRow& row, std::string_view id, std::vector<std::string> values, int version)
{
    for (auto& value : values) {
        if (row.kind == ItemKind::Genre && version < 4)
            value = genreName(value);
        if (row.kind == ItemKind::TrackNumber || row.kind == ItemKind::DiscNumber) {
            const auto slash = value.find('/');
            if (slash != std::string::npos) {
                const ItemKind total = row.kind == ItemKind::TrackNumber ? ItemKind::TrackTotal : ItemKind::DiscTotal;
                std::string number = value.substr(0, slash);
                std::string rest = value.substr(slash + 1);
                tag.items.push_back(tags::Item{row.kind, std::string(id), std::move(number), {}});
                if (!rest.empty())
                    tag.items.push_back(tags::Item{total, std::string(id), std::move(rest), {}});
                continue;
            }
        }
        tag.items.push_back(tags::Item{row.kind, std::string(id), std::move(value), {}});
    }
}

struct Parsed {
    std::string id;
    std::string body;  // payload after flags were undone
    bool opaque = false;  // compressed or encrypted: not interpreted
    std::string raw;  // a v2.4 frame to keep, empty when it cannot be kept
};

void interpret(tags::Tag& tag, const Parsed& frame, int version)
{
    const std::string_view body = frame.body;
    const auto unknown = [&](std::optional<std::string> text) {
        tag.items.push_back(tags::Item{ItemKind::Unknown, frame.id, std::move(text), frame.raw});
    };
    if (frame.opaque || body.empty()) {
        unknown(std::nullopt);
        return;
    }
    const auto encoding = static_cast<std::uint8_t>(body[0]);
    const bool textEncoding = encoding <= 3;
    const std::string_view id = frame.id;
    if (id == "APIC" && textEncoding) {
        tags::Picture picture;
        std::string_view rest = body.substr(1);
        if (version == 2) {
            if (rest.size() < 4)
                return unknown(std::nullopt);
            const std::string format = tags::ascii_upper(rest.substr(0, 3));
            picture.mime = format == "PNG" ? "image/png" : format == "JPG" ? "image/jpeg" : "";
            rest.remove_prefix(3);
        } else {
            auto [mime, after] = splitTerminated(rest, 0);
            picture.mime = tags::picture_mime(mime);
            rest = after;
            if (rest.empty())
                return unknown(std::nullopt);
        }
        picture.type = bytes::u8(rest, 0);
        auto [description, data] = splitTerminated(rest.substr(1), encoding);
        auto text = decoded_text(description, encoding);
        if (text.ok() && !text.value.empty())
            picture.description = text.value;
        picture.data = std::string(data);
        tag.pictures.push_back(std::move(picture));
        return;
    }
    if (id == "TXXX" && textEncoding) {
        auto values = decodeValues(body.substr(1), encoding);
        if (values.empty())
            return unknown(std::nullopt);
        const std::string description = values.front();
        values.erase(values.begin());
        for (const auto& [name, kind] : kUserTexts) {
            if (description == name) {
                for (auto& v : values)
                    tag.items.push_back(tags::Item{kind, "TXXX:" + description, std::move(v), {}});
                return;
            }
        }
        std::string joined;
        for (std::size_t i = 0; i < values.size(); ++i)
            joined += (i ? std::string(1, '\0') : std::string()) + values[i];
        tag.items.push_back(tags::Item{ItemKind::Unknown, "TXXX:" + description, std::move(joined), frame.raw});
        return;
    }
    if ((id == "COMM" || id == "USLT") && textEncoding) {
        if (body.size() < 4)
            return unknown(std::nullopt);
        auto [description, text] = splitTerminated(body.substr(4), encoding);
        auto d = decoded_text(description, encoding);
        auto t = decoded_text(text, encoding);
        const bool comment = id == "COMM";
        if (d.ok() && t.ok() && d.value.empty()) {
            while (!t.value.empty() && t.value.back() == '\0')
                t.value.pop_back();
            tag.items.push_back(tags::Item{comment ? ItemKind::Comment : ItemKind::Lyrics, frame.id,
                                           std::move(t.value), {}});
            return;
        }
        return unknown(t.ok() ? std::optional<std::string>(t.value) : std::nullopt);
    }
    if (const FrameRow* row = rowOf(id); row && textEncoding) {
        auto values = decodeValues(body.substr(1), encoding);
        if (values.empty())
            return;
        addText(tag, *row, frame.id, std::move(values), version);
        return;
    }
    if (!id.empty() && id[0] == 'T' && textEncoding) {
        auto values = decodeValues(body.substr(1), encoding);
        std::string joined;
        for (std::size_t i = 0; i < values.size(); ++i)
            joined += (i ? std::string(1, '\0') : std::string()) + values[i];
        return unknown(std::move(joined));
    }
    unknown(std::nullopt);
}

bool validId(std::string_view id)
{
    for (const char c : id)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

void appendFrame(std::string& out, std::string_view id, std::string_view payload)
{
    out += id;
    putSyncsafe(out, static_cast<std::uint32_t>(payload.size()));
    out += std::string(2, '\0');
    out += payload;
}

std::string utf8Payload(const std::vector<std::string>& values)
{
    std::string payload(1, '\x03');
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            payload.push_back('\0');
        payload += values[i];
    }
    return payload;
}

} // namespace

std::optional<std::uint64_t> tag_length(std::string_view header)
{
    if (header.size() < 10 || header.substr(0, 3) != "ID3")
        return std::nullopt;
    const std::uint32_t major = bytes::u8(header, 3);
    if (major < 2 || major > 4 || bytes::u8(header, 4) == 0xFF)
        return std::nullopt;
    const auto size = syncsafe(header, 6);
    if (!size)
        return std::nullopt;
    const bool footer = major == 4 && (bytes::u8(header, 5) & 0x10);
    return 10 + std::uint64_t{*size} + (footer ? 10 : 0);
}

Result<std::uint64_t> tag_length_at(media::Stream& stream, std::uint64_t offset)
{
    auto length = stream.length();
    if (!length.ok())
        return length;
    if (length.value < offset || length.value - offset < 10)
        return success<std::uint64_t>(0);
    if (auto s = stream.seek_to(offset); !s.ok())
        return s;
    auto header = stream.read_string(10);
    if (!header.ok())
        return failure<std::uint64_t>(header.error);
    const auto size = tag_length(header.value);
    if (!size)
        return success<std::uint64_t>(0);
    // A tag that claims more than the stream holds is read as far as it goes.
    return success(std::min(*size, length.value - offset));
}

std::optional<tags::Tag> read_tag(std::string_view whole)
{
    const auto length = tag_length(whole);
    if (!length || *length > kMaxTagBytes + 20 || whole.size() < 10)
        return std::nullopt;
    const int version = static_cast<int>(bytes::u8(whole, 3));
    const std::uint32_t flags = bytes::u8(whole, 5);
    std::string_view body = whole.substr(10, std::min<std::uint64_t>(*length, whole.size()) - 10);
    if (version == 4 && (flags & 0x10) && body.size() >= 10)
        body.remove_suffix(10);
    std::string unsynced;
    const bool tagUnsync = flags & 0x80;
    if (tagUnsync && version < 4) {
        // A body that does not decode is damaged from its first frame on.
        auto decoded = legacy::unsync(body);
        unsynced = decoded.ok() ? std::move(decoded.value) : std::string();
        body = unsynced;
    }
    std::size_t pos = 0;
    // Some writers set the extended-header flag without writing one; a frame
    // identifier where its size should be tells them apart.
    if ((flags & 0x40) && version >= 3 && !(body.size() >= 4 && validId(body.substr(0, 4)))) {
        if (body.size() < 4)
            return std::nullopt;
        std::uint64_t extended = 0;
        if (version == 3) {
            extended = 4 + std::uint64_t{bytes::be32(body, 0)};
        } else {
            const auto s = syncsafe(body, 0);
            if (!s)
                return std::nullopt;
            extended = *s;
        }
        if (extended > body.size())
            return std::nullopt;
        pos = static_cast<std::size_t>(extended);
    }
    tags::Tag tag;
    tag.kind = tags::TagKind::Id3v2;
    const std::size_t headerBytes = version == 2 ? 6 : 10;
    while (body.size() - pos >= headerBytes && body[pos] != '\0') {
        Parsed frame;
        frame.id = std::string(body.substr(pos, version == 2 ? 3 : 4));
        if (!validId(frame.id))
            break;
        if (version == 2) {
            const auto mapped =
                legacy::mapped22(reinterpret_cast<const unsigned char*>(frame.id.data()), frame.id.size());
            frame.id = mapped ? *mapped : "Z" + frame.id;
        }
        std::uint64_t size = 0;
        std::uint32_t frameFlags = 0;
        if (version == 2) {
            size = bytes::be24(body, pos + 3);
        } else if (version == 3) {
            size = bytes::be32(body, pos + 4);
            frameFlags = bytes::be16(body, pos + 8);
        } else {
            const auto s = syncsafe(body, pos + 4);
            // Some writers store v2.4 sizes as plain integers.
            size = s ? *s : bytes::be32(body, pos + 4);
            frameFlags = bytes::be16(body, pos + 8);
        }
        if (size > body.size() - pos - headerBytes)
            break;
        std::string_view payload = body.substr(pos + headerBytes, static_cast<std::size_t>(size));
        const std::string_view whole = body.substr(pos, headerBytes + static_cast<std::size_t>(size));
        pos += headerBytes + static_cast<std::size_t>(size);
        if (version == 3) {
            frame.opaque = frameFlags & 0x00C0;
            if (frameFlags & 0x0020) {
                if (payload.empty())
                    continue;
                payload.remove_prefix(1);
            }
            if (frameFlags == 0) {
                frame.raw = frame.id;
                putSyncsafe(frame.raw, static_cast<std::uint32_t>(payload.size()));
                frame.raw += std::string(2, '\0');
                frame.raw += payload;
            }
            frame.body = std::string(payload);
        } else if (version == 4) {
            frame.opaque = frameFlags & 0x000C;
            if (!tagUnsync)
                frame.raw = std::string(whole);
            if (frameFlags & 0x0040) {
                if (payload.empty())
                    continue;
                payload.remove_prefix(1);
            }
            if (frameFlags & 0x0001) {
                if (payload.size() < 4)
                    continue;
                payload.remove_prefix(4);
            }
            if (tagUnsync || (frameFlags & 0x0002)) {
                auto decoded = legacy::unsync(payload);
                if (!decoded.ok())
                    break;
                frame.body = std::move(decoded.value);
            } else {
                frame.body = std::string(payload);
            }
        } else {
            frame.body = std::string(payload);
        }
        interpret(tag, frame, version);
    }
    return tag;
}

std::optional<std::string> write_tag(const tags::Tag& tag, std::size_t padding)
{
    std::string frames;
    std::set<std::string> written;
    for (const auto& item : tag.items) {
        if (item.kind == ItemKind::Unknown) {
            if (!item.raw.empty()) {
                frames += item.raw;
            } else if (item.text && item.key.size() == 4 && item.key[0] == 'T' && item.key != "TXXX") {
                appendFrame(frames, item.key, utf8Payload({*item.text}));
            }
            continue;
        }
        if (!item.text)
            continue;
        bool userText = false;
        for (const auto& [name, kind] : kUserTexts) {
            if (kind == item.kind) {
                userText = true;
                if (written.insert(std::string(name)).second) {
                    std::vector<std::string> values{std::string(name)};
                    for (auto& v : tag.texts(kind))
                        values.push_back(std::move(v));
                    appendFrame(frames, "TXXX", utf8Payload(values));
                }
            }
        }
        if (userText)
            continue;
        if (item.kind == ItemKind::Comment || item.kind == ItemKind::Lyrics) {
            const std::string_view id = item.kind == ItemKind::Comment ? "COMM" : "USLT";
            std::string payload = "\x03XXX";
            payload.push_back('\0');
            payload += *item.text;
            appendFrame(frames, id, payload);
            continue;
        }
        const std::string_view id = frameOf(item.kind);
        if (id.empty() || !written.insert(std::string(id)).second)
            continue;
        std::vector<std::string> values;
        if (id == "TRCK" || id == "TPOS") {
            const bool track = id == "TRCK";
            const auto* number = tag.first_text(track ? ItemKind::TrackNumber : ItemKind::DiscNumber);
            const auto* total = tag.first_text(track ? ItemKind::TrackTotal : ItemKind::DiscTotal);
            std::string value = number ? *number : std::string();
            if (total)
                value += "/" + *total;
            values.push_back(std::move(value));
        } else {
            values = tag.texts(item.kind);
        }
        appendFrame(frames, id, utf8Payload(values));
    }
    for (const auto& picture : tag.pictures) {
        std::string payload(1, '\x03');
        payload += picture.mime;
        payload.push_back('\0');
        payload.push_back(static_cast<char>(picture.type > 255 ? 0 : picture.type));
        payload += picture.description.value_or("");
        payload.push_back('\0');
        payload += picture.data;
        appendFrame(frames, "APIC", payload);
    }
    if (frames.size() + padding > kMaxTagBytes)
        return std::nullopt;
    std::string out = "ID3\x04";
    out.push_back('\0');
    out.push_back('\0');
    putSyncsafe(out, static_cast<std::uint32_t>(frames.size() + padding));
    out += frames;
    out.append(padding, '\0');
    return out;
}

std::vector<std::pair<std::string, std::vector<std::string>>> user_texts(const tags::Tag& tag)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (const auto& item : tag.items) {
        if (item.kind != ItemKind::Unknown || !item.text || item.key.rfind("TXXX:", 0) != 0)
            continue;
        std::vector<std::string> values;
        std::size_t start = 0;
        const std::string& text = *item.text;
        while (true) {
            const auto z = text.find('\0', start);
            values.push_back(text.substr(start, z == std::string::npos ? std::string::npos : z - start));
            if (z == std::string::npos)
                break;
            start = z + 1;
        }
        out.emplace_back(item.key.substr(5), std::move(values));
    }
    return out;
}

Status write_leading(media::Stream& stream, const tags::Tag& tag, std::string_view failureText)
{
    auto old = tag_length_at(stream, 0);
    if (!old.ok())
        return refused(old.error);
    auto bare = write_tag(tag, 0);
    if (!bare)
        return refused(std::string(failureText));
    // Reuse the old span when the new tag fits, so the audio does not move.
    constexpr std::size_t kFreshPadding = 1'024;
    std::size_t padding = kFreshPadding;
    if (bare->size() <= old.value)
        padding = static_cast<std::size_t>(old.value - bare->size());
    auto written = write_tag(tag, padding);
    if (!written)
        return refused(std::string(failureText));
    return stream_replace::replace(stream, 0, old.value, *written);
}

} // namespace fenk_tagloom::id3v2
