#include "core/zip/karaoke_zip.h"

#include "core/zip/zip_abi_kernel.h"
#include "core/zip/zip_metadata_kernel.h"
#include "core/primitives/media_policy.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace fenk::core {
namespace {

namespace message = kernels::zip::message;
using detail::MediaPolicy;
using detail::mediaRejected;

using kernels::zip::kAudioLimitBytes;
using kernels::zip::kDescriptorFlag;
using kernels::zip::kGraphicsLimitBytes;
using kernels::zip::kLocalHeaderBytes;
using kernels::zip::kMaxArchiveBytes;
using kernels::zip::kMaxDescriptorBytes;
using kernels::zip::kMaxDirectoryBytes;
using kernels::zip::kMaxEntries;
using kernels::zip::kMaxExtraBytes;
using kernels::zip::kMaxNameBytes;
using kernels::zip::kMinArchiveBytes;
using kernels::zip::kMinEntries;
using kernels::zip::kTailBytes;

constexpr std::uint64_t kMaxErrorBytes = 256;
// Cancellation is noticed within one chunk of reading.
constexpr std::uint64_t kReadChunkBytes = 65536;

[[noreturn]] void refuse(const char* message)
{
    throw std::invalid_argument(message);
}

// Turns a kernel error view into the exception it stands for.
void throwIfError(const FenkPlaxBytes& error)
{
    if (error.length == 0) {
        return;
    }
    if (error.data == nullptr || error.length > kMaxErrorBytes) {
        refuse(message::kErrorView);
    }
    throw std::invalid_argument(
        std::string(reinterpret_cast<const char*>(error.data), error.length));
}

// Bounded, cancellable reads of metadata windows.
class MetadataReader {
public:
    MetadataReader(std::istream& input, std::uint64_t archiveSize, const KaraokeZipCancel& cancel)
        : m_input(input), m_size(archiveSize), m_cancel(cancel)
    {
    }

    void askCancel() const
    {
        if (m_cancel && m_cancel()) {
            refuse(message::kCancelled);
        }
    }

    std::vector<std::uint8_t> read(std::uint64_t offset, std::uint64_t length)
    {
        if (mediaRejected<MediaPolicy::ZipReadSpan>(offset, m_size, length)) {
            refuse(message::kReadBounds);
        }
        m_input.clear();
        m_input.seekg(static_cast<std::streamoff>(offset));
        if (m_input.fail()) {
            refuse(message::kSeek);
        }
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
        std::uint64_t done = 0;
        while (done < length) {
            askCancel();
            const std::uint64_t chunk = std::min(kReadChunkBytes, length - done);
            m_input.read(reinterpret_cast<char*>(bytes.data() + done),
                         static_cast<std::streamsize>(chunk));
            if (static_cast<std::uint64_t>(m_input.gcount()) != chunk) {
                refuse(message::kShortRead);
            }
            done += chunk;
        }
        return bytes;
    }

private:
    std::istream& m_input;
    std::uint64_t m_size;
    const KaraokeZipCancel& m_cancel;
};

// Frees the directory handle on every path out.
struct DirectoryHandle {
    FenkPlaxZipDirectoryHandle* handle = nullptr;
    ~DirectoryHandle() { fenk_core_zip_directory_free(handle); }
};

KaraokeZipMember memberFrom(const FenkPlaxZipMember& flat, std::uint64_t directoryOffset)
{
    if (flat.nameLength < 1 || flat.nameLength > kMaxNameBytes || flat.name == nullptr ||
        flat.localHeaderOffset >= directoryOffset || (flat.method != 0 && flat.method != 8)) {
        refuse(message::kMemberOutput);
    }
    KaraokeZipMember member;
    member.name.assign(reinterpret_cast<const char*>(flat.name), flat.nameLength);
    member.crc32 = flat.crc32;
    member.compressedSize = flat.compressedSize;
    member.uncompressedSize = flat.uncompressedSize;
    member.localHeaderOffset = flat.localHeaderOffset;
    member.method = flat.method;
    member.flags = flat.flags;
    return member;
}

FenkPlaxZipMember flatFrom(const KaraokeZipMember& member)
{
    return FenkPlaxZipMember{reinterpret_cast<const std::uint8_t*>(member.name.data()),
                             member.name.size(),
                             member.crc32,
                             member.compressedSize,
                             member.uncompressedSize,
                             member.localHeaderOffset,
                             member.method,
                             member.flags,
                             0};
}

const std::uint8_t* dataOf(const std::vector<std::uint8_t>& bytes)
{
    return bytes.empty() ? nullptr : bytes.data();
}

} // namespace

