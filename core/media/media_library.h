#pragma once

// The media library: which files are media, what kind, whether a song needs
// a CD+G companion, naming songs from their files, pairing media with CD+G
// companions, song metadata sidecars, and the media folder scan.
//
// Nothing here keeps state between calls. Paths cross as UTF-8 text; a
// symbolic link is never a media item, a companion or a sidecar to write.
// Any thread unless a function says otherwise.

#include "core/media/song.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fenk::core {

// The numbers of these enumerations are shared with the flat interface and
// the application layer: never renumber.
enum class MediaKind : std::uint32_t { Audio = 0, Video = 1, KaraokeArchive = 2, SongText = 3 };
enum class MediaContainer : std::uint32_t { SingleFile = 0, KaraokeZip = 1, UltraStarText = 2 };
enum class CdgPairing : std::uint32_t { None = 0, Required = 1, SelfContained = 2 };
enum class MediaLyricSource : std::uint32_t {
    CompanionOnly = 0,
    CompanionOrEmbedded = 1,
    SongText = 2,
    Picture = 3,
};

// What a check found out about a song's lyrics; the application layer passes
// its own findings through the same type.
enum class MediaLyricCapability : std::uint32_t {
    None = 0,
    TimedCompanion = 1,
    Invalid = 2,
    EmbeddedTag = 3,
};

struct MediaCapability {
    std::string_view extension;
    MediaKind kind;
    MediaContainer container;
    CdgPairing cdgPairing;
    MediaLyricSource lyricSource;
    bool directMedia;
};

// One row per known extension; a lookup stops at the first match.
inline constexpr std::array<MediaCapability, 14> mediaCapabilities{{
    {"avi", MediaKind::Video, MediaContainer::SingleFile, CdgPairing::None, MediaLyricSource::Picture, true},
    {"flac", MediaKind::Audio, MediaContainer::SingleFile, CdgPairing::None, MediaLyricSource::CompanionOnly, true},
    {"m4a", MediaKind::Audio, MediaContainer::SingleFile, CdgPairing::None, MediaLyricSource::CompanionOnly, true},
    {"m4v", MediaKind::Video, MediaContainer::SingleFile, CdgPairing::None, MediaLyricSource::Picture, true},
    {"mkv", MediaKind::Video, MediaContainer::SingleFile, CdgPairing::None, MediaLyricSource::Picture, true},
    {"mov", MediaKind::Video, MediaContainer::SingleFile, CdgPairing::None, MediaLyricSource::Picture, true},
    {"mp3", MediaKind::Audio, MediaContainer::SingleFile, CdgPairing::Required, MediaLyricSource::CompanionOrEmbedded, true},
    {"mp4", MediaKind::Video, MediaContainer::SingleFile, CdgPairing::None, MediaLyricSource::Picture, true},
    {"ogg", MediaKind::Audio, MediaContainer::SingleFile, CdgPairing::None, MediaLyricSource::CompanionOnly, true},
    {"opus", MediaKind::Audio, MediaContainer::SingleFile, CdgPairing::None, MediaLyricSource::CompanionOnly, true},
    {"wav", MediaKind::Audio, MediaContainer::SingleFile, CdgPairing::None, MediaLyricSource::CompanionOnly, true},
    {"webm", MediaKind::Video, MediaContainer::SingleFile, CdgPairing::None, MediaLyricSource::Picture, true},
    {"zip", MediaKind::KaraokeArchive, MediaContainer::KaraokeZip, CdgPairing::SelfContained, MediaLyricSource::Picture, true},
    {"txt", MediaKind::SongText, MediaContainer::UltraStarText, CdgPairing::SelfContained, MediaLyricSource::SongText, false},
}};

// The playable extensions (every row but the song text).
inline constexpr std::array<std::string_view, 13> mediaFileExtensions{
    "avi", "flac", "m4a", "m4v", "mkv", "mov", "mp3", "mp4", "ogg", "opus", "wav", "webm", "zip"};

