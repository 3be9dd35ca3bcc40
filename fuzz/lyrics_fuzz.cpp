// Feeds arbitrary bytes to every lyric grammar through the same wrappers the
// application calls. The first byte picks the parser; for SYLT the rest is cut
// into segments at 0x1F bytes, each led by a one-byte time step. Any crash,
// sanitizer report or escaping exception other than the parser's own
// std::invalid_argument is a finding.

#include "core/lyrics/lyrics_kernel.h"
#include "core/lyrics/lyric_timeline.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace {

void checkTimeline(const fenk::core::LyricTimeline& timeline)
{
    // The converter promises bounded output; a breach here is a kernel bug.
    if (timeline.cues.empty() || timeline.cues.size() > 4096 || timeline.warnings.size() > 1) {
        __builtin_trap();
    }
}

std::vector<fenk::core::Id3LyricSegment> segmentsOf(std::string_view body)
{
    std::vector<fenk::core::Id3LyricSegment> segments;
    std::uint32_t time = 0;
    std::size_t begin = 0;
    while (begin < body.size() && segments.size() < 5000) {
        std::size_t end = body.find('\x1F', begin);
        if (end == std::string_view::npos) {
            end = body.size();
        }
        std::string_view piece = body.substr(begin, end - begin);
        if (!piece.empty()) {
            // A step of 0xFF goes backwards, so unsorted input is reached too.
            const auto step = static_cast<std::uint8_t>(piece[0]);
            time = step == 0xFF ? (time > 10 ? time - 10 : 0) : time + step;
            piece.remove_prefix(1);
        }
        segments.push_back({time, std::string(piece)});
        begin = end + 1;
    }
    return segments;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        switch (data[0] % 8) {
        case 0:
            checkTimeline(fenk::core::parseLrc(body, false));
            break;
        case 1:
            checkTimeline(fenk::core::parseLrc(body, true));
            break;
        case 2:
            checkTimeline(fenk::core::parseSubtitles(body, false));
            break;
        case 3:
            checkTimeline(fenk::core::parseSubtitles(body, true));
            break;
        case 4:
            checkTimeline(fenk::core::parseUltraStar(body));
            break;
        case 5:
            checkTimeline(fenk::core::importId3Lyrics(segmentsOf(body), 2, 1));
            break;
        case 6:
            checkTimeline(fenk::core::importUntimedLyrics(body));
            break;
        default: {
            std::int64_t ms = 0;
            for (std::int32_t type = 0; type < 3; ++type) {
                fenk_core_media_timestamp(data + 1, size - 1, type, &ms);
            }
            std::vector<std::uint8_t> out(size);
            std::uint64_t written = 0;
            if (fenk_core_media_entities(data + 1, size - 1, out.data(), out.size(), &written) &&
                written > size - 1) {
                __builtin_trap();
            }
            break;
        }
        }
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