KaraokeZipLocation locateKaraokeZipDirectory(std::span<const std::uint8_t> tail,
                                             std::uint64_t archiveSize)
{
    if (archiveSize < kMinArchiveBytes || archiveSize > kMaxArchiveBytes ||
        tail.size() != std::min(archiveSize, kTailBytes)) {
        refuse(message::kEndBuffer);
    }
    FenkPlaxZipLocation location{};
    throwIfError(fenk_core_zip_locate(tail.data(), tail.size(), archiveSize, &location));
    if (location.entryCount < kMinEntries || location.entryCount > kMaxEntries ||
        location.directorySize < 1 || location.directorySize > kMaxDirectoryBytes ||
        std::uint64_t{location.directoryOffset} + location.directorySize > archiveSize) {
        refuse(message::kLocationOutput);
    }
    return KaraokeZipLocation{location.directoryOffset, location.directorySize,
                              static_cast<std::uint16_t>(location.entryCount)};
}

KaraokeZipPair inspectKaraokeZipDirectory(std::span<const std::uint8_t> directory,
                                          std::uint64_t directoryOffset,
                                          std::uint64_t archiveSize, std::uint64_t entryCount)
{
    if (directory.size() < 1 || directory.size() > kMaxDirectoryBytes ||
        archiveSize > kMaxArchiveBytes || entryCount < kMinEntries || entryCount > kMaxEntries ||
        directoryOffset > archiveSize || directory.size() > archiveSize - directoryOffset) {
        refuse(message::kPackageBounds);
    }
    FenkPlaxZipDirectory out{};
    DirectoryHandle owner;
    owner.handle = fenk_core_zip_directory(directory.data(), directory.size(), directoryOffset,
                                           archiveSize, entryCount, kAudioLimitBytes,
                                           kGraphicsLimitBytes, &out);
    if (owner.handle == nullptr) {
        if (out.errorLength == 0) {
            refuse(message::kDirectoryAbi);
        }
        throwIfError(FenkPlaxBytes{out.error, out.errorLength});
    }
    if (out.errorLength != 0 || out.memberCount != entryCount || out.members == nullptr ||
        out.audioIndex >= entryCount || out.graphicsIndex >= entryCount ||
        out.audioIndex == out.graphicsIndex) {
        refuse(message::kDirectoryOutput);
    }
    KaraokeZipPair pair;
    pair.members.reserve(static_cast<std::size_t>(entryCount));
    for (std::uint64_t i = 0; i < out.memberCount; ++i) {
        pair.members.push_back(memberFrom(out.members[i], directoryOffset));
    }
    pair.audio = pair.members[static_cast<std::size_t>(out.audioIndex)];
    pair.graphics = pair.members[static_cast<std::size_t>(out.graphicsIndex)];
    return pair;
}

