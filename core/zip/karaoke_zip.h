#pragma once

// Karaoke ZIP inspection: decides whether an MP3+G archive is acceptable and
// where its audio and CD+G members lie, reading only the end record, the
// central directory and each member's local header, name, extra field and
// data descriptor. Member data is never read. Re-entrant; callers run it on
// worker threads.

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace fenk::core {

struct KaraokeZipMember {
    std::string name; // exactly as stored in the central directory (1-1024 bytes)
    std::uint32_t crc32 = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint32_t localHeaderOffset = 0;
    std::uint16_t method = 0; // 0 stored, 8 deflate
    std::uint16_t flags = 0;  // bit 3 data descriptor, bit 11 UTF-8 name
    std::uint32_t dataOffset = 0; // 0 until the local header was read

    bool operator==(const KaraokeZipMember&) const = default;
};

struct KaraokeZipPair {
    KaraokeZipMember audio;
    KaraokeZipMember graphics;
    std::vector<KaraokeZipMember> members; // every central entry, in directory order
};

// What recognises the same archive again when an event is resumed or
// restored. Immutable once built; songs hold it through a shared pointer.
struct KaraokeZipIdentity {
    std::string audioName;
    std::uint32_t audioCrc32 = 0;
    std::uint32_t audioSize = 0;
    std::string graphicsName;
    std::uint32_t graphicsCrc32 = 0;
    std::uint32_t graphicsSize = 0;

    bool operator==(const KaraokeZipIdentity&) const = default;
};

struct KaraokeZipLocation {
    std::uint32_t directoryOffset = 0;
    std::uint32_t directorySize = 0;
    std::uint16_t entryCount = 0;
};

// Returns true to stop; asked before every read chunk. May be empty.
using KaraokeZipCancel = std::function<bool()>;

// Reads and checks the archive behind `input` (seekable, `archiveSize`
// bytes). Every refusal is std::invalid_argument with the exact message of
// the failed check; nothing is recorded. The stream's position and state
// change; its error state is cleared before every seek.
KaraokeZipPair readKaraokeZipDirectory(std::istream& input, std::uint64_t archiveSize,
                                       const KaraokeZipCancel& cancel);

// The end record in the last min(archiveSize, 65557) bytes of the archive.
KaraokeZipLocation locateKaraokeZipDirectory(std::span<const std::uint8_t> tail,
                                             std::uint64_t archiveSize);

// Central directory checks and pairing; data offsets stay 0.
KaraokeZipPair inspectKaraokeZipDirectory(std::span<const std::uint8_t> directory,
                                          std::uint64_t directoryOffset,
                                          std::uint64_t archiveSize, std::uint64_t entryCount);

// Name, CRC-32 and uncompressed size of the pair's audio and graphics.
std::shared_ptr<const KaraokeZipIdentity> karaokeZipIdentity(const KaraokeZipPair& pair);

} // namespace fenk::core
