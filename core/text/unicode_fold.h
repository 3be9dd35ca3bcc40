#pragma once

// The companion name key: the one rule by which two file names count as the
// same name. Unicode 17 canonical decomposition combined with simple case
// folding, so names that differ only in letter case or in composed versus
// decomposed accents give byte-equal keys. Bytes that are not valid UTF-8
// pass into the key unchanged and in place. Pure; any thread.

#include <string>
#include <string_view>

namespace fenk::core {

// Versions the tables and the recipe of the key. Index manifests record it;
// any change to either needs a new name.
inline constexpr std::string_view companionMatchingPolicy = "unicode17-nfd-simple-unique-v1";

// The companion name key of a file name (any bytes); an empty name gives an
// empty key. ASCII names take a fast path that touches no table. Throws
// std::invalid_argument "Plax companion key rejected byte range" when the
// kernel returns no key, std::runtime_error "invalid Plax companion key view"
// when its answer is inconsistent.
std::string companionNameKey(std::string_view name);

// Simple case folding only (no decomposition).
std::string unicodeSimpleFold(std::string_view text);

// Canonical decomposition with canonical ordering (NFD without composition).
std::string unicodeCanonicalDecompose(std::string_view text);

} // namespace fenk::core
