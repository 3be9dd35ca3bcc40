#pragma once

#include "result.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fenk_indexer {

// Accepts every key that begins with the text. State: -1 dead, 0..n-1 the
// next byte position to read, n done (the whole prefix has been read).
class PrefixAutomaton {
public:
    explicit PrefixAutomaton(std::string_view text) : m_text(text) {}

    using State = std::int64_t;
    State start() const { return 0; }
    bool isMatch(State s) const { return s == static_cast<State>(m_text.size()); }
    bool canMatch(State s) const { return s >= 0; }
    State accept(State s, std::uint8_t byte) const
    {
        if (s < 0 || s == static_cast<State>(m_text.size())) {
            return s;
        }
        return static_cast<std::uint8_t>(m_text[static_cast<std::size_t>(s)]) == byte ? s + 1 : -1;
    }

private:
    std::string m_text;
};

// Deterministic automaton over key bytes accepting every key within an edit
// distance (insertions, deletions and substitutions of one byte each; keys
// and queries are ASCII, so a byte is a character) of the text.
//
// A state is one row of the edit-distance table of the text against the
// bytes read so far, with every entry above the distance clipped to
// distance + 1. Only entries within distance of the row's diagonal can be at
// or below the distance, so a row is kept as its first live position and a
// window of 2 * distance + 1 entries. The automaton is built whole before
// any key is read; every distinct live row is one state (the dead row, where
// no entry is within the distance, is not counted).
class LevenshteinAutomaton {
public:
    static constexpr std::size_t kMaxStates = 10000;
    static constexpr std::uint32_t kMaxDistance = 3;

    // Fails with the work-budget error (outcome 6) when the text needs more
    // than kMaxStates live states at this distance. Distances above
    // kMaxDistance are clamped.
    static Result<LevenshteinAutomaton> build(std::string_view text, std::uint32_t distance);

    using State = std::uint32_t;
    static constexpr State kDead = 0;

    State start() const { return 1; }
    bool isMatch(State s) const { return m_match[s] != 0; }
    bool canMatch(State s) const { return s != kDead; }
    State accept(State s, std::uint8_t byte) const { return m_next[std::size_t{s} * m_classes + m_class[byte]]; }

    // Live states, the start state included.
    std::size_t stateCount() const { return m_match.size() - 1; }

private:
    std::array<std::uint8_t, 256> m_class{};
    std::size_t m_classes = 1;
    std::vector<State> m_next;          // [state * classes + class]
    std::vector<std::uint8_t> m_match;  // per state, index 0 = dead
};

// Charges every byte transition a key-map stream takes to a lookup's shared
// step counter. One step is one `accept` call: one transition of a map node
// examined by the stream, whether it leads to a live or a dead automaton
// state. With the counter at 0 the step is not taken: the flag is raised,
// and from then on nothing matches and nothing can match, so the stream
// unwinds at once and its caller reports the exhausted budget.
template <typename Inner>
class WorkAutomaton {
public:
    WorkAutomaton(const Inner& inner, std::uint64_t& remaining, bool& exhausted)
        : m_inner(inner), m_remaining(remaining), m_exhausted(exhausted)
    {
    }

    using State = typename Inner::State;
    State start() const { return m_inner.start(); }
    bool isMatch(const State& s) const { return !m_exhausted && m_inner.isMatch(s); }
    bool canMatch(const State& s) const { return !m_exhausted && m_inner.canMatch(s); }
    State accept(const State& s, std::uint8_t byte)
    {
        if (m_remaining == 0) {
            m_exhausted = true;
            return m_inner.start();
        }
        --m_remaining;
        return m_inner.accept(s, byte);
    }

private:
    const Inner& m_inner;
    std::uint64_t& m_remaining;
    bool& m_exhausted;
};

}  // namespace fenk_indexer
