#pragma once

// Helpers the modules of the media library share: header sniffers, format
// and extension tests, name parsing, sidecar reading and writing, and the
// pairing key. Not part of the library's interface.

#include "core/media/media_library.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenk::core::media {

// Every message the two media-folder walks throw, so callers and tests see
// the same texts.
namespace scan_message {
inline constexpr const char* kCouldNotResolveFolder = "Could not resolve media folder";
inline constexpr const char* kNotADirectory = "Media folder is not a directory";
inline constexpr const char* kCouldNotOpenFolder = "Could not open media folder";
inline constexpr const char* kCouldNotInspectEntry = "Could not inspect media entry";
inline constexpr const char* kUnreadableDuringScan = "Media folder changed or became unreadable during scan";
inline constexpr const char* kUnsafeDuringScan = "Media folder changed or became unsafe during scan";
inline constexpr const char* kCouldNotResolveSubfolder = "Could not resolve media subfolder";
inline constexpr const char* kSubfolderEscaped = "Media subfolder escaped its root";
inline constexpr const char* kCouldNotReadTimestamp = "Could not read media-folder timestamp";
inline constexpr const char* kChangedDuringScan = "Media folder changed during scan";
inline constexpr const char* kDepthLimit = "Media folder nesting exceeded the safe depth limit";
inline constexpr const char* kEntryLimit = "Media folder exceeded the safe entry limit";
inline constexpr const char* kDirectoryLimit = "Media folder exceeded the safe directory limit";
inline constexpr const char* kSongLimit = "Media folder exceeded the safe song limit";
inline constexpr const char* kTraversalLimit = "Media folder exceeded a safe traversal limit";
} // namespace scan_message


// Header sniffers. Each opens the file without blocking on a special file,
// reads from the start and answers false for anything but a readable regular
// file.
bool isMp3File(const std::filesystem::path& path);
bool isMp4FamilyFile(const std::filesystem::path& path);
bool isCdgFile(const std::filesystem::path& path);
// "mp4" for an MP4-family header, else "mp3" for MPEG audio, else empty; the
// two tests above on one read of the file.
std::string_view sniffedMediaFormat(const std::filesystem::path& path);
bool isMp4FamilyBytes(std::string_view bytes);
bool isMp3Bytes(std::string_view bytes);

// The extension, ASCII lower-cased, is exactly ".cdg".
bool isCdgExtension(const std::filesystem::path& path);
// The extension is one of mediaFileExtensions (any ASCII case).
bool hasSupportedMediaExtension(const std::filesystem::path& path);
// The format text a song stores: the lowered extension when supported, else
// "mp4" or "mp3" by the header, else empty.
std::string mediaFormatFromPath(const std::filesystem::path& path);
// The path's extension lower-cased (with its dot).
std::string lowerExtension(const std::filesystem::path& path);

// What a folder walk needs to know of a regular file it listed: whether
// isSupportedMediaPath accepts it, and otherwise whether isSupportedCdgPath
// does. `directory` is a descriptor of the listed folder (or -1) so the file
// is opened relative to it, at most once, never through a link.
struct ListedFile {
    bool media = false;
    bool cdg = false;
};
ListedFile classifyListedFile(int directory, const std::filesystem::path& path);

struct ParsedName {
    std::string artist;
    std::string title;
    bool operator==(const ParsedName&) const = default;
};

std::string trim(std::string_view text);
std::string collapseUnsupportedMediaSetCharacters(std::string_view text);
ParsedName collapseUnsupportedMediaSetCharacters(const ParsedName& name);
std::vector<std::string> splitBySeparator(std::string_view text, std::string_view separator);
ParsedName parsedFromParts(const std::vector<std::string>& parts, std::string_view separator);
ParsedName parseSongName(std::string_view name);

struct SongMetadataSidecar {
    std::string artist;
    std::string songTitle;
    std::string mediaPath;
    std::string filePairHealth = "OK";
    bool venueFavorite = false;
    bool hasContent = false;
};

// Largest sidecar read: anything bigger counts as absent.
inline constexpr std::uint64_t kMaxSidecarBytes = 1048576;

std::filesystem::path songMetadataSidecarPath(const std::filesystem::path& mediaPath);
// A text (media path, artist, title) as a sidecar stores and compares it:
// each invalid UTF-8 sequence repaired to one space, valid text unchanged.
// The document's reader takes nothing but valid UTF-8.
std::string sidecarText(std::string_view text);
SongMetadataSidecar readSongMetadataSidecar(const std::filesystem::path& mediaPath,
                                            std::string_view expectedMediaPath);
// What readSongMetadataSidecar makes of a sidecar's text already read.
SongMetadataSidecar songMetadataSidecarFromText(std::string_view text, std::string_view expectedMediaPath);
ParsedName mergeMetadataSidecar(const ParsedName& parsed, const SongMetadataSidecar& sidecar);
std::string metadataJsonEscape(std::string_view text);
// The exact bytes of a version 1 sidecar.
std::string songMetadataSidecarDocument(std::string_view artist, std::string_view title,
                                        std::string_view mediaPath, bool venueFavorite,
                                        std::string_view filePairHealth);

// The archive and song-text checks behind isSupportedMediaPath: true when
// the karaoke ZIP's directory, or the UltraStar song with its audio, reads
// cleanly; every standard exception becomes false.
bool karaokeZipReadable(const std::filesystem::path& path);
bool ultraStarSongReadable(const std::filesystem::path& path);

// Title and artist from the header of an UltraStar song text; throws what
// the song reader throws.
ParsedName ultraStarTitleArtist(const std::filesystem::path& path);

std::shared_ptr<const KaraokeZipIdentity> archiveIdentityFromPath(const std::filesystem::path& path);

// The parent folder's UTF-8 text, one NUL byte, then the companion name key
// of the stem: equal exactly for files of one folder whose stems match.
std::string folderPairingKey(const std::filesystem::path& path);

} // namespace fenk::core::media
