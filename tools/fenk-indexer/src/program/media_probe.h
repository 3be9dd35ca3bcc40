#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace fenk_indexer {

namespace media_capabilities {

// One known media type, in the codes the scan and the application share.
struct Row {
    std::string_view extension;
    std::uint8_t kind;        // 0 audio, 1 video, 2 karaoke ZIP, 3 UltraStar text
    std::uint8_t lyrics;      // the core's lyric source code
    std::uint8_t inspection;  // 0 none, 1 karaoke ZIP check, 2 UltraStar check
    std::uint8_t companion;   // 0 none, 1 CD+G companion file, 2 contained
    std::uint8_t direct;      // 1 playable directly, 0 for the song text
};

// The row for an extension (one leading dot allowed), taken from the core's
// capability table so both always agree.
std::optional<Row> for_extension(std::string_view extension);

}  // namespace media_capabilities

namespace media_header {

// True when the first bytes of a file look like MPEG audio.
bool mp3_prefix(std::span<const std::uint8_t> bytes);

}  // namespace media_header

}  // namespace fenk_indexer
