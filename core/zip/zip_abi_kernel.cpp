#include "core/zip/zip_abi_kernel.h"

#include "core/primitives/abi_ranges.h"
#include "core/text/text_kernel.h"
#include "core/zip/zip_metadata_kernel.h"

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace zip = fenk::kernels::zip;
namespace message = fenk::kernels::zip::message;
using fenk::kernels::bytesUsable;
using fenk::kernels::rangesOverlap;
using fenk::kernels::recordUsable;

struct FenkPlaxZipDirectoryHandle {
    std::vector<std::string> names;
    std::vector<FenkPlaxZipMember> members;
};

namespace {

constexpr std::uint64_t kMaxLocateTail = zip::kTailBytes;
constexpr std::uint64_t kHeaderFieldCount = 13;
static_assert(sizeof(zip::HeaderFields) == kHeaderFieldCount * sizeof(uint32_t));

FenkPlaxBytes view(const char* text)
{
    if (text == nullptr) {
        return FenkPlaxBytes{nullptr, 0};
    }
    return FenkPlaxBytes{reinterpret_cast<const uint8_t*>(text), std::strlen(text)};
}

bool bufferFits(const void* data, std::uint64_t length, std::uint64_t limit)
{
    return length <= limit && bytesUsable(data, length);
}

zip::CentralView centralView(const FenkPlaxZipMember& m)
{
    return zip::CentralView{m.name,           static_cast<std::size_t>(m.nameLength),
                            m.crc32,          m.compressedSize,
                            m.uncompressedSize, m.localHeaderOffset,
                            m.method,         m.flags};
}

zip::LocalPlan toPlan(const FenkPlaxZipLocalPlan& p)
{
    return zip::LocalPlan{p.dataOffset,          p.localNameLength,       p.localExtraLength,
                          p.localCrc32,          p.localCompressedSize,   p.localUncompressedSize,
                          p.memberEnd,           p.reserved};
}

void fromPlan(const zip::LocalPlan& p, FenkPlaxZipLocalPlan& out)
{
    out = FenkPlaxZipLocalPlan{p.dataOffset,          p.localNameLength,     p.localExtraLength,
                               p.localCrc32,          p.localCompressedSize, p.localUncompressedSize,
                               p.memberEnd,           p.reserved};
}

FenkPlaxBytes localStage(uint32_t stage, const FenkPlaxZipMember* member, const uint8_t* header,
                         size_t headerLength, const uint8_t* name, size_t nameLength,
                         const uint8_t* extra, size_t extraLength, const uint8_t* descriptor,
                         size_t descriptorLength, uint64_t directoryOffset,
                         uint64_t localExtraSoFar, FenkPlaxZipLocalPlan* plan)
{
    if (!recordUsable(member) || !recordUsable(plan) ||
        !bufferFits(member->name, member->nameLength, zip::kMaxNameBytes) ||
        fenk_core_plax::text::utf8_valid_prefix(member->name, member->nameLength) != member->nameLength ||
        directoryOffset > zip::kMaxArchiveBytes || rangesOverlap(member, sizeof *member, plan, sizeof *plan) ||
        rangesOverlap(member->name, member->nameLength, plan, sizeof *plan)) {
        return view(message::kAbiRange);
    }
    const zip::CentralView central = centralView(*member);
    zip::LocalPlan working = toPlan(*plan);
    const char* error = nullptr;
    switch (stage) {
    case 0:
        if (!bufferFits(header, headerLength, zip::kLocalHeaderBytes) ||
            rangesOverlap(header, headerLength, plan, sizeof *plan)) {
            return view(message::kAbiRange);
        }
        error = zip::localHeader(central, header, headerLength, directoryOffset, working);
        break;
    case 1:
        if (!bufferFits(name, nameLength, zip::kMaxNameBytes) ||
            !bufferFits(extra, extraLength, zip::kMaxExtraBytes) ||
            rangesOverlap(name, nameLength, plan, sizeof *plan) ||
            rangesOverlap(extra, extraLength, plan, sizeof *plan)) {
            return view(message::kAbiRange);
        }
        error = zip::localBody(central, name, nameLength, extra, extraLength, localExtraSoFar,
                               working);
        break;
    case 2:
        if (!bufferFits(descriptor, descriptorLength, zip::kMaxDescriptorBytes) ||
            rangesOverlap(descriptor, descriptorLength, plan, sizeof *plan) ||
            directoryOffset < std::uint64_t{plan->dataOffset} + member->compressedSize) {
            return view(message::kAbiRange);
        }
        error = zip::descriptor(central, descriptor, descriptorLength, directoryOffset, working);
        break;
    default:
        return view(message::kAbiStage);
    }
    if (error == nullptr) {
        fromPlan(working, *plan);
    }
    return view(error);
}

} // namespace

