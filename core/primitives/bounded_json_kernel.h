#pragma once

// Strict, bounded JSON reader: validates a whole object text (at most 1 MiB,
// nesting at most 32) in one pass and hands back the span of one top-level
// member or the decoded bytes of one string literal. Never builds a tree,
// never allocates. Also the command-text and parsed-number checks.

#include "core/primitives/plax.h"

#ifdef __cplusplus
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
extern "C" {
#endif

// Value span of the last top-level member whose decoded key equals the name
// (string values include their quotes). Reason 2 means absent.
void fenk_core_json_member(FenkPlaxVerdict* verdict, const uint8_t* object, size_t objectLength,
                           const uint8_t* name, size_t nameLength, size_t* valueOffset,
                           size_t* valueLength);

// Two-pass decode of one string literal spanning the whole input.
void fenk_core_json_string(FenkPlaxVerdict* verdict, const uint8_t* literal, size_t literalLength,
                           uint8_t* destination, uint64_t capacity, uint64_t* written);

// A command text of at most `limit` bytes without NUL.
void fenk_core_command_bytes(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length,
                             uint64_t limit);

// A number parsed from `textLength` bytes of which the parser consumed
// `consumed`: whole text consumed and finite.
void fenk_core_finite_number(FenkPlaxVerdict* verdict, uint64_t textLength, uint64_t consumed,
                             double value);

#ifdef __cplusplus
}

namespace fenk::kernels::bounded_json {

inline constexpr std::size_t kMaxTextBytes = 1048576;
inline constexpr std::uint32_t kMaxDepth = 32;

// One wanted member found by collectMembers: the raw key token (with its
// quotes) and the value span, both as offsets into the object text.
struct MemberSpan {
    bool found = false;
    std::size_t keyOffset = 0;
    std::size_t keyLength = 0;
    std::size_t valueOffset = 0;
    std::size_t valueLength = 0;
};

// For each wanted name, the last top-level member with that decoded key;
// `spans` must be as long as `wanted`. Same limits and grammar as the member
// lookup; bytes after the closing brace are reason 10.
void collectMembers(FenkPlaxVerdict* verdict, std::string_view object,
                    std::span<const std::string_view> wanted, std::span<MemberSpan> spans);

// Decodes one string token (its quotes included) into `destination`, which
// must hold at least token.size() bytes; the decoded size, or false when
// the token is not exactly one well-formed literal.
bool decodeStringToken(std::string_view token, std::uint8_t* destination, std::size_t* written);

} // namespace fenk::kernels::bounded_json
#endif
