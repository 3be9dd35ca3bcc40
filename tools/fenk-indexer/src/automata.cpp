#include "automata.h"

#include "resource.h"

#include <algorithm>
#include <unordered_map>

namespace fenk_indexer {
namespace {

constexpr std::size_t kMaxWindow = 2 * LevenshteinAutomaton::kMaxDistance + 1;

struct Row {
    std::uint32_t offset = 0;
    std::array<std::uint8_t, kMaxWindow> window{};
};

std::uint64_t keyOf(const Row& row, std::size_t width)
{
    std::uint64_t key = row.offset;
    for (std::size_t i = 0; i < width; ++i) {
        key = key << 3 | row.window[i];
    }
    return key;
}

}  // namespace

Result<LevenshteinAutomaton> LevenshteinAutomaton::build(std::string_view text, std::uint32_t distance)
{
    const std::uint8_t d = static_cast<std::uint8_t>(std::min(distance, kMaxDistance));
    const std::uint8_t over = d + 1;
    const std::size_t n = text.size();
    const std::size_t width = 2u * d + 1u;

    LevenshteinAutomaton automaton;
    std::vector<std::uint8_t> classByte;  // representative byte per class; class 0 = bytes not in the text
    classByte.push_back(0);
    for (const char c : text) {
        const std::uint8_t b = static_cast<std::uint8_t>(c);
        if (automaton.m_class[b] == 0) {
            automaton.m_class[b] = static_cast<std::uint8_t>(classByte.size());
            classByte.push_back(b);
        }
    }
    const std::size_t classes = classByte.size();
    automaton.m_classes = classes;

    const auto at = [&](const Row& row, std::size_t j) -> std::uint8_t {
        if (j < row.offset || j >= row.offset + width || j > n) {
            return over;
        }
        return row.window[j - row.offset];
    };

    std::vector<Row> rows;
    std::unordered_map<std::uint64_t, State> ids;
    Row startRow;
    for (std::size_t k = 0; k < width; ++k) {
        startRow.window[k] = k <= n ? static_cast<std::uint8_t>(std::min<std::size_t>(k, over)) : over;
    }
    rows.push_back(Row{});  // dead
    rows.push_back(startRow);
    ids.emplace(keyOf(startRow, width), 1);
    automaton.m_next.assign(2 * classes, kDead);

    std::array<std::uint8_t, kMaxWindow + 1> next{};
    for (State s = 1; s < rows.size(); ++s) {
        const Row row = rows[s];
        for (std::size_t c = 0; c < classes; ++c) {
            // Class 0 stands for a byte that occurs nowhere in the text.
            const bool anyByte = c == 0;
            const std::size_t first = row.offset;
            const std::size_t last = std::min(n, first + width);
            std::uint8_t left = over;  // entry j - 1 of the new row
            for (std::size_t j = first; j <= last; ++j) {
                std::uint8_t v = static_cast<std::uint8_t>(at(row, j) + 1);
                if (j > 0) {
                    const bool same = !anyByte && static_cast<std::uint8_t>(text[j - 1]) == classByte[c];
                    v = std::min<std::uint8_t>(v, static_cast<std::uint8_t>(at(row, j - 1) + (same ? 0 : 1)));
                }
                v = std::min<std::uint8_t>(v, static_cast<std::uint8_t>(left + 1));
                v = std::min(v, over);
                next[j - first] = v;
                left = v;
            }
            std::size_t live = first;
            while (live <= last && next[live - first] > d) {
                ++live;
            }
            if (live > last) {
                continue;  // dead row
            }
            Row to;
            to.offset = static_cast<std::uint32_t>(live);
            for (std::size_t k = 0; k < width; ++k) {
                const std::size_t j = live + k;
                to.window[k] = j <= last ? next[j - first] : over;
            }
            const auto [it, inserted] = ids.emplace(keyOf(to, width), static_cast<State>(rows.size()));
            if (inserted) {
                if (rows.size() - 1 >= kMaxStates) {
                    return work_error();
                }
                rows.push_back(to);
                automaton.m_next.resize(rows.size() * classes, kDead);
            }
            automaton.m_next[std::size_t{s} * classes + c] = it->second;
        }
    }
    automaton.m_match.resize(rows.size());
    for (std::size_t s = 1; s < rows.size(); ++s) {
        automaton.m_match[s] = at(rows[s], n) <= d ? 1 : 0;
    }
    return automaton;
}

}  // namespace fenk_indexer
