#pragma once

// The structured codec: request documents arrive as JSON text or as a
// complete generic GCF document, and leave as compact JSON, GCF, or the
// shorter of the two. Any thread; nothing is kept between calls.

#include "result.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fenk_tagloom::structured {

// Members keep the order in which they were read.
using Value = nlohmann::ordered_json;

// Nesting of arrays and objects; a deeper document would run the recursive
// readers and writers off the stack.
inline constexpr std::size_t kMaxDepth = 128;

// Every encode output, and the transcoding input.
inline constexpr std::size_t kMaxOutputBytes = 67'108'864;

inline constexpr std::string_view kInputExceedsLimit = "Structured input exceeds byte limit";
inline constexpr std::string_view kNotGenericSnapshot = "Expected a complete generic GCF snapshot";
inline constexpr std::string_view kDecodedExceedsLimit = "Decoded input exceeds byte limit";
inline constexpr std::string_view kUnknownFormat = "Unknown structured format";
inline constexpr std::string_view kOutputExceedsLimit = "Structured output exceeds byte limit";
inline constexpr std::string_view kNotExact = "GCF output cannot round-trip exactly";
inline constexpr std::string_view kTooDeep = "Document nesting exceeds 128 levels";
inline constexpr std::string_view kNotObject = "type error: the document is not an object";

inline constexpr std::uint32_t kFormatJson = 0;
inline constexpr std::uint32_t kFormatGcf = 1;
// The GCF text when it is exact and strictly shorter, else the JSON text.
inline constexpr std::uint32_t kFormatAutomatic = 2;

enum class Target { Any, Object };

Result<Value> decode_bounded(std::string_view input, std::size_t limit, Target target = Target::Any);

Result<std::string> encode(const Value& value, std::uint32_t format);

// Strict JSON text (RFC 8259, white space limited to space, tab, line feed and
// carriage return) into a value; the input must already be valid UTF-8.
// Failures read "<what> at line L column C".
Result<Value> readJson(std::string_view text);

// The character that a backslash and `letter` stand for in a JSON string,
// for every escape but \u; GCF quoted text uses the same escapes.
std::optional<char> escapedCharacter(char letter);

// Compact JSON; the value must be at most kMaxDepth deep.
std::string writeJson(const Value& value);

// False when the value nests deeper than kMaxDepth.
bool withinDepth(const Value& value);

// Same kind at every place; numbers only within their kind (non-negative
// integer, negative integer, floating point); object members in any order.
bool equal(const Value& a, const Value& b);

} // namespace fenk_tagloom::structured
