#include "karaoke_zip_check.h"

#include "core/zip/zip_metadata_kernel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

namespace fenk_indexer::karaoke_zip {
namespace {

namespace zip = fenk::kernels::zip;

constexpr std::uint64_t kSmallestBytes = 22;
constexpr std::uint64_t kLargestBytes = 536870912;
// An end record and the longest comment it may carry.
constexpr std::uint64_t kTailBytes = 22 + 65535;
constexpr std::uint64_t kLocalHeaderBytes = 30;
// Many members with large valid extra fields would otherwise make a small
// directory cost unbounded reading.
constexpr std::uint64_t kLocalExtraBudget = 8388608;
constexpr std::uint64_t kShortestDescriptor = 12;
constexpr std::uint64_t kLongestDescriptor = 16;
constexpr std::uint16_t kDescriptorFlag = 1u << 3;

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { ::close(m_fd); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

std::string systemText(int error) { return std::strerror(error); }

std::optional<std::string> kernelText(const char* message)
{
    if (message == nullptr) {
        return std::nullopt;
    }
    return std::string(message);
}

const std::uint8_t* dataOf(const std::vector<std::uint8_t>& bytes) { return bytes.empty() ? nullptr : bytes.data(); }

std::optional<std::string> inspectOpen(int fd, std::uint64_t size)
{
    const std::uint64_t tailBytes = std::min(size, kTailBytes);
    auto tail = read(fd, size - tailBytes, tailBytes, size);
    if (!tail.ok()) {
        return tail.error().message;
    }
    zip::Location location{};
    if (auto refused = kernelText(zip::locate(tail.value().data(), tail.value().size(), size, location))) {
        return refused;
    }
    const std::uint64_t directoryOffset = location.directoryOffset;
    auto directoryBytes = read(fd, directoryOffset, location.directorySize, size);
    if (!directoryBytes.ok()) {
        return directoryBytes.error().message;
    }
    zip::Directory directory;
    if (auto refused = kernelText(zip::inspect(directoryBytes.value().data(), directoryBytes.value().size(),
                                               directoryOffset, size, location.entryCount, zip::kAudioLimitBytes,
                                               zip::kGraphicsLimitBytes, directory))) {
        return refused;
    }
    std::vector<zip::Extent> extents;
    extents.reserve(directory.members.size());
    std::uint64_t extraTotal = 0;
    for (const zip::Member& member : directory.members) {
        const zip::CentralView view{reinterpret_cast<const std::uint8_t*>(member.name.data()),
                                    member.name.size(),
                                    member.crc32,
                                    member.compressedSize,
                                    member.uncompressedSize,
                                    member.localHeaderOffset,
                                    member.method,
                                    member.flags};
        zip::LocalPlan plan{};
        auto header = read(fd, member.localHeaderOffset, kLocalHeaderBytes, size);
        if (!header.ok()) {
            return header.error().message;
        }
        if (auto refused =
                kernelText(zip::localHeader(view, header.value().data(), header.value().size(), directoryOffset, plan))) {
            return refused;
        }
        const std::uint64_t nameOffset = std::uint64_t{member.localHeaderOffset} + kLocalHeaderBytes;
        auto name = read(fd, nameOffset, plan.localNameLength, size);
        if (!name.ok()) {
            return name.error().message;
        }
        extraTotal += plan.localExtraLength;
        if (extraTotal > kLocalExtraBudget) {
            return std::string(messages::kExtraLimit);
        }
        auto extra = read(fd, nameOffset + plan.localNameLength, plan.localExtraLength, size);
        if (!extra.ok()) {
            return extra.error().message;
        }
        if (auto refused = kernelText(zip::localBody(view, dataOf(name.value()), name.value().size(),
                                                     dataOf(extra.value()), extra.value().size(), extraTotal, plan))) {
            return refused;
        }
        std::vector<std::uint8_t> trailer;
        if ((member.flags & kDescriptorFlag) != 0) {
            const std::uint64_t dataEnd = std::uint64_t{plan.dataOffset} + member.compressedSize;
            if (dataEnd > directoryOffset || directoryOffset - dataEnd < kShortestDescriptor) {
                return std::string(messages::kTruncatedDescriptor);
            }
            auto bytes = read(fd, dataEnd, std::min(directoryOffset - dataEnd, kLongestDescriptor), size);
            if (!bytes.ok()) {
                return bytes.error().message;
            }
            trailer = std::move(bytes.value());
        }
        if (auto refused =
                kernelText(zip::descriptor(view, dataOf(trailer), trailer.size(), directoryOffset, plan))) {
            return refused;
        }
        extents.push_back(zip::Extent{member.localHeaderOffset, plan.memberEnd});
    }
    return kernelText(zip::checkExtents(extents.data(), extents.size()));
}

}  // namespace

Result<std::vector<std::uint8_t>> read(int fd, std::uint64_t offset, std::uint64_t length, std::uint64_t archiveSize)
{
    if (offset > archiveSize || archiveSize - offset < length) {
        return failure(std::string(messages::kReadBounds));
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length), 0);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return failure(systemText(errno));
        }
        if (got == 0) {
            // The file is shorter than its size said: it shrank meanwhile.
            return failure(systemText(EIO));
        }
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

std::optional<std::string> inspect(const std::string& path)
{
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0) {
        return systemText(errno);
    }
    if (!S_ISREG(link.st_mode)) {
        return std::string(messages::kNotRegular);
    }
    // Non-blocking and without following links: a pipe or link swapped in
    // after the check neither blocks the scan nor leads elsewhere.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return systemText(errno);
    }
    const Descriptor owner(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return systemText(errno);
    }
    if (!S_ISREG(status.st_mode)) {
        return std::string(messages::kNotRegular);
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size < kSmallestBytes || size > kLargestBytes) {
        return std::string(messages::kSizeBounds);
    }
    try {
        return inspectOpen(fd, size);
    } catch (const std::exception& error) {
        // The directory check allocates one record per member.
        return std::string(error.what());
    }
}

}  // namespace fenk_indexer::karaoke_zip
