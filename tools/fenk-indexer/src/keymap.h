#pragma once

#include "result.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fenk_indexer {

// The key map of an index generation (`keys.fst`): a minimal acyclic
// transducer from byte-string keys to unsigned 64-bit values. Files are
// exchanged between builds, so every byte of the layout is fixed.

inline constexpr std::uint64_t kKeyMapVersion = 3;
inline constexpr std::uint64_t kKeyMapHeaderBytes = 16;
// Header, key count, root address and checksum: the map of the empty key alone.
inline constexpr std::size_t kKeyMapSmallestBytes = 36;
// No generation holds a longer key (its posting table refuses one), so a
// deeper path met by a stream can only be damage. Stopping there bounds a
// stream's stack whatever the file holds.
inline constexpr std::size_t kKeyMapLongestKey = 65536;

struct KeyMapTransition {
    std::uint8_t input = 0;
    std::uint64_t output = 0;
    std::uint64_t target = 0;

    bool operator==(const KeyMapTransition&) const = default;
};

// Compiles keys given in strictly increasing byte order into the file bytes
// in one pass. Memory: the path of the previous key plus the registry of
// recently compiled nodes. Not thread-safe; one builder per build.
class KeyMapBuilder {
public:
    KeyMapBuilder();

    // Fails on a duplicate or out-of-order key; the builder is then unusable.
    Status insert(std::string_view key, std::uint64_t value);
    // Completes the automaton and returns the whole file.
    std::vector<std::uint8_t> finish();

    struct Node {
        bool isFinal = false;
        std::uint64_t finalOutput = 0;
        std::vector<KeyMapTransition> transitions;
    };

private:
    struct Unfinished {
        Node node;
        bool hasLast = false;
        std::uint8_t lastInput = 0;
        std::uint64_t lastOutput = 0;
    };
    struct Cell {
        std::uint64_t address = 1;  // no node
        Node node;
    };

    void compileFrom(std::size_t depth);
    // Takes the node: a newly written one moves into the registry.
    std::uint64_t compile(Node&& node);
    void write(const Node& node);

    std::vector<std::uint8_t> m_out;
    std::vector<Unfinished> m_stack;
    // Buckets are created on first use, so a small build does not pay for
    // all of them.
    std::unordered_map<std::size_t, std::array<Cell, 2>> m_registry;
    std::string m_previous;
    bool m_hasPrevious = false;
    std::uint64_t m_keys = 0;
    std::uint64_t m_lastAddress;
};

// One decoded node; every area it names was checked against the buffer.
struct KeyMapNode {
    std::uint64_t address = 0;
    std::uint64_t start = 0;
    bool isFinal = false;
    std::uint64_t finalOutput = 0;
    std::uint32_t count = 0;
    bool single = false;           // one of the two one-transition kinds
    KeyMapTransition only;         // the transition of a one-transition node
    std::uint8_t deltaWidth = 0;
    std::uint8_t outputWidth = 0;
    std::uint64_t inputsTop = 0;   // offset of transition 0's input
    std::uint64_t deltasEnd = 0;   // one past the delta area
    std::uint64_t outputsEnd = 0;  // one past the output area
    bool hasIndex = false;
    std::uint64_t indexStart = 0;
};

enum class KeyLookup { Found, Missing, Damaged };

struct KeyLookupResult {
    KeyLookup kind = KeyLookup::Missing;
    std::uint64_t value = 0;
};

// A key map opened over its whole file. Immutable; any number of threads may
// read one map at once. Node reads never leave the buffer: a damaged node is
// reported as such, never read past.
class KeyMap {
public:
    static Result<KeyMap> open(std::vector<std::uint8_t> bytes);

    std::uint64_t version() const { return m_version; }
    std::uint64_t type() const { return m_type; }
    std::uint64_t rootAddress() const { return m_root; }
    std::uint64_t keyCount() const { return m_keys; }
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

    KeyLookupResult get(std::string_view key) const;

