#pragma once

#include "result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The indexer's structural check of an MP3+G archive: the end record, the
// central directory and every member's local header, name, extra field and
// data descriptor are read and checked; nothing is decompressed and no
// member data is read.
namespace fenk_indexer::karaoke_zip {

namespace messages {
inline constexpr std::string_view kNotRegular = "ZIP must be a regular non-symlink file";
inline constexpr std::string_view kSizeBounds = "ZIP size exceeds bounds";
inline constexpr std::string_view kReadBounds = "ZIP read exceeds bounds";
inline constexpr std::string_view kExtraLimit = "ZIP local extra fields exceed metadata limit";
inline constexpr std::string_view kTruncatedDescriptor = "Truncated ZIP data descriptor";
}  // namespace messages

// Empty when the file is a well-formed karaoke archive (one MP3 and one CD+G
// member of the same name within the playback limits, every member where the
// directory says it is); otherwise the reason: one of `messages`, a text of
// the core's ZIP checks or the operating system's description.
std::optional<std::string> inspect(const std::string& path);

// Exactly `length` bytes at `offset` of the open file `fd`, which holds
// `archiveSize` bytes; refused before reading when the span leaves the file.
Result<std::vector<std::uint8_t>> read(int fd, std::uint64_t offset, std::uint64_t length, std::uint64_t archiveSize);

}  // namespace fenk_indexer::karaoke_zip