// The row for the path's extension; for an unknown or missing extension the
// "mp4" row when a regular file (not a link) has an MP4-family header, else
// the "mp3" row for an MPEG audio header, else null.
const MediaCapability* mediaCapabilityForPath(const std::filesystem::path& path);

// A playable library item: a regular file (never a symbolic link) with a row,
// whose archive or song text, where it is one, reads cleanly.
bool isSupportedMediaPath(const std::filesystem::path& path);

// A regular file (not a link) whose extension is ".cdg" in any case or whose
// bytes have the shape of CD+G packets.
bool isSupportedCdgPath(const std::filesystem::path& path);

// True when the format's row (".mp3", "MP3", "mp3") requires a CD+G pair.
bool songRequiresCdgPair(std::string_view format);
// True when the song already names a CD+G path, else as for its format.
bool songRequiresCdgPair(const Song& song);
// Whether a CD+G companion must be found for a song.
bool mediaNeedsCdgPair(bool requiresPair, bool hasCdgPath, MediaLyricCapability lyrics);

// Song builders. `songFromPath` resolves the path on disk and searches a CD+G
// companion when `resolveCdg` is set; `songFromKnownMediaPaths` takes the
// CD+G path the caller knows (empty for none); `songFromPathAssumingCdgPair`
// assumes the ".cdg" beside the media. Each throws, building nothing, when a
// ".zip" has no readable karaoke identity or a ".txt" is not an acceptable
// UltraStar song.
Song songFromPath(std::int32_t id, const std::filesystem::path& path, bool resolveCdg);
Song songFromKnownMediaPaths(std::int32_t id, const std::filesystem::path& mediaPath,
                             const std::filesystem::path& cdgPath);
Song songFromPathAssumingCdgPair(std::int32_t id, const std::filesystem::path& mediaPath);

// The archive identity of a karaoke ZIP; null when the extension is not
// ".zip" in any case. Throws std::invalid_argument "Karaoke ZIP must be a
// regular file" or "Unable to read karaoke ZIP identity", or the archive
// reader's own refusal.
std::shared_ptr<const KaraokeZipIdentity> karaokeZipIdentityForPath(const std::filesystem::path& path);

// Numbers shared with the application layer: never renumber.
enum class CdgCompanionStatus : std::uint32_t {
    NotFound = 0,
    Found = 1,
    Ambiguous = 2,
    LookupFailed = 3,
};

struct CdgCompanionLookup {
    CdgCompanionStatus status = CdgCompanionStatus::NotFound;
    // Non-empty only with Found.
    std::string path;
};

// The one CD+G file in the media's folder whose stem has the media stem's
// companion name key. More than one is Ambiguous; an unlistable folder, more
// than 10000 entries or a cancel request is LookupFailed. `cancel` may be
// empty. File system problems never throw.
CdgCompanionLookup findCdgCompanion(const std::filesystem::path& mediaPath,
                                    const std::function<bool()>& cancel);
// The Found path, else empty.
std::string pairedCdgPath(const std::filesystem::path& mediaPath);
// The song's cdgPath when set (no disk access), else the companion search.
std::string resolvedCdgPath(const Song& song);
// The path with its last extension replaced by ".cdg"; no disk access.
std::string expectedCdgPath(const std::filesystem::path& path);

// Makes sure the sidecar of a song with a CD+G path exists and describes it,
// keeping what the operator stored (favourite, health, names). Never throws
// for file system problems and never writes through a symbolic link.
void ensureSongMetadataSidecar(const Song& song);

// Scans one folder tree into songs sorted by path and numbered from 1, on the
// calling thread. Throws std::filesystem::filesystem_error with the scan's
// messages; passes on the song builders' exceptions.
std::vector<Song> scanMediaFolder(const std::filesystem::path& folder);

} // namespace fenk::core
