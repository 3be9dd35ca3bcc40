#include "tags.h"

#include "bytes.h"

#include <algorithm>

namespace fenk_tagloom::tags {
namespace {

struct KindRow {
    std::string_view name;
    std::string_view vorbis;
};

constexpr std::array<KindRow, 80> kKinds = {{
    {"AlbumTitle", "ALBUM"},
    {"SetSubtitle", "DISCSUBTITLE"},
    {"ContentGroup", "GROUPING"},
    {"TrackTitle", "TITLE"},
    {"TrackSubtitle", "SUBTITLE"},
    {"AlbumTitleSortOrder", "ALBUMSORT"},
    {"AlbumArtistSortOrder", "ALBUMARTISTSORT"},
    {"TrackTitleSortOrder", "TITLESORT"},
    {"TrackArtistSortOrder", "ARTISTSORT"},
    {"AlbumArtist", "ALBUMARTIST"},
    {"AlbumArtists", "ALBUMARTISTS"},
    {"TrackArtist", "ARTIST"},
    {"TrackArtists", "ARTISTS"},
    {"Arranger", "ARRANGER"},
    {"Writer", "AUTHOR"},
    {"Composer", "COMPOSER"},
    {"Conductor", "CONDUCTOR"},
    {"Director", "DIRECTOR"},
    {"Engineer", "ENGINEER"},
    {"Lyricist", "LYRICIST"},
    {"MixDj", "DJMIXER"},
    {"MixEngineer", "MIXER"},
    {"Performer", "PERFORMER"},
    {"Producer", "PRODUCER"},
    {"Publisher", "PUBLISHER"},
    {"Label", "LABEL"},
    {"Remixer", "REMIXER"},
    {"DiscNumber", "DISCNUMBER"},
    {"DiscTotal", "DISCTOTAL"},
    {"TrackNumber", "TRACKNUMBER"},
    {"TrackTotal", "TRACKTOTAL"},
    {"Popularimeter", "RATING"},
    {"RecordingDate", "DATE"},
    {"Year", "YEAR"},
    {"ReleaseDate", "RELEASEDATE"},
    {"OriginalReleaseDate", "ORIGINALDATE"},
    {"Isrc", "ISRC"},
    {"Barcode", "BARCODE"},
    {"AcoustId", "ACOUSTID_ID"},
    {"AcoustIdFingerprint", "ACOUSTID_FINGERPRINT"},
    {"CatalogNumber", "CATALOGNUMBER"},
    {"Work", "WORK"},
    {"Movement", "MOVEMENTNAME"},
    {"MovementNumber", "MOVEMENT"},
    {"MovementTotal", "MOVEMENTTOTAL"},
    {"ReleaseCountry", "RELEASECOUNTRY"},
    {"MusicBrainzRecordingId", "MUSICBRAINZ_TRACKID"},
    {"MusicBrainzTrackId", "MUSICBRAINZ_RELEASETRACKID"},
    {"MusicBrainzReleaseId", "MUSICBRAINZ_ALBUMID"},
    {"MusicBrainzReleaseGroupId", "MUSICBRAINZ_RELEASEGROUPID"},
    {"MusicBrainzArtistId", "MUSICBRAINZ_ARTISTID"},
    {"MusicBrainzReleaseArtistId", "MUSICBRAINZ_ALBUMARTISTID"},
    {"MusicBrainzWorkId", "MUSICBRAINZ_WORKID"},
    {"ReleaseType", "RELEASETYPE"},
    {"FlagCompilation", "COMPILATION"},
    {"OriginalMediaType", "MEDIA"},
    {"EncodedBy", "ENCODEDBY"},
    {"EncoderSoftware", "ENCODER"},
    {"EncoderSettings", "ENCODING"},
    {"ReplayGainAlbumGain", "REPLAYGAIN_ALBUM_GAIN"},
    {"ReplayGainAlbumPeak", "REPLAYGAIN_ALBUM_PEAK"},
    {"ReplayGainTrackGain", "REPLAYGAIN_TRACK_GAIN"},
    {"ReplayGainTrackPeak", "REPLAYGAIN_TRACK_PEAK"},
    {"R128TrackGain", "R128_TRACK_GAIN"},
    {"R128AlbumGain", "R128_ALBUM_GAIN"},
    {"Genre", "GENRE"},
    {"InitialKey", "INITIALKEY"},
    {"Color", "COLOR"},
    {"Mood", "MOOD"},
    {"Bpm", "BPM"},
    {"CopyrightMessage", "COPYRIGHT"},
    {"License", "LICENSE"},
    {"Comment", "COMMENT"},
    {"Description", "DESCRIPTION"},
    {"Language", "LANGUAGE"},
    {"Script", "SCRIPT"},
    {"Lyrics", "LYRICS"},
    {"UnsyncedLyrics", "UNSYNCEDLYRICS"},
    {"IntegerBpm", ""},
    {"Unknown", ""},
}};
static_assert(static_cast<std::size_t>(ItemKind::Unknown) + 1 == kKinds.size());
static_assert(static_cast<std::size_t>(ItemKind::IntegerBpm) == kVorbisNamedKinds);

// Names read as a kind but never written.
constexpr std::array<std::pair<std::string_view, ItemKind>, 12> kAliases = {{
    {"ALBUM ARTIST", ItemKind::AlbumArtist},
    {"ALBUM ARTISTS", ItemKind::AlbumArtists},
    {"WRITER", ItemKind::Writer},
    {"ORGANIZATION", ItemKind::Label},
    {"MIXARTIST", ItemKind::Remixer},
    {"TOTALDISCS", ItemKind::DiscTotal},
    {"TOTALTRACKS", ItemKind::TrackTotal},
    {"ORIGINALYEAR", ItemKind::OriginalReleaseDate},
    {"ENCODED-BY", ItemKind::EncodedBy},
    {"ENCODED_BY", ItemKind::EncodedBy},
    {"ENCODERSETTINGS", ItemKind::EncoderSettings},
    {"KEY", ItemKind::InitialKey},
}};

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::optional<PictureInfo> pngInfo(std::string_view image)
{
    // Signature, IHDR length and type, then width, height, depth, colour type.
    if (image.size() < 29 || image.substr(0, 8) != "\x89PNG\r\n\x1a\n" || image.substr(12, 4) != "IHDR")
        return std::nullopt;
    PictureInfo info;
    info.width = bytes::be32(image, 16);
    info.height = bytes::be32(image, 20);
    const std::uint32_t bitDepth = bytes::u8(image, 24);
    const std::uint32_t colourType = bytes::u8(image, 25);
    std::uint32_t channels = 1;
    if (colourType == 2)
        channels = 3;
    else if (colourType == 4)
        channels = 2;
    else if (colourType == 6)
        channels = 4;
    info.depth = bitDepth * channels;
    if (colourType == 3) {
        // The palette size comes from the PLTE chunk, which must precede the data.
        std::size_t pos = 33;
        while (pos <= image.size() && image.size() - pos >= 12) {
            const std::uint32_t length = bytes::be32(image, pos);
            const std::string_view type = image.substr(pos + 4, 4);
            if (type == "PLTE") {
                info.colors = length / 3;
                break;
            }
            if (type == "IDAT" || image.size() - pos - 12 < length)
                break;
            pos += 12 + length;
        }
    }
    return info;
}

std::optional<PictureInfo> jpegInfo(std::string_view image)
{
    if (image.size() < 4 || bytes::u8(image, 0) != 0xFF || bytes::u8(image, 1) != 0xD8)
        return std::nullopt;
    std::size_t pos = 2;
    while (image.size() - pos >= 4) {
        if (bytes::u8(image, pos) != 0xFF)
            return std::nullopt;
        const std::uint8_t marker = bytes::u8(image, pos + 1);
        if (marker == 0xFF) {
            ++pos;
            continue;
        }
        const std::uint32_t length = bytes::be16(image, pos + 2);
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (image.size() - pos < 10)
                return std::nullopt;
            PictureInfo info;
            info.height = bytes::be16(image, pos + 5);
            info.width = bytes::be16(image, pos + 7);
            info.depth = bytes::u8(image, pos + 4) * bytes::u8(image, pos + 9);
            return info;
        }
        if (length < 2 || image.size() - pos - 2 < length)
            return std::nullopt;
        pos += 2 + length;
    }
    return std::nullopt;
}

} // namespace