    // False when the node at `address` does not lie inside the node area.
    bool node(std::uint64_t address, KeyMapNode& out) const;
    // False when the transition's target lies outside the buffer.
    bool transition(const KeyMapNode& node, std::uint32_t i, KeyMapTransition& out) const;
    // The input byte of transition `i` (below `node.count`): all a stream
    // needs to learn whether the transition can lead to a match, so the
    // rest of it is decoded only when it can.
    std::uint8_t input(const KeyMapNode& node, std::uint32_t i) const
    {
        return node.single ? node.only.input : m_bytes[node.inputsTop - i];
    }
    // The index of the transition on `input`, or `node.count` when none.
    std::uint32_t find(const KeyMapNode& node, std::uint8_t input) const;

private:
    std::uint64_t readUint(std::uint64_t at, std::uint8_t width) const;

    std::vector<std::uint8_t> m_bytes;
    std::uint64_t m_version = 0;
    std::uint64_t m_type = 0;
    std::uint64_t m_root = 0;
    std::uint64_t m_keys = 0;
    std::uint64_t m_nodesEnd = 0;
};

enum class StreamEnd { Complete, Stopped, Damaged };

// Streams, in ascending byte order, every key the automaton accepts, calling
// `sink(key, value)`; a sink returning false stops the stream. Every byte
// transition examined is one `accept` call on the automaton, which is where
// a work budget is charged. The automaton offers:
//   State start(); bool isMatch(const State&); bool canMatch(const State&);
//   State accept(const State&, std::uint8_t).
template <typename Automaton, typename Sink>
StreamEnd streamKeys(const KeyMap& map, Automaton& automaton, Sink&& sink)
{
    using State = decltype(automaton.start());
    struct Frame {
        KeyMapNode node;
        std::uint32_t next;
        std::uint64_t output;
        State state;
    };
    KeyMapNode root;
    if (!map.node(map.rootAddress(), root)) {
        return StreamEnd::Damaged;
    }
    const State start = automaton.start();
    if (root.isFinal && automaton.isMatch(start)) {
        if (!sink(std::string_view(), root.finalOutput)) {
            return StreamEnd::Stopped;
        }
    }
    // Deep enough for the keys of a music library, so a stream seldom grows
    // its stack.
    constexpr std::size_t kUsualDepth = 128;
    std::vector<Frame> stack;
    stack.reserve(kUsualDepth);
    std::string key;
    key.reserve(kUsualDepth);
    stack.push_back(Frame{root, 0, 0, start});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next >= frame.node.count || !automaton.canMatch(frame.state)) {
            stack.pop_back();
            if (!stack.empty()) {
                key.pop_back();
            }
            continue;
        }
        const std::uint32_t i = frame.next++;
        const std::uint8_t input = map.input(frame.node, i);
        State nextState = automaton.accept(frame.state, input);
        if (!automaton.canMatch(nextState)) {
            // Nothing below can match: neither the transition's target nor
            // its output is decoded.
            continue;
        }
        KeyMapTransition t;
        if (!map.transition(frame.node, i, t)) {
            return StreamEnd::Damaged;
        }
        if (key.size() >= kKeyMapLongestKey) {
            return StreamEnd::Damaged;
        }
        const std::uint64_t output = frame.output + t.output;
        // The target is decoded straight into its frame: no node is copied.
        // `frame` is not used past this point, as the push may move it.
        stack.push_back(Frame{KeyMapNode{}, 0, output, std::move(nextState)});
        Frame& pushed = stack.back();
        if (!map.node(t.target, pushed.node)) {
            return StreamEnd::Damaged;
        }
        key.push_back(static_cast<char>(t.input));
        if (pushed.node.isFinal && automaton.isMatch(pushed.state) &&
            !sink(std::string_view(key), output + pushed.node.finalOutput)) {
            return StreamEnd::Stopped;
        }
    }
    return StreamEnd::Complete;
}

}  // namespace fenk_indexer
