#include "core/media/media_library.h"

#include "core/primitives/file_handles.h"
#include "core/primitives/boundary_primitives.h"
#include "core/media/media_library_internal.h"
#include "core/text/text_normalization.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

namespace fenk::core {
namespace {

namespace fs = std::filesystem;

// Sniffers look at most this far into a file.
constexpr std::size_t kSniffBytes = 4096;
// Frame sync is searched only near the start of a file without an ID3 tag.
constexpr std::size_t kFrameSearchBytes = 1028;
constexpr std::uint64_t kCdgPacketBytes = 24;
constexpr std::uint64_t kCdgExaminedPackets = 300;
constexpr std::uint8_t kCdgGraphicsCommand = 9;

const MediaCapability* rowForExtension(std::string_view text)
{
    if (!text.empty() && text.front() == '.') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return nullptr;
    }
    for (const MediaCapability& row : mediaCapabilities) {
        if (row.extension.size() != text.size()) {
            continue;
        }
        bool same = true;
        for (std::size_t i = 0; i < text.size() && same; ++i) {
            char c = text[i];
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c + 0x20);
            }
            same = c == row.extension[i];
        }
        if (same) {
            return &row;
        }
    }
    return nullptr;
}

const MediaCapability& row(std::string_view extension)
{
    return *rowForExtension(extension);
}

} // namespace

namespace media {

namespace {

// Enough for the MP4 and MPEG audio sniffers (4096 bytes) and the CD+G
// packet test (300 packets of 24 bytes).
constexpr std::size_t kHeadBytes = kCdgPacketBytes * kCdgExaminedPackets;
static_assert(kHeadBytes >= kSniffBytes);

// The first bytes of an open regular file and its size.
struct FileHead {
    std::array<char, kHeadBytes> bytes;
    std::size_t length = 0;
    std::uint64_t size = 0;
};

// Fills `head` from `fd`; false unless it is a readable regular file.
bool readHead(int fd, FileHead& head)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    head.size = static_cast<std::uint64_t>(info.st_size);
    head.length = 0;
    // Stop at the size fstat gave, saving the read that would only report
    // the end of a small file; a file that grew meanwhile is read no further.
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(head.size, head.bytes.size()));
    while (head.length < wanted) {
        const ssize_t n = ::read(fd, head.bytes.data() + head.length, wanted - head.length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        head.length += static_cast<std::size_t>(n);
    }
    return true;
}

// Opened non-blocking so a FIFO or device put where a file was expected can
// never stall the caller; only regular files are read.
constexpr int kSniffOpenFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

bool readHead(int directory, const char* name, int extraFlags, FileHead& head)
{
    const int fd = directory < 0 ? ::open(name, kSniffOpenFlags | extraFlags)
                                 : ::openat(directory, name, kSniffOpenFlags | extraFlags);
    if (fd < 0) {
        return false;
    }
    const bool ok = readHead(fd, head);
    ::close(fd);
    return ok;
}

std::string_view sniffWindow(const FileHead& head)
{
    return {head.bytes.data(), std::min(head.length, kSniffBytes)};
}

std::string_view formatOf(const FileHead& head)
{
    if (media::isMp4FamilyBytes(sniffWindow(head))) {
        return "mp4";
    }
    if (media::isMp3Bytes(sniffWindow(head))) {
        return "mp3";
    }
    return {};
}

bool hasCdgShape(const FileHead& head)
{
    if (head.size == 0 || head.size % kCdgPacketBytes != 0) {
        return false;
    }
    const std::uint64_t packets =
        head.size >= kCdgPacketBytes * kCdgExaminedPackets ? kCdgExaminedPackets : head.size / kCdgPacketBytes;
    if (head.length < packets * kCdgPacketBytes) {
        return false; // the file ended early: a short read
    }
    std::uint64_t graphics = 0;
    std::uint64_t known = 0;
    for (std::uint64_t i = 0; i < packets; ++i) {
        const auto* packet = reinterpret_cast<const std::uint8_t*>(head.bytes.data()) + i * kCdgPacketBytes;
        if ((packet[0] & 0x3F) != kCdgGraphicsCommand) {
            continue;
        }
        ++graphics;
        switch (packet[1] & 0x3F) {
        case 1:  // memory preset
        case 2:  // border preset
        case 6:  // tile block
        case 20: // scroll preset
        case 24: // scroll copy
        case 30: // load colour table, low
        case 31: // load colour table, high
        case 38: // tile block XOR
            ++known;
            break;
        default:
            break;
        }
    }
    return graphics > 0 && known > 0 && 2 * graphics >= packets && 3 * known >= graphics;
}

} // namespace

std::string lowerExtension(const fs::path& path)
{
    return detail::lower(pathToUtf8(path.extension()));
}