std::string_view file_kind_name(FileKind kind)
{
    switch (kind) {
    case FileKind::Aac: return "Aac";
    case FileKind::Aiff: return "Aiff";
    case FileKind::Ape: return "Ape";
    case FileKind::Flac: return "Flac";
    case FileKind::Mpeg: return "Mpeg";
    case FileKind::Mp4: return "Mp4";
    case FileKind::Mpc: return "Mpc";
    case FileKind::Opus: return "Opus";
    case FileKind::Vorbis: return "Vorbis";
    case FileKind::Speex: return "Speex";
    case FileKind::Wav: return "Wav";
    case FileKind::WavPack: return "WavPack";
    case FileKind::Tak: return "Tak";
    }
    return "";
}

std::string_view tag_kind_name(TagKind kind)
{
    switch (kind) {
    case TagKind::Id3v2: return "Id3v2";
    case TagKind::VorbisComments: return "VorbisComments";
    case TagKind::RiffInfo: return "RiffInfo";
    case TagKind::AiffText: return "AiffText";
    case TagKind::Ape: return "Ape";
    case TagKind::Id3v1: return "Id3v1";
    case TagKind::Mp4Ilst: return "Mp4Ilst";
    }
    return "";
}

TagKind primary_tag_kind(FileKind kind)
{
    switch (kind) {
    case FileKind::Flac:
    case FileKind::Opus:
    case FileKind::Vorbis:
    case FileKind::Speex:
        return TagKind::VorbisComments;
    case FileKind::Ape:
    case FileKind::Mpc:
    case FileKind::WavPack:
    case FileKind::Tak:
        return TagKind::Ape;
    default:
        return TagKind::Id3v2;
    }
}

