#pragma once

// Admission of the indexer's tracks.tsv as the importer reads it line by
// line: the header, each row, the unescaping of each field and the budget of
// all decoded strings of one import. Rejections are recorded on the calling
// thread (targets 35, 36, 37 and 45).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fenk::core {

// The importer holds all decoded strings of one import to this many bytes.
inline constexpr std::uint64_t kGenerationStringBudgetBytes = 268435456;

// One admitted row; the views point into the row the caller passed.
struct GenerationTrackRow {
    std::string_view ordinal;
    std::string_view mediaRel;
    std::string_view cdgRel;
    std::string_view artist;
    std::string_view title;
    std::string_view provider; // empty in the 5-column layout
    std::uint64_t fieldCount = 0;
};

// 5 or 6 for one of the two exact header lines; empty after recording.
// Throws std::runtime_error "invalid Plax track header output" when the kernel
// answers another count.
std::optional<std::uint64_t> admitTrackHeader(std::string_view line);

// The row's fields when its shape, ordinal and media path are admissible;
// empty after recording. Throws std::runtime_error "invalid Plax track field
// count" or "invalid Plax track field range" for an inconsistent kernel answer.
std::optional<GenerationTrackRow> admitTrackRow(std::string_view row,
                                                std::uint64_t expectedOrdinal);

// The unescaped field. Throws std::invalid_argument "Invalid generation field"
// after recording, and std::runtime_error "Invalid generation decoded length"
// or "Invalid generation decoder output" for an inconsistent kernel answer.
std::string decodeGenerationTsv(std::string_view field);

// True when `needed` more bytes fit between `used` and `total`.
bool admitGenerationStringBudget(std::uint64_t used, std::uint64_t needed, std::uint64_t total);

} // namespace fenk::core
