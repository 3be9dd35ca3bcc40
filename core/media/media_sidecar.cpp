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
// two songs would take it from each other on every scan. The other file is
// looked at in the folder already opened.
bool sidecarBelongsToSibling(std::string_view text, int folder, const fs::path& songPath,
                             std::string_view stablePath)
{
    const auto raw = boundedJsonMember(text, "mediaPath");
    if (!raw || raw->empty() || raw->front() != '"') {
        return false;
    }
    const auto other = boundedJsonString(*raw);
    if (!other || other->empty() || *other == stablePath || !sidecarDescribes(text, *other)) {
        return false;
    }
    // The sibling shares the song's folder and stem and differs in the
    // extension, which the stored text gives; it counts when its own text in
    // the stable form is the stored one.
    fs::path sibling = songPath;
    sibling.replace_extension(pathFromUtf8(*other).extension());
    if (sibling == songPath || media::sidecarText(pathToUtf8(sibling)) != *other) {
        return false;
    }
    struct stat status {};
    return ::fstatat(folder, sibling.filename().c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(status.st_mode);
}

} // namespace

namespace media {

std::string sidecarText(std::string_view text)
{
    std::string stable(text);
    detail::replaceInvalidUtf8(stable);
    return stable;
}

fs::path songMetadataSidecarPath(const fs::path& mediaPath)
{
    fs::path sidecar = mediaPath;
    sidecar.replace_extension(".json");
    return sidecar;
}

SongMetadataSidecar readSongMetadataSidecar(const fs::path& mediaPath, std::string_view expectedMediaPath)
{
    const auto text = readBoundedTextFile(songMetadataSidecarPath(mediaPath), kMaxSidecarBytes);
    return text ? songMetadataSidecarFromText(*text, expectedMediaPath) : SongMetadataSidecar{};
}

SongMetadataSidecar songMetadataSidecarFromText(std::string_view text, std::string_view expectedMediaPath)
{
    SongMetadataSidecar sidecar;
    const SongSidecarProjection projection = projectSongSidecar(text, sidecarText(expectedMediaPath));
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
    const fs::path songPath = pathFromUtf8(song.path);
    const fs::path sidecar = media::songMetadataSidecarPath(songPath);
    const fs::path parent = sidecar.parent_path();
    // The document holds its texts as valid UTF-8 (its reader takes nothing
    // else): written and compared in that one form, a sidecar of a Latin-1
    // name is found current again and the operator's edits in it survive.
    const std::string stablePath = media::sidecarText(song.path);
    const std::string name = pathToUtf8(sidecar.filename());
    if (name.empty()) {
        return;
    }
    // The song's folder is opened one component at a time without following
    // a link, and everything below happens relative to it: a media folder
    // swapped for a link after the walk saw it can never send the sidecar
    // somewhere else (a settings file of the same name, say).
    const UniqueFd directory = detail::openDirectoryNoFollow(parent.empty() ? fs::path(".") : parent);
    if (directory.get() < 0) {
        return;
    }
    // One look at what is there now: never through a link, never stalled by
    // a FIFO, and only a regular file is read or replaced.
    std::optional<std::string> text;
    struct stat status {};
    const UniqueFd existing = detail::openRegularFile(directory.get(), name.c_str(), &status);
    if (existing.get() >= 0) {
        text = detail::readAllBounded(existing.get(), media::kMaxSidecarBytes);
        if (text && (sidecarDescribes(*text, stablePath) ||
                     sidecarBelongsToSibling(*text, directory.get(), songPath, stablePath))) {
            return;
        }
    } else if (errno != ENOENT) {
        // A link or a special file is never replaced; an unreadable regular
        // file is.
        if (::fstatat(directory.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) {
            return;
        }
    }

    // What the operator stored (favourite, health) is carried over from the
    // text just read.
    const media::SongMetadataSidecar current =
        text ? media::songMetadataSidecarFromText(*text, song.path) : media::SongMetadataSidecar{};
    const std::string document = media::songMetadataSidecarDocument(
        media::sidecarText(song.artist), media::sidecarText(song.title), stablePath, current.venueFavorite,
        current.filePairHealth);
    detail::writeFileAtomically(directory.get(), name, document);
}

} // namespace fenk::core
