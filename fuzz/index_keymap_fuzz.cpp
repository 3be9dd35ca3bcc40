// Key map reader on hostile bytes: opening, lookups and budgeted streams
// must stay inside the buffer whatever the input. The input is also tried
// with its checksum repaired, so that damaged nodes reach the walks, and as
// a key list for a build that must read back exactly.
#include "automata.h"
#include "crc32c.h"
#include "keymap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace fenk_indexer;

struct Everything {
    using State = int;
    State start() const { return 0; }
    bool isMatch(State) const { return true; }
    bool canMatch(State) const { return true; }
    State accept(State, std::uint8_t) const { return 0; }
};

void walk(const KeyMap& map)
{
    std::uint64_t remaining = 20000;
    bool exhausted = false;
    Everything everything;
    WorkAutomaton<Everything> work(everything, remaining, exhausted);
    std::vector<std::string> keys;
    streamKeys(map, work, [&](std::string_view key, std::uint64_t) {
        keys.emplace_back(key.substr(0, 64));
        return keys.size() < 64;
    });
    for (const std::string& key : keys) {
        map.get(key);
    }
    map.get("a");
    static const Result<LevenshteinAutomaton> fuzzy = LevenshteinAutomaton::build("ab", 1);
    if (fuzzy.ok()) {
        std::uint64_t steps = 20000;
        bool out = false;
        WorkAutomaton<LevenshteinAutomaton> budgeted(fuzzy.value(), steps, out);
        streamKeys(map, budgeted, [](std::string_view, std::uint64_t) { return true; });
    }
}

void roundTrip(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> keys;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            keys.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    keys.push_back(current);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    KeyMapBuilder builder;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!builder.insert(keys[i], i * 7).ok()) {
            std::abort();
        }
    }
    Result<KeyMap> map = KeyMap::open(builder.finish());
    if (!map.ok() || map.value().keyCount() != keys.size()) {
        std::abort();
    }
    std::size_t next = 0;
    Everything everything;
    const StreamEnd end = streamKeys(map.value(), everything, [&](std::string_view key, std::uint64_t value) {
        if (next >= keys.size() || key != keys[next] || value != next * 7) {
            std::abort();
        }
        ++next;
        return true;
    });
    if (end != StreamEnd::Complete || next != keys.size()) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    Result<KeyMap> map = KeyMap::open(bytes);
    if (map.ok()) {
        walk(map.value());
    }
    if (size >= kKeyMapSmallestBytes && data[0] == 3) {
        const std::uint32_t sum = maskedCrc32c(bytes.data(), size - 4);
        for (int k = 0; k < 4; ++k) {
            bytes[size - 4 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(sum >> (8 * k));
        }
        Result<KeyMap> repaired = KeyMap::open(bytes);
        if (repaired.ok()) {
            walk(repaired.value());
        }
    }
    if (size <= 4096) {
        roundTrip(data, size);
    }
    return 0;
}
