#pragma once

#include "result.h"

#include <cstdint>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

namespace fenk_indexer {

namespace resource {
class Reservation;
}

struct BuildOutput {
    std::uint64_t tracks = 0;
    std::uint64_t keys = 0;
    std::uint64_t indexBytes = 0;
    double scanMs = 0;
    double buildMs = 0;
    std::uint64_t skippedNames = 0;
};

// Keys are gathered in a hash table and put in byte order once, when the
// files are written: one sort instead of a tree descent for every key of
// every track.
struct KeyTable {
    using Keys = std::unordered_map<std::string, std::vector<std::uint32_t>>;
    Keys keys;
    std::uint64_t postings = 0;
    std::uint64_t estimate = 0;
};

Result<BuildOutput> build_index(const std::vector<std::string>& roots, const std::string& out);

std::string sorted_token_key(std::string_view text);
std::vector<std::string> sorted_token_pair_keys(std::string_view text);
Status add_key(KeyTable& table, resource::Reservation& reservation, const std::string& key, std::uint32_t ordinal);

}  // namespace fenk_indexer