bool isMp4FamilyBytes(std::string_view bytes)
{
    return detail::boundary::mp4({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

bool isMp3Bytes(std::string_view bytes)
{
    if (bytes.size() < 4) {
        return false;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::size_t length = bytes.size();
    if (length >= 10) {
        if (const auto size = detail::boundary::id3(data)) {
            if (*size >= length) {
                return true; // a tag larger than the window still means MP3
            }
            if (length - *size < 4) {
                return false;
            }
            return detail::boundary::mp3(data + *size);
        }
    }
    const std::size_t window = std::min(length, kFrameSearchBytes);
    for (std::size_t offset = 0; offset + 4 <= window; ++offset) {
        if (detail::boundary::mp3(data + offset)) {
            return true;
        }
    }
    return false;
}

bool isMp4FamilyFile(const fs::path& path)
{
    FileHead head;
    return readHead(-1, path.c_str(), 0, head) && isMp4FamilyBytes(sniffWindow(head));
}

bool isMp3File(const fs::path& path)
{
    FileHead head;
    return readHead(-1, path.c_str(), 0, head) && isMp3Bytes(sniffWindow(head));
}

std::string_view sniffedMediaFormat(const fs::path& path)
{
    FileHead head;
    return readHead(-1, path.c_str(), 0, head) ? formatOf(head) : std::string_view{};
}

bool isCdgFile(const fs::path& path)
{
    FileHead head;
    return readHead(-1, path.c_str(), 0, head) && hasCdgShape(head);
}

ListedFile classifyListedFile(int directory, const fs::path& path)
{
    const MediaCapability* row = rowForExtension(pathToUtf8(path.extension()));
    if (row != nullptr && row->container != MediaContainer::SingleFile) {
        if (isSupportedMediaPath(path)) {
            return {true, false};
        }
        return {false, isSupportedCdgPath(path)};
    }
    if (row != nullptr) {
        return {true, false};
    }
    if (isCdgExtension(path)) {
        return {false, true};
    }
    // One read, relative to the listed folder and never through a link,
    // answers both the header sniffers and the CD+G packet test.
    FileHead head;
    const std::string name = pathToUtf8(path.filename());
    const char* where = directory < 0 ? path.c_str() : name.c_str();
    if (!readHead(directory, where, O_NOFOLLOW, head)) {
        // Unreadable: nothing to sniff, but a regular ".cdg" is still a companion.
        struct stat info {};
        const bool regular = ::fstatat(directory < 0 ? AT_FDCWD : directory, where, &info,
                                       AT_SYMLINK_NOFOLLOW) == 0 &&
                             S_ISREG(info.st_mode);
        return {false, regular && isCdgExtension(path)};
    }
    if (!formatOf(head).empty()) {
        return {true, false};
    }
    return {false, isCdgExtension(path) || hasCdgShape(head)};
}

bool isCdgExtension(const fs::path& path)
{
    return lowerExtension(path) == ".cdg";
}

bool hasSupportedMediaExtension(const fs::path& path)
{
    std::string_view extension;
    const std::string lowered = lowerExtension(path);
    extension = lowered;
    if (!extension.empty() && extension.front() == '.') {
        extension.remove_prefix(1);
    }
    for (std::string_view known : mediaFileExtensions) {
        if (known == extension) {
            return true;
        }
    }
    return false;
}

std::string mediaFormatFromPath(const fs::path& path)
{
    if (hasSupportedMediaExtension(path)) {
        return lowerExtension(path).substr(1);
    }
    return std::string(sniffedMediaFormat(path));
}

} // namespace media

const MediaCapability* mediaCapabilityForPath(const fs::path& path)
{
    if (const MediaCapability* found = rowForExtension(pathToUtf8(path.extension()))) {
        return found;
    }
    // CD+G packets carry arbitrary parity bytes that can look like an MPEG
    // frame header; a ".cdg" file is a companion, never sniffed as a song.
    if (!detail::isRegularNoFollow(path) || media::isCdgExtension(path)) {
        return nullptr;
    }
    const std::string_view sniffed = media::sniffedMediaFormat(path);
    return sniffed.empty() ? nullptr : &row(sniffed);
}

bool isSupportedMediaPath(const fs::path& path)
{
    if (!detail::isRegularNoFollow(path)) {
        return false;
    }
    const MediaCapability* capability = mediaCapabilityForPath(path);
    if (capability == nullptr) {
        return false;
    }
    switch (capability->container) {
    case MediaContainer::UltraStarText:
        return media::ultraStarSongReadable(path);
    case MediaContainer::KaraokeZip:
        return media::karaokeZipReadable(path);
    case MediaContainer::SingleFile:
        break;
    }
    return true;
}

bool isSupportedCdgPath(const fs::path& path)
{
    return detail::isRegularNoFollow(path) && (media::isCdgExtension(path) || media::isCdgFile(path));
}

bool songRequiresCdgPair(std::string_view format)
{
    const MediaCapability* found = rowForExtension(format);
    return found != nullptr && found->cdgPairing == CdgPairing::Required;
}

bool songRequiresCdgPair(const Song& song)
{
    return !song.cdgPath.empty() || songRequiresCdgPair(std::string_view(song.format));
}

bool mediaNeedsCdgPair(bool requiresPair, bool hasCdgPath, MediaLyricCapability lyrics)
{
    return hasCdgPath || (requiresPair && lyrics == MediaLyricCapability::None);
}

} // namespace fenk::core