std::string_view kind_name(ItemKind kind)
{
    return kKinds[static_cast<std::size_t>(kind)].name;
}

std::string_view vorbis_name(ItemKind kind)
{
    return kKinds[static_cast<std::size_t>(kind)].vorbis;
}

bool equal_ascii_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i]))
            return false;
    return true;
}

std::string ascii_upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = upper(c);
    return out;
}

ItemKind vorbis_kind(std::string_view name)
{
    for (std::size_t i = 0; i < kVorbisNamedKinds; ++i)
        if (equal_ascii_case(name, kKinds[i].vorbis))
            return static_cast<ItemKind>(i);
    for (const auto& [alias, kind] : kAliases)
        if (equal_ascii_case(name, alias))
            return kind;
    return ItemKind::Unknown;
}

void Tag::remove(ItemKind kind)
{
    std::erase_if(items, [kind](const Item& item) { return item.kind == kind; });
}

bool Tag::insert_text(ItemKind kind, std::string value)
{
    std::string key;
    if (this->kind == TagKind::VorbisComments) {
        key = std::string(vorbis_name(kind));
        if (key.empty())
            return false;
    } else if (this->kind == TagKind::Id3v2) {
        if (kind == ItemKind::Unknown || kind == ItemKind::Bpm)
            return false;
        key = std::string(kind_name(kind));
    } else {
        return false;
    }
    items.push_back(Item{kind, std::move(key), std::move(value), {}});
    return true;
}

const std::string* Tag::first_text(ItemKind kind) const
{
    for (const auto& item : items)
        if (item.kind == kind && item.text)
            return &*item.text;
    return nullptr;
}

std::vector<std::string> Tag::texts(ItemKind kind) const
{
    std::vector<std::string> out;
    for (const auto& item : items)
        if (item.kind == kind && item.text)
            out.push_back(*item.text);
    return out;
}

Tag* File::tag(TagKind kind)
{
    for (auto& t : tags)
        if (t.kind == kind)
            return &t;
    return nullptr;
}

const Tag* File::tag(TagKind kind) const
{
    for (const auto& t : tags)
        if (t.kind == kind)
            return &t;
    return nullptr;
}

bool NativeVorbis::operator==(const NativeVorbis& other) const
{
    if (vendor != other.vendor || items != other.items || pictures.size() != other.pictures.size())
        return false;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const auto& [a, ai] = pictures[i];
        const auto& [b, bi] = other.pictures[i];
        if (!(a == b) || ai.width != bi.width || ai.height != bi.height || ai.depth != bi.depth ||
            ai.colors != bi.colors)
            return false;
    }
    return true;
}

std::string picture_mime(std::string_view mime)
{
    if (mime == "image/jpg")
        return "image/jpeg";
    return std::string(mime);
}

std::optional<PictureInfo> derive_info(std::string_view image)
{
    if (auto png = pngInfo(image))
        return png;
    if (auto jpeg = jpegInfo(image))
        return jpeg;
    if (image.size() >= 10 && (image.substr(0, 6) == "GIF87a" || image.substr(0, 6) == "GIF89a")) {
        PictureInfo info;
        info.width = bytes::le16(image, 6);
        info.height = bytes::le16(image, 8);
        if (image.size() >= 11) {
            const std::uint32_t flags = bytes::u8(image, 10);
            info.depth = (flags & 0x07) + 1;
            info.colors = (flags & 0x80) ? (1u << info.depth) : 0;
        }
        return info;
    }
    if (image.size() >= 30 && image.substr(0, 2) == "BM") {
        PictureInfo info;
        info.width = bytes::le32(image, 18);
        info.height = bytes::le32(image, 22);
        info.depth = bytes::le16(image, 28);
        return info;
    }
    return std::nullopt;
}

Tag vorbis_tag(const NativeVorbis& native)
{
    Tag tag;
    tag.kind = TagKind::VorbisComments;
    for (const auto& [name, value] : native.items)
        tag.items.push_back(Item{vorbis_kind(name), name, value, {}});
    for (const auto& [picture, info] : native.pictures)
        tag.pictures.push_back(picture);
    return tag;
}

} // namespace fenk_tagloom::tags
