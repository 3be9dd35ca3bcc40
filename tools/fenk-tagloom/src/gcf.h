#pragma once

// GCF generic text documents: the line-oriented text form of a JSON value.
// The writer's output is fixed byte for byte; the reader accepts all of it and
// a few forms the writer never produces. Any thread; no state.

#include "result.h"
#include "structured.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace fenk_tagloom::gcf {

using structured::Value;

inline constexpr std::string_view kHeader = "GCF profile=generic";

// Integers outside the signed 64-bit range, refused by writer and reader
// alike: head, the number, tail.
inline constexpr std::string_view kOutOfRangeHead = "out_of_range: integer ";
inline constexpr std::string_view kOutOfRangeTail =
    " is outside the canonical int64 domain [-9223372036854775808, 9223372036854775807]; "
    "model larger values as strings (SPEC 2.3.2)";

// Raised by the writer when the text would grow past its byte limit; such a
// document can never be handed out, so writing stops early.
inline constexpr std::string_view kTextTooLong = "GCF text exceeds the byte limit";

// Fails with the out_of_range sentence for an integer above the signed 64-bit
// range, with structured::kTooDeep, or with kTextTooLong.
Result<std::string> write(const Value& value, std::size_t limit = structured::kMaxOutputBytes);

// Text of a complete generic document (valid UTF-8) to its value, or the
// first failure's message.
Result<Value> read(std::string_view text);

} // namespace fenk_tagloom::gcf
