// The Levenshtein automaton against the edit distance itself: the input is a
// distance, a text and keys; every key's acceptance must equal whether its
// edit distance to the text is within the distance.
#include "automata.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

std::size_t editDistance(std::string_view a, std::string_view b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    const std::uint32_t distance = data[0] % 4;
    // Text, then keys, separated by 0xFF bytes; texts stay short enough for
    // the state limit at every distance.
    std::vector<std::string_view> parts;
    std::size_t start = 1;
    for (std::size_t i = 1; i <= size; ++i) {
        if (i == size || data[i] == 0xFF) {
            parts.emplace_back(reinterpret_cast<const char*>(data) + start, i - start);
            start = i + 1;
        }
    }
    const std::string_view text = parts[0].substr(0, 48);
    const auto built = fenk_indexer::LevenshteinAutomaton::build(text, distance);
    if (!built.ok()) {
        return 0;
    }
    const auto& automaton = built.value();
    for (std::size_t p = 1; p < parts.size() && p < 64; ++p) {
        const std::string_view key = parts[p].substr(0, 96);
        auto state = automaton.start();
        bool alive = automaton.canMatch(state);
        for (const char c : key) {
            state = automaton.accept(state, static_cast<std::uint8_t>(c));
            alive = automaton.canMatch(state);
            if (!alive) {
                break;
            }
        }
        const bool accepted = alive && automaton.isMatch(state);
        if (accepted != (editDistance(text, key) <= distance)) {
            std::abort();
        }
    }
    return 0;
}
