#pragma once

// The records every container module of the metadata layer shares: the
// container kinds, the tag kinds, the item kinds with their Vorbis comment
// names, a tag as an ordered item list with its pictures, and the native
// Vorbis comment list. General tag libraries rebuild these lists in an order
// and spelling of their own; here every item keeps its stored key, order and
// duplicates, and only what an edit changes is rebuilt. Any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fenk_tagloom::tags {

// Tak is never probed: the media entry picks it by its magic alone.
enum class FileKind { Aac, Aiff, Ape, Flac, Mpeg, Mp4, Mpc, Opus, Vorbis, Speex, Wav, WavPack, Tak };
enum class TagKind { Id3v2, VorbisComments, RiffInfo, AiffText, Ape, Id3v1, Mp4Ilst };

std::string_view file_kind_name(FileKind kind);
std::string_view tag_kind_name(TagKind kind);
TagKind primary_tag_kind(FileKind kind);

// The order of the first 78 kinds is the order of the written Vorbis names
// (the reserved custom names); the two last have no Vorbis name.
enum class ItemKind : std::uint8_t {
    AlbumTitle, SetSubtitle, ContentGroup, TrackTitle, TrackSubtitle, AlbumTitleSortOrder,
    AlbumArtistSortOrder, TrackTitleSortOrder, TrackArtistSortOrder, AlbumArtist, AlbumArtists, TrackArtist,
    TrackArtists, Arranger, Writer, Composer, Conductor, Director, Engineer, Lyricist, MixDj, MixEngineer,
    Performer, Producer, Publisher, Label, Remixer, DiscNumber, DiscTotal, TrackNumber, TrackTotal,
    Popularimeter, RecordingDate, Year, ReleaseDate, OriginalReleaseDate, Isrc, Barcode, AcoustId,
    AcoustIdFingerprint, CatalogNumber, Work, Movement, MovementNumber, MovementTotal, ReleaseCountry,
    MusicBrainzRecordingId, MusicBrainzTrackId, MusicBrainzReleaseId, MusicBrainzReleaseGroupId,
    MusicBrainzArtistId, MusicBrainzReleaseArtistId, MusicBrainzWorkId, ReleaseType, FlagCompilation,
    OriginalMediaType, EncodedBy, EncoderSoftware, EncoderSettings, ReplayGainAlbumGain, ReplayGainAlbumPeak,
    ReplayGainTrackGain, ReplayGainTrackPeak, R128TrackGain, R128AlbumGain, Genre, InitialKey, Color, Mood,
    Bpm, CopyrightMessage, License, Comment, Description, Language, Script, Lyrics, UnsyncedLyrics,
    IntegerBpm, Unknown,
};

inline constexpr std::size_t kVorbisNamedKinds = 78;

// The kind's stable name, as the inspection's `raw` shows it.
std::string_view kind_name(ItemKind kind);
// The Vorbis comment name a kind is written under; empty for the last two.
std::string_view vorbis_name(ItemKind kind);
// The kind a stored Vorbis name maps to (aliases included), compared without
// regard to ASCII case; Unknown when none.
ItemKind vorbis_kind(std::string_view name);
bool equal_ascii_case(std::string_view a, std::string_view b);
std::string ascii_upper(std::string_view text);

struct Item {
    ItemKind kind = ItemKind::Unknown;
    std::string key;                  // the native key as stored
    std::optional<std::string> text;  // none for a value that is not text
    std::string raw;                  // a kept ID3v2.4 frame, written back as it is
};

// Standard picture types are 0 to 20; another number is kept as it is.
struct Picture {
    std::uint32_t type = 0;
    std::string mime;                        // empty when the file gives none
    std::optional<std::string> description;  // none when absent
    std::string data;

    bool operator==(const Picture&) const = default;
};

// What a FLAC picture block stores beside the picture.
struct PictureInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t depth = 0;
    std::uint32_t colors = 0;
};

struct Tag {
    TagKind kind = TagKind::Id3v2;
    std::vector<Item> items;
    std::vector<Picture> pictures;

    void remove(ItemKind kind);
    // False when this tag kind has no native key for the kind.
    bool insert_text(ItemKind kind, std::string value);
    const std::string* first_text(ItemKind kind) const;
    std::vector<std::string> texts(ItemKind kind) const;
};

// A file as the reader saw it: its kind and its tags, the primary kind first
// when present.
struct File {
    FileKind kind = FileKind::Mpeg;
    std::vector<Tag> tags;

    Tag* tag(TagKind kind);
    const Tag* tag(TagKind kind) const;
};

// The comment header of a Vorbis-tagged container exactly as stored.
struct NativeVorbis {
    std::string vendor;
    std::vector<std::pair<std::string, std::string>> items;
    std::vector<std::pair<Picture, PictureInfo>> pictures;

    bool operator==(const NativeVorbis& other) const;
};

// MIME texts the reader knows are normalised ("image/jpg" is JPEG).
std::string picture_mime(std::string_view mime);

// Width, height, depth and colour count from a PNG, JPEG, GIF or BMP image.
std::optional<PictureInfo> derive_info(std::string_view image);

// The generic tag of a native list: items in stored order under their
// mapped kinds, pictures in stored order.
Tag vorbis_tag(const NativeVorbis& native);

} // namespace fenk_tagloom::tags