extern "C" {

FenkPlaxBytes fenk_core_zip_locate(const uint8_t* tail, size_t tailLength, uint64_t archiveSize,
                                   FenkPlaxZipLocation* location)
{
    if (!recordUsable(location) || !bufferFits(tail, tailLength, kMaxLocateTail) ||
        rangesOverlap(tail, tailLength, location, sizeof *location)) {
        return view(message::kAbiRange);
    }
    zip::Location found{};
    const char* error = zip::locate(tail, tailLength, archiveSize, found);
    if (error == nullptr) {
        *location = FenkPlaxZipLocation{found.directoryOffset, found.directorySize,
                                        found.entryCount};
    }
    return view(error);
}

FenkPlaxZipDirectoryHandle* fenk_core_zip_directory(const uint8_t* directory, size_t length,
                                                    uint64_t directoryOffset, uint64_t archiveSize,
                                                    uint64_t entryCount, uint64_t audioLimit,
                                                    uint64_t graphicsLimit,
                                                    FenkPlaxZipDirectory* out)
{
    if (!recordUsable(out) || !bufferFits(directory, length, zip::kMaxDirectoryBytes) ||
        rangesOverlap(directory, length, out, sizeof *out)) {
        return nullptr;
    }
    auto fail = [out](const char* text) -> FenkPlaxZipDirectoryHandle* {
        const FenkPlaxBytes error = view(text);
        out->error = error.data;
        out->errorLength = error.length;
        return nullptr;
    };
    try {
        zip::Directory parsed;
        const char* error = zip::inspect(directory, length, directoryOffset, archiveSize,
                                         entryCount, audioLimit, graphicsLimit, parsed);
        if (error != nullptr) {
            return fail(error);
        }
        auto* handle = new FenkPlaxZipDirectoryHandle;
        handle->names.reserve(parsed.members.size());
        handle->members.reserve(parsed.members.size());
        for (zip::Member& m : parsed.members) {
            handle->names.push_back(std::move(m.name));
        }
        for (std::size_t i = 0; i < parsed.members.size(); ++i) {
            const zip::Member& m = parsed.members[i];
            const std::string& name = handle->names[i];
            handle->members.push_back(FenkPlaxZipMember{
                reinterpret_cast<const uint8_t*>(name.data()), name.size(), m.crc32,
                m.compressedSize, m.uncompressedSize, m.localHeaderOffset, m.method, m.flags, 0});
        }
        // A non-null placeholder: success is told by errorLength 0.
        out->error = reinterpret_cast<const uint8_t*>("");
        out->errorLength = 0;
        out->members = handle->members.data();
        out->memberCount = handle->members.size();
        out->audioIndex = parsed.audio;
        out->graphicsIndex = parsed.graphics;
        return handle;
    } catch (...) {
        return fail(message::kPanic);
    }
}

void fenk_core_zip_directory_free(FenkPlaxZipDirectoryHandle* handle)
{
    delete handle;
}

FenkPlaxBytes fenk_core_zip_local(uint32_t stage, const FenkPlaxZipMember* member,
                                  const uint8_t* header, size_t headerLength, const uint8_t* name,
                                  size_t nameLength, const uint8_t* extra, size_t extraLength,
                                  const uint8_t* descriptor, size_t descriptorLength,
                                  uint64_t directoryOffset, uint64_t localExtraSoFar,
                                  FenkPlaxZipLocalPlan* plan)
{
    return localStage(stage, member, header, headerLength, name, nameLength, extra, extraLength,
                      descriptor, descriptorLength, directoryOffset, localExtraSoFar, plan);
}

FenkPlaxBytes fenk_core_zip_extents(const FenkPlaxZipExtent* extents, size_t count)
{
    if (count < 1 || count > zip::kMaxEntries || !recordUsable(extents)) {
        return view(message::kAbiRange);
    }
    try {
        std::vector<zip::Extent> sorted(count);
        for (std::size_t i = 0; i < count; ++i) {
            sorted[i] = zip::Extent{extents[i].start, extents[i].end};
        }
        return view(zip::checkExtents(sorted.data(), sorted.size()));
    } catch (...) {
        return view(message::kPanic);
    }
}

bool fenk_core_zip_header(const uint8_t* bytes, size_t length, uint32_t kind, uint32_t* out13)
{
    if (kind > 1 || !bufferFits(bytes, length, zip::kMaxDirectoryBytes) || !recordUsable(out13) ||
        fenk::kernels::rangeWraps(out13, kHeaderFieldCount * sizeof(uint32_t)) ||
        rangesOverlap(bytes, length, out13, kHeaderFieldCount * sizeof(uint32_t))) {
        return false;
    }
    zip::HeaderFields f{};
    if (!zip::decodeHeader(bytes, length, static_cast<int>(kind), f)) {
        return false;
    }
    const uint32_t fields[kHeaderFieldCount] = {
        f.signature,    f.versionNeeded, f.flags,         f.method,      f.crc32,
        f.compressedSize, f.uncompressedSize, f.nameLength, f.extraLength, f.commentLength,
        f.diskStart,    f.externalAttributes, f.localHeaderOffset};
    std::memcpy(out13, fields, sizeof fields);
    return true;
}

int64_t fenk_core_zip_integer(const uint8_t* bytes, size_t length, size_t index, uint32_t width)
{
    std::uint32_t value = 0;
    if (!bufferFits(bytes, length, zip::kMaxDirectoryBytes) ||
        !zip::readInteger(bytes, length, index, width, value)) {
        return std::numeric_limits<int64_t>::min();
    }
    return value;
}

uint32_t fenk_core_zip_rules(const uint32_t* fields13, uint64_t directoryOffset,
                             uint64_t uncompressedSoFar, uint32_t isDirectory)
{
    if (!recordUsable(fields13) ||
        fenk::kernels::rangeWraps(fields13, kHeaderFieldCount * sizeof(uint32_t))) {
        return 0xFFFFFFFF;
    }
    zip::HeaderFields f{};
    std::memcpy(&f, fields13, sizeof f);
    return zip::entryRules(f, directoryOffset, uncompressedSoFar, isDirectory != 0);
}

uint32_t fenk_core_zip_text(const uint8_t* bytes, size_t length, uint32_t kind, uint32_t utf8Flag)
{
    if (kind > 1 || !bufferFits(bytes, length, zip::kMaxDirectoryBytes)) {
        return 7;
    }
    return kind == 1 ? zip::nameVerdict(bytes, length, utf8Flag != 0)
                     : zip::extraVerdict(bytes, length);
}

} // extern "C"
