#pragma once

#include "keymap.h"
#include "resource.h"
#include "result.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fenk_indexer {

struct Track {
    std::string mediaPath;  // joined onto the media root, never empty
    std::string cdgPath;    // empty when the track has none
    std::string artist;
    std::string title;
    std::string provider;   // 1 to 3 upper-case letters or digits, or empty
    std::uint32_t ordinal = 0;
};

// Limits of one lookup; every lookup stays inside them whatever the query.
inline constexpr std::size_t kQueryBytes = 1024;
inline constexpr std::size_t kResultLimit = 4096;
inline constexpr std::uint64_t kLookupSteps = 8000000;
inline constexpr std::size_t kLookupKeys = 500000;
inline constexpr std::uint64_t kLookupPostingEntries = 2000000;

// One loaded index generation. Immutable once loaded; lookups may run on
// several threads at once. Holds its memory reservation for its whole life.
struct Index {
    std::string mediaRoot;
    KeyMap keyMap;
    std::vector<std::vector<std::uint32_t>> postings;  // posting number n at position n
    std::vector<Track> tracks;
    std::string generation;  // generation directory path
    resource::Reservation reservation;

    // Track ordinals for a typed query, by prefix and typo-tolerant matching
    // over word-order variants. Errors carry outcome 5 (bounds), 6 (work
    // budget: the caller learns the search was cut short, not that nothing
    // matched) or 3 (a damaged key map).
    Result<std::vector<std::uint32_t>> ordinals(std::string_view query, std::uint32_t distance, bool bounded,
                                                std::size_t limit) const;
    // Number of keys matching the normalised query alone: by the prefix
    // automaton with `prefix`, else by the Levenshtein automaton.
    Result<std::uint64_t> key_matches(std::string_view query, std::uint32_t distance, bool prefix) const;
    // Ordinals of every key within the distance of the normalised query.
    Result<std::vector<std::uint32_t>> fuzzy_ordinals(std::string_view query, std::uint32_t distance) const;
    Result<std::vector<std::uint32_t>> ordinals_for_postings(const std::vector<std::uint64_t>& postingNumbers,
                                                             bool bounded, std::size_t limit) const;
};

// Loads a generation directory, or the generation an index root names.
// Either a complete index or an error; a failed load gives back every byte it
// charged. The calling thread's diagnostic record describes the attempt.
Result<Index> load_index(const std::string& path);

Result<std::string> resolve_index_dir(const std::string& path);
Result<std::vector<std::vector<std::uint32_t>>> load_postings(const std::string& dir, const KeyMap& keyMap,
                                                               resource::Reservation& reservation);
Result<std::vector<Track>> load_tracks(const std::string& dir, const std::string& mediaRoot,
                                       resource::Reservation& reservation);
Status manifest_depth(const nlohmann::ordered_json& value, std::uint32_t depth);

// Lower-case ASCII letters and digits; every other character separates
// words; runs of separators become one space, none at either end.
std::string normalize(std::string_view text);
std::string normalized_query(std::string_view text);

// The texts a lookup streams for: the text, its distinct words sorted, and
// for 2 to 8 distinct words every pair of them; sorted, without duplicates.
std::vector<std::string> query_variants(const std::string& text);

// Ascending posting numbers of the keys matching the normalised text or one
// of its word-order variants.
Result<std::vector<std::uint64_t>> collect_posting_indexes_bounded(const Index& index, std::string_view text,
                                                                   std::uint32_t distance, bool prefix, bool fuzzy);

}  // namespace fenk_indexer
