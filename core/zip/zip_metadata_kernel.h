#pragma once

// The karaoke ZIP parser behind the flat ZIP entry points: end record,
// central directory and pairing, local header stages, extents. Works on
// byte buffers only; every step answers nullptr or the exact refusal text
// (a static string). May throw std::bad_alloc or a Unicode table fault; the
// flat entry points contain that.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fenk::kernels::zip {

inline constexpr std::uint64_t kEndRecordBytes = 22;
inline constexpr std::uint64_t kMaxCommentBytes = 65535;
inline constexpr std::uint64_t kTailBytes = kEndRecordBytes + kMaxCommentBytes;
inline constexpr std::uint64_t kMinArchiveBytes = 22;
inline constexpr std::uint64_t kMaxArchiveBytes = 536870912;
inline constexpr std::uint64_t kMaxDirectoryBytes = 8388608;
inline constexpr std::uint64_t kMinEntries = 2;
inline constexpr std::uint64_t kMaxEntries = 4096;
inline constexpr std::uint64_t kCentralHeaderBytes = 46;
inline constexpr std::uint64_t kLocalHeaderBytes = 30;
inline constexpr std::uint64_t kMaxNameBytes = 1024;
inline constexpr std::uint64_t kMaxExtraBytes = 65535;
inline constexpr std::uint64_t kMaxLocalExtraTotal = 8388608;
inline constexpr std::uint64_t kMaxDescriptorBytes = 16;
inline constexpr std::uint64_t kAudioLimitBytes = 268435456;
inline constexpr std::uint64_t kGraphicsLimitBytes = 67108864;

inline constexpr std::uint32_t kCentralSignature = 0x02014b50;
inline constexpr std::uint32_t kLocalSignature = 0x04034b50;
inline constexpr std::uint32_t kEndSignature = 0x06054b50;
inline constexpr std::uint32_t kDescriptorSignature = 0x08074b50;
inline constexpr std::uint16_t kDescriptorFlag = 1u << 3;
inline constexpr std::uint16_t kUtf8NameFlag = 1u << 11;

// The refusal texts of the ZIP reader, kernels and wrapper alike: the one
// table callers and tests see.
namespace message {
inline constexpr const char* kAbiRange = "Invalid ZIP ABI range";
inline constexpr const char* kAbiStage = "Invalid ZIP ABI stage";
inline constexpr const char* kPanic = "Plax ZIP parser contained a panic";
inline constexpr const char* kEndBuffer = "Invalid ZIP end-record buffer/size";
inline constexpr const char* kEndMissing = "ZIP end record is missing or truncated";
inline constexpr const char* kSplitOrZip64 = "Split/ZIP64 archive is unsupported";
inline constexpr const char* kEndGeometry = "Invalid ZIP end-record directory geometry";
inline constexpr const char* kPackageBounds = "ZIP directory exceeds package bounds";
inline constexpr const char* kDirectorySignature = "Invalid ZIP directory signature/count";
inline constexpr const char* kTruncatedEntry = "Truncated ZIP directory entry";
inline constexpr const char* kTruncatedExtra = "Truncated ZIP extra field";
inline constexpr const char* kZip64Extra = "ZIP64 extra field is unsupported";
inline constexpr const char* kTruncatedExtraPayload = "Truncated ZIP extra field payload";
inline constexpr const char* kUnsupported = "Unsupported ZIP method/flags/disk/ZIP64";
inline constexpr const char* kUnsafeName = "Unsafe ZIP member name";
inline constexpr const char* kNameEncoding = "Invalid ZIP filename encoding";
inline constexpr const char* kLegacyName = "Legacy ZIP filenames require explicit decoding";
inline constexpr const char* kUnsafeComponent = "Unsafe ZIP path component";
inline constexpr const char* kDuplicate = "Duplicate ZIP member identity";
inline constexpr const char* kSpecialMember = "ZIP symlink or special member is unsupported";
inline constexpr const char* kExtentOverlapsDirectory = "ZIP member extent overlaps directory";
inline constexpr const char* kStoredSize = "Stored ZIP size mismatch";
inline constexpr const char* kExpandedLimit = "ZIP expanded size exceeds limit";
inline constexpr const char* kNonemptyDirectory = "Nonempty ZIP directory member";
inline constexpr const char* kEmptyKaraokeMember = "Empty karaoke ZIP member";
inline constexpr const char* kCountSizeMismatch = "ZIP directory count/size mismatch";
inline constexpr const char* kAmbiguousPairs = "Ambiguous MP3+G ZIP pairs";
inline constexpr const char* kNoPair = "ZIP has no matched MP3/CDG pair";
inline constexpr const char* kAudioLimit = "ZIP audio exceeds the 256 MiB playback input limit";
inline constexpr const char* kGraphicsLimit = "ZIP graphics exceeds the 64 MiB CDG input limit";
inline constexpr const char* kTruncatedDirectory = "Truncated ZIP directory";
inline constexpr const char* kLocalDisagrees = "ZIP local header disagrees with directory";
inline constexpr const char* kLocalGeometry = "ZIP local member geometry exceeds data region";
inline constexpr const char* kLocalExtraLimit = "ZIP local extra fields exceed metadata limit";
inline constexpr const char* kLocalName = "ZIP local filename disagrees with directory";
inline constexpr const char* kLocalSizes = "ZIP local sizes/CRC disagree with directory";
inline constexpr const char* kDescriptorLocalFields = "ZIP descriptor local fields disagree with directory";
inline constexpr const char* kTruncatedDescriptor = "Truncated ZIP data descriptor";
inline constexpr const char* kDescriptorDisagrees = "ZIP data descriptor disagrees with directory";
inline constexpr const char* kOverlapping = "Overlapping ZIP members";
// The wrapper's own checks: file reading and the kernel contract.
inline constexpr const char* kArchiveSize = "ZIP file size exceeds bounds";
inline constexpr const char* kReadBounds = "ZIP read exceeds file bounds";
inline constexpr const char* kSeek = "Unable to seek ZIP metadata";
inline constexpr const char* kCancelled = "ZIP inspection cancelled";
inline constexpr const char* kShortRead = "Truncated ZIP metadata read";
inline constexpr const char* kErrorView = "Invalid Plax ZIP error view";
inline constexpr const char* kDirectoryAbi = "Invalid Plax ZIP directory ABI range";
inline constexpr const char* kLocationOutput = "Invalid Plax ZIP location output";
inline constexpr const char* kDirectoryOutput = "Invalid Plax ZIP directory output";
inline constexpr const char* kMemberOutput = "Invalid Plax ZIP member output";
inline constexpr const char* kLocalPlan = "Invalid Plax ZIP local plan";
inline constexpr const char* kLocalExtent = "Invalid Plax ZIP local extent";
} // namespace message

