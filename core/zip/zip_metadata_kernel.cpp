#include "core/zip/zip_metadata_kernel.h"

#include "core/primitives/stability_kernel.h"
#include "core/primitives/policy_kernel.h"
#include "core/text/unicode_fold_kernel.h"
#include "core/text/text_kernel.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string_view>

namespace fenk::kernels::zip {
namespace {

constexpr std::uint32_t kMaxVersionNeeded = 20;
// Bits 1 and 2 only choose the deflate level; bit 0 (encryption) never passes.
// Info-ZIP keeps the level bits on members it falls back to storing, so they
// are allowed on stored members too, where they mean nothing.
constexpr std::uint32_t kLevelFlags = 0x0006;
constexpr std::uint32_t kAllowedFlags = kDescriptorFlag | kUtf8NameFlag | kLevelFlags;
constexpr std::uint32_t kSaturated32 = 0xFFFFFFFF;

std::uint32_t le16(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}

std::uint32_t le32(const std::uint8_t* p)
{
    return le16(p) | le16(p + 2) << 16;
}

bool endsWithSlash(const std::string& name)
{
    return !name.empty() && name.back() == '/';
}

// The stem of a karaoke candidate and which list it joins: the companion
// key cut at its last "."; only ".mp3" and ".cdg" count.
enum class Kind { None, Audio, Graphics };

Kind karaokeKind(const std::string& key, std::string* stem)
{
    const std::size_t dot = key.rfind('.');
    if (dot == std::string::npos || key.size() - dot != 4) {
        return Kind::None;
    }
    const std::string_view extension(key.data() + dot, 4);
    const Kind kind = extension == ".mp3" ? Kind::Audio
                      : extension == ".cdg" ? Kind::Graphics
                                            : Kind::None;
    if (kind != Kind::None && stem != nullptr) {
        stem->assign(key, 0, dot);
    }
    return kind;
}

} // namespace

bool readInteger(const std::uint8_t* bytes, std::size_t length, std::size_t index,
                 std::size_t width, std::uint32_t& out) noexcept
{
    if ((width != 2 && width != 4) || index > length || length - index < width) {
        return false;
    }
    out = width == 2 ? le16(bytes + index) : le32(bytes + index);
    return true;
}

bool decodeHeader(const std::uint8_t* bytes, std::size_t length, int kind,
                  HeaderFields& out) noexcept
{
    if (kind == 0) {
        if (length < kCentralHeaderBytes) {
            return false;
        }
        out = HeaderFields{le32(bytes),      le16(bytes + 6),  le16(bytes + 8),  le16(bytes + 10),
                           le32(bytes + 16), le32(bytes + 20), le32(bytes + 24), le16(bytes + 28),
                           le16(bytes + 30), le16(bytes + 32), le16(bytes + 34), le32(bytes + 38),
                           le32(bytes + 42)};
        return true;
    }
    if (kind == 1) {
        if (length < kLocalHeaderBytes) {
            return false;
        }
        out = HeaderFields{le32(bytes),      le16(bytes + 4),  le16(bytes + 6),  le16(bytes + 8),
                           le32(bytes + 14), le32(bytes + 18), le32(bytes + 22), le16(bytes + 26),
                           le16(bytes + 28), 0,                0,                0,
                           0};
        return true;
    }
    return false;
}

std::uint32_t entryRules(const HeaderFields& f, std::uint64_t directoryOffset,
                         std::uint64_t expandedSoFar, bool isDirectory) noexcept
{
    std::uint32_t mask = 0;
    // The top byte of the external attributes holds mode bits 8-15 of a
    // Unix mode; only the file type is consulted, not the host system.
    const std::uint64_t unixType = (f.externalAttributes >> 16) & 0xF000;
    if (fenk_core_policy_ZipUnixType(unixType, isDirectory ? 1 : 0)) {
        mask |= 1;
    }
    if (fenk_core_policy_ZipMemberExtent(f.localHeaderOffset, directoryOffset, f.nameLength,
                                         f.compressedSize)) {
        mask |= 2;
    }
    if (fenk_core_policy_ZipStoredSize(f.method, f.compressedSize, f.uncompressedSize)) {
        mask |= 4;
    }
    if (fenk_core_policy_ZipExpandedBudget(fenk_core_saturating_sum(expandedSoFar, f.uncompressedSize))) {
        mask |= 8;
    }
    if (fenk_core_policy_ZipEmptyDirectory(isDirectory ? 1 : 0, f.compressedSize,
                                           f.uncompressedSize)) {
        mask |= 16;
    }
    if (fenk_core_policy_ZipKaraokePayload(f.uncompressedSize)) {
        mask |= 32;
    }
    return mask;
}

std::uint32_t nameVerdict(const std::uint8_t* name, std::size_t length, bool utf8Flag) noexcept
{
    if (fenk_core_policy_ZipMemberName(name, length)) {
        return 4;
    }
    if (fenk_core_plax::text::utf8_valid_prefix(name, length) != length) {
        return 5;
    }
    if (fenk_core_policy_ZipLegacyEncoding(name, length, utf8Flag ? 1 : 0)) {
        return 6;
    }
    // A trailing "/" ends the walk without an empty last component.
    std::size_t start = 0;
    for (;;) {
        const void* slash = std::memchr(name + start, '/', length - start);
        const std::size_t end =
            slash == nullptr ? length : static_cast<const std::uint8_t*>(slash) - name;
        if (fenk_core_policy_ZipPathComponent(name + start, end - start)) {
            return 7;
        }
        if (end == length || end + 1 == length) {
            return 0;
        }
        start = end + 1;
    }
}

std::uint32_t extraVerdict(const std::uint8_t* extra, std::size_t length) noexcept
{
    std::size_t at = 0;
    while (at < length) {
        const std::size_t left = length - at;
        if (fenk_core_policy_ZipExtraHeader(left)) {
            return 1;
        }
        if (fenk_core_policy_ZipExtraKind(le16(extra + at))) {
            return 2;
        }
        const std::uint32_t payload = le16(extra + at + 2);
        if (fenk_core_policy_ZipExtraPayload(payload, left)) {
            return 3;
        }
        at += 4 + payload;
    }
    return 0;
}

const char* locate(const std::uint8_t* tail, std::size_t tailLength, std::uint64_t archiveSize,
                   Location& out) noexcept
{
    if (archiveSize < kMinArchiveBytes || archiveSize > kMaxArchiveBytes ||
        tailLength != std::min<std::uint64_t>(archiveSize, kTailBytes)) {
        return message::kEndBuffer;
    }
    // The end record is the one whose comment reaches exactly to the end of
    // the file; a stray signature inside a comment does not qualify.
    const std::uint8_t* record = nullptr;
    std::size_t comment = 0;
    for (std::size_t c = 0; c + kEndRecordBytes <= tailLength; ++c) {
        const std::uint8_t* candidate = tail + tailLength - kEndRecordBytes - c;
        if (le32(candidate) == kEndSignature && le16(candidate + 20) == c) {
            record = candidate;
            comment = c;
            break;
        }
    }
    if (record == nullptr) {
        return message::kEndMissing;
    }
    const std::uint32_t disk = le16(record + 4);
    const std::uint32_t directoryDisk = le16(record + 6);
    const std::uint32_t entriesHere = le16(record + 8);
    const std::uint32_t entries = le16(record + 10);
    const std::uint32_t size = le32(record + 12);
    const std::uint32_t offset = le32(record + 16);
    if (entries == 0xFFFF || disk != 0 || directoryDisk != 0 || entriesHere != entries ||
        size == kSaturated32 || offset == kSaturated32) {
        return message::kSplitOrZip64;
    }
    if (entries < kMinEntries || entries > kMaxEntries || size < 1 || size > kMaxDirectoryBytes ||
        std::uint64_t{offset} + size + kEndRecordBytes + comment != archiveSize) {
        return message::kEndGeometry;
    }
    out = Location{offset, size, entries};
    return nullptr;
}

const char* inspect(const std::uint8_t* directory, std::size_t length,
                    std::uint64_t directoryOffset, std::uint64_t archiveSize,
                    std::uint64_t entryCount, std::uint64_t audioLimit,
                    std::uint64_t graphicsLimit, Directory& out)
{
    if (length < 1 || length > kMaxDirectoryBytes || archiveSize > kMaxArchiveBytes ||
        entryCount < kMinEntries || entryCount > kMaxEntries || directoryOffset > archiveSize ||
        length > archiveSize - directoryOffset) {
        return message::kPackageBounds;
    }
    Directory result;
    result.members.reserve(entryCount);
    std::set<std::string> keys;
    std::set<std::uint32_t> offsets;
    struct Candidates {
        std::vector<std::size_t> audio;
        std::vector<std::size_t> graphics;
    };
    // Ordered by key bytes, so pairing visits stems in ascending byte order.
    std::map<std::string, Candidates> stems;
    std::uint64_t expanded = 0;
    std::size_t at = 0;
    for (std::uint64_t entry = 0; entry < entryCount; ++entry) {
        const std::size_t left = length - at;
        const std::uint8_t* p = directory + at;
        HeaderFields f{};
        if (!decodeHeader(p, left, 0, f) || f.signature != kCentralSignature) {
            return message::kDirectorySignature;
        }
        const std::uint64_t recordBytes =
            kCentralHeaderBytes + std::uint64_t{f.nameLength} + f.extraLength + f.commentLength;
        if (fenk_core_policy_ZipCentralRecordLength(recordBytes, left)) {
            return message::kTruncatedEntry;
        }
        const std::uint8_t* name = p + kCentralHeaderBytes;
        switch (extraVerdict(name + f.nameLength, f.extraLength)) {
        case 1: return message::kTruncatedExtra;
        case 2: return message::kZip64Extra;
        case 3: return message::kTruncatedExtraPayload;
        default: break;
        }
        if (f.versionNeeded > kMaxVersionNeeded || (f.method != 0 && f.method != 8) ||
            (f.flags & ~kAllowedFlags) != 0 || f.diskStart != 0 ||
            f.compressedSize == kSaturated32 || f.uncompressedSize == kSaturated32 ||
            f.localHeaderOffset == kSaturated32) {
            return message::kUnsupported;
        }
        switch (nameVerdict(name, f.nameLength, (f.flags & kUtf8NameFlag) != 0)) {
        case 4: return message::kUnsafeName;
        case 5: return message::kNameEncoding;
        case 6: return message::kLegacyName;
        case 7: return message::kUnsafeComponent;
        default: break;
        }
        Member member;
        member.name.assign(reinterpret_cast<const char*>(name), f.nameLength);
        std::string key = fenk_core_plax::unicode_fold::companion_key(member.name);
        if (!offsets.insert(f.localHeaderOffset).second || keys.count(key) != 0) {
            return message::kDuplicate;
        }
        const bool isDirectory = endsWithSlash(member.name);
        const std::uint32_t rules = entryRules(f, directoryOffset, expanded, isDirectory);
        if (rules & 1) {
            return message::kSpecialMember;
        }
        if (rules & 2) {
            return message::kExtentOverlapsDirectory;
        }
        if (rules & 4) {
            return message::kStoredSize;
        }
        if (rules & 8) {
            return message::kExpandedLimit;
        }
        expanded = fenk_core_saturating_sum(expanded, f.uncompressedSize);
        if (rules & 16) {
            return message::kNonemptyDirectory;
        }
        member.crc32 = f.crc32;
        member.compressedSize = f.compressedSize;
        member.uncompressedSize = f.uncompressedSize;
        member.localHeaderOffset = f.localHeaderOffset;
        member.method = static_cast<std::uint16_t>(f.method);
        member.flags = static_cast<std::uint16_t>(f.flags);
        const std::size_t index = result.members.size();
        result.members.push_back(std::move(member));
        if (!isDirectory) {
            std::string stem;
            const Kind kind = karaokeKind(key, &stem);
            if (kind != Kind::None) {
                if (rules & 32) {
                    return message::kEmptyKaraokeMember;
                }
                Candidates& candidates = stems[stem];
                (kind == Kind::Audio ? candidates.audio : candidates.graphics).push_back(index);
            }
        }
        keys.insert(std::move(key));
        at += static_cast<std::size_t>(recordBytes);
    }
    if (fenk_core_policy_ZipCountMatchesBytes(at, length)) {
        return message::kCountSizeMismatch;
    }
    std::uint64_t pairs = 0;
    const Candidates* paired = nullptr;
    for (const auto& [stem, candidates] : stems) {
        if (candidates.audio.empty() || candidates.graphics.empty()) {
            continue;
        }
        ++pairs;
        if (paired == nullptr) {
            paired = &candidates;
        }
        if (fenk_core_policy_ZipPairAmbiguity(pairs, candidates.audio.size(),
                                              candidates.graphics.size())) {
            return message::kAmbiguousPairs;
        }
    }
    if (fenk_core_policy_ZipSinglePair(pairs)) {
        return message::kNoPair;
    }
    result.audio = paired->audio.front();
    result.graphics = paired->graphics.front();
    if (result.members[result.audio].uncompressedSize > audioLimit) {
        return message::kAudioLimit;
    }
    if (result.members[result.graphics].uncompressedSize > graphicsLimit) {
        return message::kGraphicsLimit;
    }
    out = std::move(result);
    return nullptr;
}

const char* localHeader(const CentralView& member, const std::uint8_t* header,
                        std::size_t headerLength, std::uint64_t directoryOffset,
                        LocalPlan& plan) noexcept
{
    // Tested field by field as far as the header reaches.
    if (headerLength < 4) {
        return message::kTruncatedDirectory;
    }
    if (le32(header) != kLocalSignature) {
        return message::kLocalDisagrees;
    }
    if (headerLength < 6) {
        return message::kTruncatedDirectory;
    }
    if (le16(header + 4) > kMaxVersionNeeded) {
        return message::kLocalDisagrees;
    }
    if (headerLength < 8) {
        return message::kTruncatedDirectory;
    }
    if (le16(header + 6) != member.flags) {
        return message::kLocalDisagrees;
    }
    if (headerLength < 10) {
        return message::kTruncatedDirectory;
    }
    if (le16(header + 8) != member.method) {
        return message::kLocalDisagrees;
    }
    if (headerLength < kLocalHeaderBytes) {
        return message::kTruncatedDirectory;
    }
    HeaderFields f{};
    decodeHeader(header, headerLength, 1, f);
    const std::uint64_t dataOffset =
        std::uint64_t{member.localHeaderOffset} + kLocalHeaderBytes + f.nameLength + f.extraLength;
    if (f.nameLength != member.nameLength || dataOffset > directoryOffset ||
        directoryOffset - dataOffset < member.compressedSize) {
        return message::kLocalGeometry;
    }
    plan.dataOffset = static_cast<std::uint32_t>(dataOffset);
    plan.localNameLength = f.nameLength;
    plan.localExtraLength = f.extraLength;
    plan.localCrc32 = f.crc32;
    plan.localCompressedSize = f.compressedSize;
    plan.localUncompressedSize = f.uncompressedSize;
    plan.memberEnd = 0;
    return nullptr;
}

const char* localBody(const CentralView& member, const std::uint8_t* name,
                      std::size_t nameLength, const std::uint8_t* extra, std::size_t extraLength,
                      std::uint64_t localExtraSoFar, const LocalPlan& plan) noexcept
{
    if (fenk_core_policy_ZipLocalExtraBudget(localExtraSoFar)) {
        return message::kLocalExtraLimit;
    }
    switch (extraVerdict(extra, extraLength)) {
    case 1: return message::kTruncatedExtra;
    case 2: return message::kZip64Extra;
    case 3: return message::kTruncatedExtraPayload;
    default: break;
    }
    if (nameLength != member.nameLength ||
        (nameLength != 0 && std::memcmp(name, member.name, nameLength) != 0)) {
        return message::kLocalName;
    }
    if ((member.flags & kDescriptorFlag) == 0) {
        if (plan.localCrc32 != member.crc32 || plan.localCompressedSize != member.compressedSize ||
            plan.localUncompressedSize != member.uncompressedSize) {
            return message::kLocalSizes;
        }
        return nullptr;
    }
    auto zeroOrEqual = [](std::uint32_t local, std::uint32_t central) {
        return local == 0 || local == central;
    };
    if (!zeroOrEqual(plan.localCrc32, member.crc32) ||
        !zeroOrEqual(plan.localCompressedSize, member.compressedSize) ||
        !zeroOrEqual(plan.localUncompressedSize, member.uncompressedSize)) {
        return message::kDescriptorLocalFields;
    }
    return nullptr;
}

const char* descriptor(const CentralView& member, const std::uint8_t* bytes, std::size_t length,
                       std::uint64_t directoryOffset, LocalPlan& plan) noexcept
{
    const std::uint64_t dataEnd = std::uint64_t{plan.dataOffset} + member.compressedSize;
    if ((member.flags & kDescriptorFlag) == 0) {
        plan.memberEnd = static_cast<std::uint32_t>(dataEnd);
        return nullptr;
    }
    if (fenk_core_policy_ZipDescriptorSpan(dataEnd, directoryOffset)) {
        return message::kTruncatedDescriptor;
    }
    if (length >= 16 && le32(bytes) == kDescriptorSignature && le32(bytes + 4) == member.crc32 &&
        le32(bytes + 8) == member.compressedSize && le32(bytes + 12) == member.uncompressedSize) {
        plan.memberEnd = static_cast<std::uint32_t>(dataEnd + 16);
        return nullptr;
    }
    const std::uint32_t expected[3] = {member.crc32, member.compressedSize, member.uncompressedSize};
    for (std::size_t i = 0; i < 3; ++i) {
        if (length < 4 * (i + 1)) {
            return message::kTruncatedDirectory;
        }
        if (le32(bytes + 4 * i) != expected[i]) {
            return message::kDescriptorDisagrees;
        }
    }
    plan.memberEnd = static_cast<std::uint32_t>(dataEnd + 12);
    return nullptr;
}

const char* checkExtents(Extent* extents, std::size_t count) noexcept
{
    std::sort(extents, extents + count, [](const Extent& a, const Extent& b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    for (std::size_t i = 1; i < count; ++i) {
        if (fenk_core_policy_ZipOverlap(extents[i].start, extents[i - 1].end)) {
            return message::kOverlapping;
        }
    }
    return nullptr;
}

} // namespace fenk::kernels::zip
