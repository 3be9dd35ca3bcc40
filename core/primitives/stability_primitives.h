#pragma once

// Token parsers, the tab splitter, the cache-field and JSON-string codecs, the
// record budget and the saturating sum, shared by every reader of the core.
// Each records one primitive failure per rejection on the calling thread.

#include "core/primitives/plax.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace fenk::core::detail {

using ByteField = FenkPlaxByteField;

// The tab splitter keeps its fields on the stack; lines with more are refused.
inline constexpr std::size_t kMaxTabFields = 64;

std::optional<std::uint64_t> parseUnsignedToken(std::string_view text);
std::optional<std::int64_t> parseSignedToken(std::string_view text);
std::optional<std::int32_t> parseCountToken(std::string_view text, int maximum);
std::optional<bool> parseBooleanToken(std::string_view text);

// True when `text` has exactly fields.size() tab-separated fields; only then
// are `fields` written.
bool splitTabFields(std::string_view text, std::span<ByteField> fields);

// Throw std::length_error ("Core byte encoding rejected", "... too large",
// "... capacity mismatch") after recording.
std::string encodeCacheField(std::string_view text);
std::string decodeCacheField(std::string_view text);
std::string encodeJsonString(std::string_view text);

// True when `wanted` records of `recordBytes` still fit between used and limit.
bool recordBudget(std::uint64_t used, std::uint64_t limit, int wanted, std::uint64_t recordBytes);

std::uint64_t saturatingSizeSum(std::uint64_t a, std::uint64_t b) noexcept;

} // namespace fenk::core::detail
