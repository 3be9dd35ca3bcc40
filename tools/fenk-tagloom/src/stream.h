#pragma once

// The caller-driven byte stream of the media entry. The library never opens a
// file: every byte of a media file travels through the caller's one callback,
// on the caller's thread, during the entry call. Nothing is buffered here and
// no position is kept; the position lives on the caller's side.

#include "json_rules.h"
#include "result.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// (user, op, argument, buffer, length) -> count, position or any value of 0
// or more; negative for a failure or a cancellation, the two never told apart.
// Ops: 0 read, 1 write, 2 seek (length = whence: 0 start, 1 end, 2 current;
// argument the bit pattern of a signed offset for 1 and 2), 3 length,
// 4 set length (shortens and lengthens), 5 flush.
typedef int64_t (*FenkTagloomStreamCallback)(void* user, int32_t op, uint64_t argument, unsigned char* buffer,
                                             size_t length);

namespace fenk_tagloom::media {

inline constexpr std::string_view kCallerFailed = "Caller stream operation failed or was cancelled";
inline constexpr std::string_view kReadOnly = "Read-only stream";
inline constexpr std::string_view kInvalidReadCount = "Invalid read count";
inline constexpr std::string_view kInvalidWriteCount = "Invalid write count";
inline constexpr std::string_view kShortRead = "failed to fill whole buffer";
inline constexpr std::string_view kShortWrite = "failed to write whole buffer";
inline constexpr std::string_view kOutOfRange = "out of range integral type conversion attempted";
inline constexpr std::string_view kNotUtf8 = "stream did not contain valid UTF-8";

enum class Origin : std::size_t { Start = 0, End = 1, Current = 2 };

// One per entry call. `writable` is true only for an edit; writes and length
// changes on an inspection stream fail before the callback is reached.
struct Stream {
    FenkTagloomStreamCallback callback = nullptr;
    void* user = nullptr;
    bool writable = false;

    Result<std::size_t> read(unsigned char* buffer, std::size_t capacity);
    Status read_exact(unsigned char* buffer, std::size_t count);
    Result<std::string> read_string(std::size_t count);
    Result<std::uint64_t> read_u64_le();
    // Reads until the caller answers 0, appending to `out`.
    Status read_to_end(std::string& out);
    // As read_to_end, and the whole appended part must be UTF-8.
    Status read_to_text(std::string& out);
    Result<std::size_t> write(const unsigned char* bytes, std::size_t count);
    Status write_all(const unsigned char* bytes, std::size_t count);
    Status write_all(std::string_view bytes);
    Status flush();
    Result<std::uint64_t> seek(Origin origin, std::int64_t offset);
    // From the start; 2^63 or more is refused without calling the caller.
    Result<std::uint64_t> seek_to(std::uint64_t offset);
    Result<std::uint64_t> seek_relative(std::int64_t delta);
    Result<std::uint64_t> position();
    Status rewind();
    // The caller's own answer to op 3.
    Result<std::uint64_t> length();
    // The length found by seeking to the end and back; the short form skips
    // the restoring seek when the position already was the end.
    Result<std::uint64_t> length_by_seeking(bool shortForm);
    // Op 4 straight to the caller, whatever `writable` says; the staged
    // replacement lengthens a stream with it before moving bytes.
    Status set_length(std::uint64_t length);
    // Op 4 guarded by `writable` and the range check.
    Status truncate(std::uint64_t length);
};

} // namespace fenk_tagloom::media
