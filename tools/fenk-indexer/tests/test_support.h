#pragma once

#include "crc32c.h"
#include "keymap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace fenk_indexer::testing {

inline std::vector<std::uint8_t> buildMap(const std::vector<std::pair<std::string, std::uint64_t>>& entries)
{
    KeyMapBuilder builder;
    for (const auto& [key, value] : entries) {
        Status ok = builder.insert(key, value);
        EXPECT_TRUE(ok.ok()) << key << ": " << (ok.ok() ? "" : ok.error().message);
    }
    return builder.finish();
}

// Keys numbered by rank, as an index build numbers them.
inline std::vector<std::uint8_t> buildRanked(const std::vector<std::string>& sortedKeys)
{
    KeyMapBuilder builder;
    for (std::size_t i = 0; i < sortedKeys.size(); ++i) {
        EXPECT_TRUE(builder.insert(sortedKeys[i], i).ok()) << sortedKeys[i];
    }
    return builder.finish();
}

inline KeyMap openMap(std::vector<std::uint8_t> bytes)
{
    Result<KeyMap> map = KeyMap::open(std::move(bytes));
    if (!map.ok()) {
        ADD_FAILURE() << map.error().message;
        return KeyMap::open(buildMap({})).value();
    }
    return std::move(map.value());
}

// Accepts every key; one step per transition examined.
struct Everything {
    using State = int;
    State start() const { return 0; }
    bool isMatch(State) const { return true; }
    bool canMatch(State) const { return true; }
    State accept(State, std::uint8_t) const { return 0; }
};

// Normalised file-name style keys: words of letters and digits.
inline std::vector<std::string> fileNameKeys(std::size_t count, std::uint32_t seed)
{
    static const char* const kWords[] = {
        "love", "night", "you", "me", "dance", "heart", "baby", "girl", "time", "fire", "rain", "blue",
        "home", "river", "sun", "moon", "dream", "road", "summer", "wild", "sweet", "light", "gold",
        "rock", "roll", "party", "forever", "song", "the", "my", "of", "in", "a", "on", "2", "99"};
    std::mt19937 rng(seed);
    std::vector<std::string> keys;
    keys.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string key;
        const std::size_t words = 1 + rng() % 5;
        for (std::size_t w = 0; w < words; ++w) {
            if (!key.empty()) {
                key.push_back(' ');
            }
            key += kWords[rng() % (sizeof kWords / sizeof kWords[0])];
        }
        // A catalogue-style number keeps most keys distinct.
        key += ' ';
        key += std::to_string(rng() % 100000);
        keys.push_back(std::move(key));
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

}  // namespace fenk_indexer::testing

#include <fstream>
#include <filesystem>
#include <unistd.h>

namespace fenk_indexer::testing {

// A scratch directory removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "fenk-index-test-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        m_path = pattern;
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// A hand-made map: six levels, each one node whose 60 transitions all lead
// to the level below, the last to the empty final node, so every key has six
// bytes and the map is a few kilobytes. A one-letter query at distance 3 can
// match none of its keys but would examine 13 million transitions to know.
inline std::vector<std::uint8_t> wideChainMap()
{
    std::vector<std::uint8_t> bytes(16, 0);
    bytes[0] = 3;
    const std::string inputs = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwx";
    std::uint64_t below = 0;
    for (int level = 0; level < 6; ++level) {
        const std::uint64_t start = bytes.size();
        const std::uint64_t delta = below == 0 ? 0 : start - below;
        const std::uint8_t width = delta < 256 ? 1 : 2;
        for (std::size_t i = inputs.size(); i-- > 0;) {
            for (std::uint8_t k = 0; k < width; ++k) {
                bytes.push_back(static_cast<std::uint8_t>(delta >> (8 * k)));
            }
        }
        for (std::size_t i = inputs.size(); i-- > 0;) {
            bytes.push_back(static_cast<std::uint8_t>(inputs[i]));
        }
        std::vector<std::uint8_t> index(256, 255);
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            index[static_cast<std::uint8_t>(inputs[i])] = static_cast<std::uint8_t>(i);
        }
        bytes.insert(bytes.end(), index.begin(), index.end());
        bytes.push_back(static_cast<std::uint8_t>(width << 4));
        bytes.push_back(static_cast<std::uint8_t>(inputs.size()));
        below = bytes.size() - 1;
    }
    for (int k = 0; k < 8; ++k) {
        bytes.push_back(k == 0 ? 1 : 0);  // key count: not checked by lookups
    }
    for (int k = 0; k < 8; ++k) {
        bytes.push_back(static_cast<std::uint8_t>(below >> (8 * k)));
    }
    const std::uint32_t sum = maskedCrc32c(bytes.data(), bytes.size());
    for (int k = 0; k < 4; ++k) {
        bytes.push_back(static_cast<std::uint8_t>(sum >> (8 * k)));
    }
    return bytes;
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    writeFile(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace fenk_indexer::testing