KaraokeZipPair readKaraokeZipDirectory(std::istream& input, std::uint64_t archiveSize,
                                       const KaraokeZipCancel& cancel)
{
    if (mediaRejected<MediaPolicy::ZipArchiveSize>(archiveSize)) {
        refuse(message::kArchiveSize);
    }
    MetadataReader reader(input, archiveSize, cancel);
    const std::uint64_t tailBytes = std::min(archiveSize, kTailBytes);
    const std::vector<std::uint8_t> tail = reader.read(archiveSize - tailBytes, tailBytes);
    const KaraokeZipLocation location = locateKaraokeZipDirectory(tail, archiveSize);
    const std::uint64_t directoryOffset = location.directoryOffset;
    const std::vector<std::uint8_t> directory =
        reader.read(directoryOffset, location.directorySize);
    reader.askCancel();
    KaraokeZipPair pair =
        inspectKaraokeZipDirectory(directory, directoryOffset, archiveSize, location.entryCount);

    std::vector<FenkPlaxZipExtent> extents;
    extents.reserve(pair.members.size());
    std::uint64_t localExtraTotal = 0;
    for (KaraokeZipMember& member : pair.members) {
        const FenkPlaxZipMember flat = flatFrom(member);
        FenkPlaxZipLocalPlan plan{};
        const std::vector<std::uint8_t> header =
            reader.read(member.localHeaderOffset, kLocalHeaderBytes);
        throwIfError(fenk_core_zip_local(0, &flat, header.data(), header.size(), nullptr, 0,
                                         nullptr, 0, nullptr, 0, directoryOffset,
                                         localExtraTotal, &plan));
        if (plan.localExtraLength > kMaxExtraBytes || plan.dataOffset > directoryOffset ||
            plan.localNameLength != member.name.size() ||
            directoryOffset - plan.dataOffset < member.compressedSize) {
            refuse(message::kLocalPlan);
        }
        const std::uint64_t nameOffset = std::uint64_t{member.localHeaderOffset} + kLocalHeaderBytes;
        const std::vector<std::uint8_t> localName = reader.read(nameOffset, plan.localNameLength);
        localExtraTotal += plan.localExtraLength;
        if (mediaRejected<MediaPolicy::ZipLocalExtraBudget>(localExtraTotal)) {
            refuse(message::kLocalExtraLimit);
        }
        const std::vector<std::uint8_t> extra =
            reader.read(nameOffset + plan.localNameLength, plan.localExtraLength);
        throwIfError(fenk_core_zip_local(1, &flat, nullptr, 0, dataOf(localName), localName.size(),
                                         dataOf(extra), extra.size(), nullptr, 0,
                                         directoryOffset, localExtraTotal, &plan));
        const std::uint64_t dataEnd = std::uint64_t{plan.dataOffset} + member.compressedSize;
        std::vector<std::uint8_t> descriptor;
        if ((member.flags & kDescriptorFlag) != 0) {
            if (mediaRejected<MediaPolicy::ZipDescriptorSpan>(dataEnd, directoryOffset)) {
                refuse(message::kTruncatedDescriptor);
            }
            descriptor =
                reader.read(dataEnd, std::min(kMaxDescriptorBytes, directoryOffset - dataEnd));
        }
        throwIfError(fenk_core_zip_local(2, &flat, nullptr, 0, nullptr, 0, nullptr, 0,
                                         dataOf(descriptor), descriptor.size(), directoryOffset,
                                         localExtraTotal, &plan));
        if (plan.memberEnd < dataEnd || plan.memberEnd > directoryOffset) {
            refuse(message::kLocalExtent);
        }
        member.dataOffset = plan.dataOffset;
        if (member.name == pair.audio.name) {
            pair.audio.dataOffset = plan.dataOffset;
        }
        if (member.name == pair.graphics.name) {
            pair.graphics.dataOffset = plan.dataOffset;
        }
        extents.push_back(FenkPlaxZipExtent{member.localHeaderOffset, plan.memberEnd});
    }
    throwIfError(fenk_core_zip_extents(extents.data(), extents.size()));
    return pair;
}

std::shared_ptr<const KaraokeZipIdentity> karaokeZipIdentity(const KaraokeZipPair& pair)
{
    return std::make_shared<const KaraokeZipIdentity>(
        KaraokeZipIdentity{pair.audio.name, pair.audio.crc32, pair.audio.uncompressedSize,
                           pair.graphics.name, pair.graphics.crc32, pair.graphics.uncompressedSize});
}

} // namespace fenk::core
