#include "automata.h"

#include "resource.h"

#include <algorithm>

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

// Row key to state id; open addressing sized for the state limit, so the
// table never grows and a probe touches one or two slots.
class RowTable {
public:
    RowTable() : m_keys(kSlots, kEmpty), m_ids(kSlots, 0) {}

    // The id stored for `key`, or 0 when there is none.
    std::uint32_t find(std::uint64_t key, std::size_t& slot) const
    {
        slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 50);
        while (m_keys[slot] != kEmpty) {
            if (m_keys[slot] == key) {
                return m_ids[slot];
            }
            slot = (slot + 1) & (kSlots - 1);
        }
        return 0;
    }
    void insert(std::size_t slot, std::uint64_t key, std::uint32_t id)
    {
        m_keys[slot] = key;
        m_ids[slot] = id;
    }

private:
    static constexpr std::size_t kSlots = 1u << 14;  // above twice the state limit
    static constexpr std::uint64_t kEmpty = ~0ull;
    std::vector<std::uint64_t> m_keys;
    std::vector<std::uint32_t> m_ids;
};

static_assert(LevenshteinAutomaton::kMaxStates * 3 / 2 < (1u << 14));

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
    RowTable ids;
    Row startRow;
    for (std::size_t k = 0; k < width; ++k) {
        startRow.window[k] = k <= n ? static_cast<std::uint8_t>(std::min<std::size_t>(k, over)) : over;
    }
    rows.push_back(Row{});  // dead
    rows.push_back(startRow);
    std::size_t slot = 0;
    ids.find(keyOf(startRow, width), slot);
    ids.insert(slot, keyOf(startRow, width), 1);
    automaton.m_next.assign(2 * classes, kDead);

    std::array<std::uint8_t, kMaxWindow + 1> next{};
    // Which classes occur in the part of the text a row can still compare
    // against; every other class moves the row as class 0 does.
    std::vector<std::uint8_t> inWindow(classes, 0);
    // Entries first - 1 .. last of the row being moved, and the class of the
    // text byte each new entry compares with, laid out once per row so the
    // inner loop is plain arithmetic.
    std::array<std::uint8_t, kMaxWindow + 2> old{};
    std::array<std::uint8_t, kMaxWindow + 1> compared{};
    for (State s = 1; s < rows.size(); ++s) {
        const Row row = rows[s];
        const std::size_t first = row.offset;
        const std::size_t last = std::min(n, first + width);
        const std::size_t cells = last - first + 1;
        std::fill(inWindow.begin(), inWindow.end(), 0);
        old[0] = first == 0 ? over : at(row, first - 1);
        for (std::size_t k = 0; k < cells; ++k) {
            const std::size_t j = first + k;
            old[k + 1] = at(row, j);
            compared[k] = j == 0 ? 0 : automaton.m_class[static_cast<std::uint8_t>(text[j - 1])];
            inWindow[compared[k]] = 1;
        }
        for (std::size_t c = 0; c < classes; ++c) {
            if (c != 0 && inWindow[c] == 0) {
                automaton.m_next[std::size_t{s} * classes + c] = automaton.m_next[std::size_t{s} * classes];
                continue;
            }
            // Class 0 stands for a byte that occurs nowhere in the text; it
            // matches no entry. Entry 0 of the table has no diagonal.
            std::uint8_t left = over;  // entry j - 1 of the new row
            for (std::size_t k = 0; k < cells; ++k) {
                std::uint8_t v = static_cast<std::uint8_t>(old[k + 1] + 1);
                if (first + k > 0) {
                    const std::uint8_t cost = (c != 0 && compared[k] == c) ? 0 : 1;
                    v = std::min<std::uint8_t>(v, static_cast<std::uint8_t>(old[k] + cost));
                }
                v = std::min<std::uint8_t>(v, static_cast<std::uint8_t>(left + 1));
                v = std::min(v, over);
                next[k] = v;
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
            const std::uint64_t key = keyOf(to, width);
            State id = ids.find(key, slot);
            if (id == 0) {
                // Counted: every distinct live row, the start row included;
                // the dead row is not a state.
                if (rows.size() - 1 >= kMaxStates) {
                    return work_error();
                }
                id = static_cast<State>(rows.size());
                ids.insert(slot, key, id);
                rows.push_back(to);
                automaton.m_next.resize(rows.size() * classes, kDead);
            }
            automaton.m_next[std::size_t{s} * classes + c] = id;
        }
    }
    automaton.m_match.resize(rows.size());
    for (std::size_t s = 1; s < rows.size(); ++s) {
        automaton.m_match[s] = at(rows[s], n) <= d ? 1 : 0;
    }
    return automaton;
}

}  // namespace fenk_indexer
