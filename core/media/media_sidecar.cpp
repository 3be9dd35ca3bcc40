#include "core/media/media_library.h"

#include "core/primitives/file_handles.h"

#include "core/primitives/bounded_json.h"
#include "core/documents/document_projections.h"
#include "core/media/media_library_internal.h"
#include "core/text/text_normalization.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <cerrno>
#include <random>

namespace fenk::core {
namespace {

using detail::UniqueFd;

namespace fs = std::filesystem;

// How often a clashing temporary name is drawn again before giving up.
constexpr int kTemporaryNameAttempts = 16;

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The whole of an open regular file of at most `maximum` bytes; empty when it
// is larger or a read fails.
std::optional<std::string> readBounded(int fd, std::uint64_t maximum)
{
    std::string text;
    char chunk[4096];
    while (true) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            return text;
        }
        if (static_cast<std::uint64_t>(n) > maximum - text.size()) {
            return std::nullopt;
        }
        text.append(chunk, static_cast<std::size_t>(n));
    }
}

std::string temporaryName(std::string_view sidecarName)
{
    static std::atomic<std::uint64_t> counter{0};
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string name = ".";
    name += sidecarName;
    name += ".tmp.";
    name += std::to_string(::getpid());
    name += '.';
    name += std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
    name += '.';
    name += std::to_string(random() & 0xFFFFFFFFu);
    return name;
}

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

void removeTemporary(int directory, const std::string& name)
{
    ::unlinkat(directory, name.c_str(), 0);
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
        const auto text = readBounded(file.get(), media::kMaxSidecarBytes);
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
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && fd < 0; ++attempt) {
        temporary = temporaryName(name);
        fd = ::openat(directory.get(), temporary.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) {
            return;
        }
    }
    if (fd < 0) {
        return;
    }
    UniqueFd file(fd);
    const bool written = writeAll(file.get(), document) && ::fsync(file.get()) == 0;
    const bool closed = ::close(file.release()) == 0;
    if (!written || !closed ||
        ::renameat(directory.get(), temporary.c_str(), directory.get(), name.c_str()) != 0) {
        removeTemporary(directory.get(), temporary);
        return;
    }
    ::fsync(directory.get());
}

} // namespace fenk::core
