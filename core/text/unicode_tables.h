#pragma once

// The Unicode 17 tables behind the companion name key, written by
// scripts/generate-unicode-tables into unicode_tables.cpp. Each table exists
// twice from the same rows: as the text the kernel parses on first use and as
// a constant array for the core's own folding and decomposition. Rows ascend
// by code point. The row counts belong to the key's policy
// ("unicode17-nfd-simple-unique-v1"): new data means a new policy name.

#include <cstddef>
#include <cstdint>

namespace fenk_core_plax::unicode_tables {

struct PairRow {
    std::uint32_t code;
    std::uint32_t value;
};

// The full canonical decomposition, already applied recursively; unused
// slots after the last code point hold 0.
struct DecompositionRow {
    std::uint32_t code;
    std::uint32_t slots[4];
};

inline constexpr std::size_t kCombiningClassRows = 968;
inline constexpr std::size_t kDecompositionRows = 2081;
inline constexpr std::size_t kFoldingRows = 1512;

extern const char kCombiningClassText[];
extern const char kDecompositionText[];
extern const char kFoldingText[];

// Canonical combining class (1..240) of every code point whose class is not 0.
extern const PairRow kCombiningClasses[kCombiningClassRows];
// Canonical decompositions, Hangul syllables excluded (they are computed).
extern const DecompositionRow kDecompositions[kDecompositionRows];
// Simple case folding: the C and S entries of CaseFolding.
extern const PairRow kFoldings[kFoldingRows];

} // namespace fenk_core_plax::unicode_tables
