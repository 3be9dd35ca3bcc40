#pragma once

// Admissions at the wire and event-data boundaries: HTTP request framing of
// the song-request server, local control frames, PCM blocks and frame
// counts, the order graph, performance partners and archive identities.
// Pure and re-entrant; failures are recorded on the calling thread.

#include "kernels/extended.h"

#include <cstdint>
#include <string_view>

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

} // namespace fenk::core
