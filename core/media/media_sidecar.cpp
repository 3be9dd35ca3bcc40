#include "core/media/media_library.h"

#include "core/primitives/file_handles.h"

#include "core/primitives/bounded_json.h"
#include "core/documents/document_projections.h"
#include "core/media/media_library_internal.h"
#include "core/text/text_normalization.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace fenk::core {
namespace {

using detail::UniqueFd;

namespace fs = std::filesystem;

// True when the stored sidecar is ours and current: a "mediaPath" string equal
// to the song's path and the other required members present.
bool sidecarDescribes(std::string_view text, std::string_view songPath)
{
    const auto raw = boundedJsonMember(text, "mediaPath");
    if (!raw || raw->empty() || raw->front() != '"') {
        return false;
    }
    const auto decoded = boundedJsonString(*raw);
    if (!decoded || *decoded != songPath) {
        return false;
    }
    for (std::string_view key : {"schema", "version", "filePairHealth", "venueFavorite"}) {
        if (!boundedJsonMember(text, key)) {
            return false;
        }
    }
    return true;
}

// Two media files of one stem (Song.mp3, Song.mkv) share a sidecar path.
// A current sidecar that names the other, still present, file belongs to it:
// taking it over would throw away what the operator stored there, and the
// two songs would take it from each other on every scan.
bool sidecarBelongsToSibling(std::string_view text, const fs::path& sidecar, std::string_view songPath)
{
    const auto raw = boundedJsonMember(text, "mediaPath");
    if (!raw || raw->empty() || raw->front() != '"') {
        return false;
    }
    const auto other = boundedJsonString(*raw);
    if (!other || other->empty() || *other == songPath || !sidecarDescribes(text, *other)) {
        return false;
    }
    const fs::path otherPath = pathFromUtf8(*other);
    if (media::songMetadataSidecarPath(otherPath) != sidecar) {
        return false;
    }
    std::error_code error;
    return fs::is_regular_file(fs::symlink_status(otherPath, error)) && !error;
}

} // namespace

namespace media {

fs::path songMetadataSidecarPath(const fs::path& mediaPath)
{
    fs::path sidecar = mediaPath;
    sidecar.replace_extension(".json");
    return sidecar;
}

SongMetadataSidecar readSongMetadataSidecar(const fs::path& mediaPath, std::string_view expectedMediaPath)
{
    SongMetadataSidecar sidecar;
    const auto text = readBoundedTextFile(songMetadataSidecarPath(mediaPath), kMaxSidecarBytes);
    if (!text) {
        return sidecar;
    }
    const SongSidecarProjection projection = projectSongSidecar(*text, expectedMediaPath);
    sidecar.artist = projection.artist;
    sidecar.songTitle = projection.songTitle;
    sidecar.mediaPath = projection.mediaPath;
    sidecar.filePairHealth = projection.filePairBad ? "BAD" : "OK";
    sidecar.venueFavorite = projection.venueFavorite;
    sidecar.hasContent = projection.hasContent;
    return sidecar;
}

ParsedName mergeMetadataSidecar(const ParsedName& parsed, const SongMetadataSidecar& sidecar)
{
    ParsedName merged = parsed;
    if (!sidecar.artist.empty()) {
        merged.artist = sidecar.artist;
    }
    if (!sidecar.songTitle.empty()) {
        merged.title = sidecar.songTitle;
    }
    return collapseUnsupportedMediaSetCharacters(ParsedName{trim(merged.artist), trim(merged.title)});
}

std::string metadataJsonEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
            break;
        }
    }
    return out;
}

std::string songMetadataSidecarDocument(std::string_view artist, std::string_view title,
                                        std::string_view mediaPath, bool venueFavorite,
                                        std::string_view filePairHealth)
{
    std::string out = "{\n  \"schema\": \"fenk.song\",\n  \"version\": 1,\n  \"artist\": \"";
    out += metadataJsonEscape(artist);
    out += "\",\n  \"songTitle\": \"";
    out += metadataJsonEscape(title);
    out += "\",\n  \"mediaPath\": \"";
    out += metadataJsonEscape(mediaPath);
    out += "\",\n  \"venueFavorite\": ";
    out += venueFavorite ? "true" : "false";
    out += ",\n  \"filePairHealth\": \"";
    out += metadataJsonEscape(filePairHealth);
    out += "\"\n}\n";
    return out;
}

} // namespace media

void ensureSongMetadataSidecar(const Song& song)
{
    if (song.cdgPath.empty()) {
        return;
    }
    const fs::path sidecar = media::songMetadataSidecarPath(pathFromUtf8(song.path));

    const fs::path parent = sidecar.parent_path();
    const std::string name = pathToUtf8(sidecar.filename());
    if (name.empty()) {
        return;
    }
    // One look at what is there now: never through a link (O_NOFOLLOW),
    // never stalled by a FIFO (O_NONBLOCK), and only a regular file is read
    // or replaced.
    const int existing = ::open(sidecar.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (existing >= 0) {
        const UniqueFd file(existing);
        struct stat status {};
        if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
            return;
        }
        const auto text = detail::readAllBounded(file.get(), media::kMaxSidecarBytes);
        if (text && (sidecarDescribes(*text, song.path) || sidecarBelongsToSibling(*text, sidecar, song.path))) {
            return;
        }
    } else if (errno != ENOENT) {
        // A link (ELOOP) is never replaced; an unreadable regular file is.
        struct stat status {};
        if (errno == ELOOP || ::lstat(sidecar.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
            return;
        }
    }

    // The folder's descriptor ties the temporary file and the rename to one
    // folder even when a path component is swapped while we write.
    const UniqueFd directory(
        ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0) {
        return;
    }

    // What the operator stored (favourite, health) is carried over. Read only
    // now: reading changes nothing, and a current sidecar needs no second read.
    const media::SongMetadataSidecar current = media::readSongMetadataSidecar(pathFromUtf8(song.path), song.path);
    const std::string document = media::songMetadataSidecarDocument(
        song.artist, song.title, song.path, current.venueFavorite, current.filePairHealth);
    detail::writeFileAtomically(directory.get(), name, document);
}

} // namespace fenk::core
