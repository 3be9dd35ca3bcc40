#pragma once

// Admissions at the wire and event-data boundaries: HTTP request framing of
// the song-request server, local control frames, PCM blocks and frame
// counts, the order graph, performance partners and archive identities.
// Pure and re-entrant; failures are recorded on the calling thread.

#include "core/primitives/extended_kernel.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace fenk::core {

// outcome: 0 incomplete, 1 complete, 400, 413, 414. cause (with 413/400):
// 1 "Request too large", 2 "Request body too large", 3 "Invalid content
// length", 4 "Malformed request line", 5 "Unsupported or malformed headers".
using HttpFrameAdmission = FenkPlaxHttpFrame;

// Whether `buffer` holds exactly one complete HTTP/1.x request within the
// limits (a target limit of UINT64_MAX means none). Records target 43 for
// outcomes 400, 413 and 414. Throws std::invalid_argument "HTTP buffer
// admission failed" for impossible arguments, std::runtime_error on an
// inconsistent kernel answer.
HttpFrameAdmission admitHttpFrame(std::string_view buffer, std::uint64_t requestLimit,
                                  std::uint64_t bodyLimit, std::uint64_t targetLimit);

// status: 0 incomplete, 1 complete, 2 too large, 3 malformed, 4 bytes after
// the payload. The command is buffer[payloadOffset, + payloadBytes) on 1.
using LocalFrameAdmission = FenkPlaxLocalFrame;

// Whether the bytes received so far on a local control connection hold one
// complete command of at most `maximumBytes`. Never throws, records nothing.
LocalFrameAdmission admitLocalControlFrame(std::span<const std::uint8_t> buffer,
                                           std::uint64_t maximumBytes);

// The value is the sample width in bytes.
enum class PcmIntegerFormat : std::uint32_t {
    UnsignedInt8 = 1,
    SignedInt16 = 2,
    SignedInt32 = 4,
};

// Interleaved integer samples to floats in [-1, 1); false when the lengths
// disagree or the buffers overlap. Audio worker thread: no allocation.
bool convertIntegerPcm(std::span<const std::uint8_t> samples, PcmIntegerFormat format,
                       std::span<float> output);

using PcmAdmission = FenkPlaxPcmAdmission;

// A decoded block's format (mode 0) and its room in the hand-off queue
// (mode 1). Records target 46. GUI thread, under the hand-off's mutex.
bool admitPcmBlock(const PcmAdmission& admission);

// Frames for `milliseconds` at `sampleRate`, clamped to [minimumFrames,
// maximumFrames]; empty after recording target 47.
std::optional<std::uint64_t> admitAudioFrames(double sampleRate, double milliseconds,
                                              std::uint64_t minimumFrames,
                                              std::uint64_t maximumFrames);

using OrderNode = FenkPlaxOrderNode;

// The ids of a linked order (nodes sorted by id, head id 0) in chain order,
// when every real node is reached exactly once; empty after recording
// target 44. Throws std::runtime_error "Invalid Plax order output" / "...
// tail" when the kernel's answer does not survive re-checking.
std::optional<std::vector<std::int32_t>> admitOrderGraph(std::span<const OrderNode> nodes);

using PartnerFact = FenkPlaxPartnerFact;

// Which rule set a partner list is checked against.
enum class PartnerAdmission : std::uint32_t {
    QueuedOrCurrent = 0,
    HistoryEntry = 1,
    EventQueueOrCurrent = 2,
    EventHistory = 3,
};

// True when the up to four partner slots are admitted for the owner;
// records nothing.
bool admitPerformancePartners(std::int32_t ownerSingerId, std::span<const PartnerFact> slots,
                              PartnerAdmission admission);

// One member of a karaoke ZIP archive as the session or a stored document
// holds it; numbers are doubles because documents deliver JSON numbers.
struct ArchiveMemberFact {
    std::string_view name;
    double crc32 = 0;
    double bytes = 0;
    bool hasCrc32 = false;
};

enum class ArchiveAdmission : std::uint32_t {
    LiveIdentity = 0,     // the session's live archive identity (path ends ".zip")
    RecoveryDocument = 1, // members stored by a recovery document (no path)
    MediaIndexCache = 2,  // a cached karaoke ZIP song (no path)
};

// True when the archive identity is admitted; `wellFormed` is the caller's
// own verdict on the shape of its source. Records nothing.
bool admitArchiveIdentity(std::string_view archivePath, const ArchiveMemberFact& audio,
                          const ArchiveMemberFact& graphics, ArchiveAdmission admission,
                          bool wellFormed);

} // namespace fenk::core