// The thirteen central-header fields in the order the header decoder
// answers them; a local header fills the first nine and zeros.
struct HeaderFields {
    std::uint32_t signature;
    std::uint32_t versionNeeded;
    std::uint32_t flags;
    std::uint32_t method;
    std::uint32_t crc32;
    std::uint32_t compressedSize;
    std::uint32_t uncompressedSize;
    std::uint32_t nameLength;
    std::uint32_t extraLength;
    std::uint32_t commentLength;
    std::uint32_t diskStart;
    std::uint32_t externalAttributes;
    std::uint32_t localHeaderOffset;
};

// Little-endian field of `width` bytes (2 or 4) at `index`; false when it
// does not fit.
bool readInteger(const std::uint8_t* bytes, std::size_t length, std::size_t index,
                 std::size_t width, std::uint32_t& out) noexcept;

// kind 0: central header (at least 46 bytes); kind 1: local header (30).
bool decodeHeader(const std::uint8_t* bytes, std::size_t length, int kind,
                  HeaderFields& out) noexcept;

// Rule bits of one central entry: 1 forbidden Unix type, 2 member extent
// reaches the directory, 4 stored size mismatch, 8 running expanded total
// above 512 MiB, 16 directory with sizes, 32 uncompressed size 0.
std::uint32_t entryRules(const HeaderFields& fields, std::uint64_t directoryOffset,
                         std::uint64_t expandedSoFar, bool isDirectory) noexcept;

// Member name: 0 accepted, 4 unsafe name, 5 invalid UTF-8, 6 legacy
// encoding, 7 unsafe path component.
std::uint32_t nameVerdict(const std::uint8_t* name, std::size_t length, bool utf8Flag) noexcept;

// Extra-field block: 0 accepted, 1 truncated header, 2 ZIP64, 3 truncated
// payload.
std::uint32_t extraVerdict(const std::uint8_t* extra, std::size_t length) noexcept;

struct Location {
    std::uint32_t directoryOffset;
    std::uint32_t directorySize;
    std::uint32_t entryCount;
};

const char* locate(const std::uint8_t* tail, std::size_t tailLength, std::uint64_t archiveSize,
                   Location& out) noexcept;

struct Member {
    std::string name;
    std::uint32_t crc32 = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint32_t localHeaderOffset = 0;
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
};

struct Directory {
    std::vector<Member> members;
    std::size_t audio = 0;
    std::size_t graphics = 0;
};

const char* inspect(const std::uint8_t* directory, std::size_t length,
                    std::uint64_t directoryOffset, std::uint64_t archiveSize,
                    std::uint64_t entryCount, std::uint64_t audioLimit,
                    std::uint64_t graphicsLimit, Directory& out);

// The central facts of one member that the local stages compare against.
struct CentralView {
    const std::uint8_t* name;
    std::size_t nameLength;
    std::uint32_t crc32;
    std::uint32_t compressedSize;
    std::uint32_t uncompressedSize;
    std::uint32_t localHeaderOffset;
    std::uint16_t method;
    std::uint16_t flags;
};

struct LocalPlan {
    std::uint32_t dataOffset;
    std::uint32_t localNameLength;
    std::uint32_t localExtraLength;
    std::uint32_t localCrc32;
    std::uint32_t localCompressedSize;
    std::uint32_t localUncompressedSize;
    std::uint32_t memberEnd;
    std::uint32_t reserved;
};

const char* localHeader(const CentralView& member, const std::uint8_t* header,
                        std::size_t headerLength, std::uint64_t directoryOffset,
                        LocalPlan& plan) noexcept;
const char* localBody(const CentralView& member, const std::uint8_t* name,
                      std::size_t nameLength, const std::uint8_t* extra, std::size_t extraLength,
                      std::uint64_t localExtraSoFar, const LocalPlan& plan) noexcept;
const char* descriptor(const CentralView& member, const std::uint8_t* bytes, std::size_t length,
                       std::uint64_t directoryOffset, LocalPlan& plan) noexcept;

struct Extent {
    std::uint64_t start;
    std::uint64_t end;
};

// Sorts `extents` by (start, end) and refuses any that begins before the
// previous one ends.
const char* checkExtents(Extent* extents, std::size_t count) noexcept;

} // namespace fenk::kernels::zip
