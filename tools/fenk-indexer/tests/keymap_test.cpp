#include "keymap.h"

#include "automata.h"
#include "crc32c.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace fenk_indexer {
namespace {

using testing::buildMap;
using testing::buildRanked;
using testing::openMap;

using Bytes = std::vector<std::uint8_t>;

void putLe(Bytes& out, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

Bytes withChecksum(Bytes bytes)
{
    putLe(bytes, maskedCrc32c(bytes.data(), bytes.size()), 4);
    return bytes;
}

Bytes header() { return {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }

std::map<std::string, std::uint64_t> streamAll(const KeyMap& map)
{
    std::map<std::string, std::uint64_t> out;
    testing::Everything everything;
    EXPECT_EQ(streamKeys(map, everything,
                         [&](std::string_view key, std::uint64_t value) {
                             out.emplace(std::string(key), value);
                             return true;
                         }),
              StreamEnd::Complete);
    return out;
}

TEST(Crc32c, KnownVectors)
{
    const std::string digits = "123456789";
    EXPECT_EQ(crc32c(reinterpret_cast<const std::uint8_t*>(digits.data()), digits.size()), 0xE3069283u);
    const std::vector<std::uint8_t> zeros(32, 0);
    EXPECT_EQ(crc32c(zeros.data(), zeros.size()), 0x8A9136AAu);
    EXPECT_EQ(crc32c(nullptr, 0), 0u);
}

TEST(KeyMapBuilder, SmallestMapsAreByteExact)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::uint64_t>> entries;
        Bytes want;  // without the checksum
    };
    Bytes empty = header();
    empty.insert(empty.end(), {0x00, 0x00, 0x00});  // pack sizes, count byte 0, state: no transitions
    putLe(empty, 0, 8);                              // key count
    putLe(empty, 18, 8);                             // root address
    Bytes emptyKey = header();
    putLe(emptyKey, 1, 8);
    putLe(emptyKey, 0, 8);  // the empty final node, never written
    Bytes oneKey = header();
    oneKey.insert(oneKey.end(), {0x00, 0x10, 0x85});  // delta 0, T=1 O=0, one transition on common "a"
    putLe(oneKey, 1, 8);
    putLe(oneKey, 18, 8);
    Bytes zeroOutputs = header();
    // Two transitions to the empty final node: deltas, inputs last first, pack sizes, state.
    zeroOutputs.insert(zeroOutputs.end(), {0x00, 0x00, 'b', 'a', 0x10, 0x02});
    putLe(zeroOutputs, 2, 8);
    putLe(zeroOutputs, 21, 8);
    Bytes nextLower = header();
    // "b" to the empty final node at 16..18; the root's one transition on
    // "a" targets the node compiled just before it with output 0: one byte.
    nextLower.insert(nextLower.end(), {0x00, 0x10, 0x80 | 26, 0xC0 | 5});
    putLe(nextLower, 1, 8);
    putLe(nextLower, 19, 8);
    const Case kCases[] = {
        {"no keys: 39 bytes", {}, empty},
        {"one key ab: the root is a next-lower node", {{"ab", 0}}, nextLower},
        {"only the empty key: 36 bytes", {{"", 0}}, emptyKey},
        {"one key a: 39 bytes", {{"a", 0}}, oneKey},
        {"outputs all zero store no output bytes", {{"a", 0}, {"b", 0}}, zeroOutputs},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(buildMap(c.entries), withChecksum(c.want)) << c.name;
    }
    EXPECT_EQ(buildMap({}).size(), 39u);
    EXPECT_EQ(buildMap({{"", 0}}).size(), 36u);
}

TEST(KeyMapBuilder, ExactBytesWithOutputs)
{
    // Keys "ab"=0 and "b"=7:
    //   16..17 node for "b" after "a": one transition on "b" to the empty
    //          final node: delta 00, pack 10, state 80|code("b")
    //   ...    the root: two transitions, "a" to that node with output 0,
    //          "b" to the empty final node with output 7.
    Bytes want = header();
    const std::uint8_t codeB = 26;  // position of "b" in the common inputs, from 1
    want.insert(want.end(), {0x00, 0x10, static_cast<std::uint8_t>(0x80 | codeB)});  // 16..18, address 18
    // Root starts at 19: outputs (last transition first) 07 00; deltas 00 (to
    // empty) and 19 - 18 = 01; inputs "b" "a"; pack T=1 O=1; state 02.
    want.insert(want.end(), {0x07, 0x00, 0x00, 0x01, 'b', 'a', 0x11, 0x02});
    putLe(want, 2, 8);
    putLe(want, 26, 8);
    EXPECT_EQ(buildMap({{"ab", 0}, {"b", 7}}), withChecksum(want));
}

TEST(KeyMapBuilder, LargeNodes)
{
    struct Case {
        const char* name;
        int transitions;
        bool index;
        std::uint8_t stateByte;
        int countByte;  // -1: none
    };
    const Case kCases[] = {
        {"32 transitions carry no index", 32, false, 32, -1},
        {"33 transitions carry the 256-byte index", 33, true, 33, -1},
        {"63 transitions fit the state byte", 63, true, 63, -1},
        {"64 transitions use the count byte", 64, true, 0, 64},
        {"256 transitions store 1 in the count byte", 256, true, 0, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::uint64_t>> entries;
        for (int b = 0; b < c.transitions; ++b) {
            entries.emplace_back(std::string(1, static_cast<char>(b)), 0);
        }
        const Bytes bytes = buildMap(entries);
        const KeyMap map = openMap(bytes);
        const std::uint64_t root = map.rootAddress();
        EXPECT_EQ(bytes[root], c.stateByte);
        if (c.countByte >= 0) {
            EXPECT_EQ(bytes[root - 1], c.countByte);
        }
        // Node: deltas (1 byte each), inputs, optional index, pack, optional count, state.
        const std::size_t size = 2u * c.transitions + (c.index ? 256 : 0) + 1 + (c.countByte >= 0 ? 1 : 0) + 1;
        EXPECT_EQ(bytes.size(), 16 + size + 20);
        KeyMapNode node;
        ASSERT_TRUE(map.node(root, node));
        EXPECT_EQ(node.hasIndex, c.index);
        EXPECT_EQ(node.count, static_cast<std::uint32_t>(c.transitions));
        for (const auto& [key, value] : entries) {
            ASSERT_EQ(map.get(key).kind, KeyLookup::Found);
        }
        EXPECT_EQ(map.get(std::string(1, static_cast<char>(c.transitions))).kind,
                  c.transitions == 256 ? KeyLookup::Found : KeyLookup::Missing);
    }
}

TEST(KeyMapBuilder, RefusesDuplicateAndOutOfOrderKeys)
{
    struct Case {
        const char* name;
        std::string first;
        std::string second;
        std::string want;
    };
    const Case kCases[] = {
        {"duplicate", "abc", "abc", "Error inserting duplicate key: 'abc'."},
        {"out of order", "b", "a",
         "Error inserting out-of-order key: 'a'. (Previous key was 'b'.) Keys must be inserted in lexicographic "
         "order."},
        {"not UTF-8 shows bytes", "\xff", "\xfe\x01",
         "Error inserting out-of-order key: '[254, 1]'. (Previous key was '[255]'.) Keys must be inserted in "
         "lexicographic order."},
        {"empty key after another", "a", "", "Error inserting out-of-order key: ''. (Previous key was 'a'.) Keys "
                                             "must be inserted in lexicographic order."},
    };
    for (const Case& c : kCases) {
        KeyMapBuilder builder;
        ASSERT_TRUE(builder.insert(c.first, 1).ok()) << c.name;
        const Status second = builder.insert(c.second, 2);
        ASSERT_FALSE(second.ok()) << c.name;
        EXPECT_EQ(second.error().message, c.want) << c.name;
    }
}

TEST(KeyMapBuilder, ValuesSurviveOutputPushing)
{
    // Values that shrink and grow along shared prefixes move outputs between
    // levels; every key must still read back its own value.
    const std::vector<std::pair<std::string, std::uint64_t>> entries = {
        {"", 9},         {"a", 100},  {"ab", 5},          {"abc", 5},   {"abd", 1000000},
        {"abe", 0},      {"b", 1},    {"ba", 1ull << 40}, {"bb", 3},    {"c", ~0ull},
        {"ca", 2},       {"cab", 2},  {"cac", 70000},     {"d", 0},     {"da", 0},
    };
    const KeyMap map = openMap(buildMap(entries));
    EXPECT_EQ(map.keyCount(), entries.size());
    std::map<std::string, std::uint64_t> want(entries.begin(), entries.end());
    EXPECT_EQ(streamAll(map), want);
    for (const auto& [key, value] : entries) {
        const KeyLookupResult got = map.get(key);
        EXPECT_EQ(got.kind, KeyLookup::Found) << key;
        EXPECT_EQ(got.value, value) << key;
    }
    for (const char* missing : {"abf", "e", "ac", "bab", "cc"}) {
        EXPECT_EQ(map.get(missing).kind, KeyLookup::Missing) << missing;
    }
}

TEST(KeyMapBuilder, LargeKeyListStreamsBackInOrder)
{
    const std::vector<std::string> keys = testing::fileNameKeys(200000, 11);
    ASSERT_GT(keys.size(), 190000u);
    const KeyMap map = openMap(buildRanked(keys));
    EXPECT_EQ(map.keyCount(), keys.size());
    std::size_t next = 0;
    bool inOrder = true;
    testing::Everything everything;
    const StreamEnd end = streamKeys(map, everything, [&](std::string_view key, std::uint64_t value) {
        inOrder = inOrder && next < keys.size() && key == keys[next] && value == next;
        ++next;
        return inOrder;
    });
    EXPECT_EQ(end, StreamEnd::Complete);
    EXPECT_TRUE(inOrder) << "first disagreement at key " << next - 1;
    EXPECT_EQ(next, keys.size());
    for (std::size_t i = 0; i < keys.size(); i += 997) {
        EXPECT_EQ(map.get(keys[i]).value, i);
    }
}

TEST(KeyMapOpen, RefusesWithItsMessages)
{
    const Bytes good = buildMap({{"a", 0}});
    Bytes version4 = good;
    version4[0] = 4;
    Bytes version0 = good;
    version0[0] = 0;
    Bytes badChecksum = good;
    badChecksum.back() ^= 0x01;
    Bytes rootZero = header();
    rootZero.insert(rootZero.end(), {0x00, 0x10, 0x85});
    putLe(rootZero, 1, 8);
    putLe(rootZero, 0, 8);
    rootZero = withChecksum(rootZero);
    Bytes rootOutside = header();
    rootOutside.insert(rootOutside.end(), {0x00, 0x10, 0x85});
    putLe(rootOutside, 1, 8);
    putLe(rootOutside, 19, 8);  // the key count field, not a node
    rootOutside = withChecksum(rootOutside);
    const std::string format35 =
        "Error opening FST with size 35 bytes: An unknown error occurred. This usually means you're trying to "
        "read data that isn't actually an encoded FST.";
    const std::string format39 =
        "Error opening FST with size 39 bytes: An unknown error occurred. This usually means you're trying to "
        "read data that isn't actually an encoded FST.";
    const std::string version4Text =
        "Error opening FST: expected API version 3, got API version 4. The file is either not a key map or was "
        "written by an incompatible writer; regenerate it.";
    const std::size_t at = badChecksum.size() - 4;
    const std::uint32_t stored = static_cast<std::uint32_t>(badChecksum[at + 3]) << 24 |
                                 static_cast<std::uint32_t>(badChecksum[at + 2]) << 16 |
                                 static_cast<std::uint32_t>(badChecksum[at + 1]) << 8 | badChecksum[at];
    char storedHex[16];
    char computedHex[16];
    std::snprintf(storedHex, sizeof storedHex, "0x%x", stored);
    std::snprintf(computedHex, sizeof computedHex, "0x%x", stored ^ 0x01000000u);
    struct Case {
        const char* name;
        Bytes bytes;
        std::string want;
    };
    const Case kCases[] = {
        {"35 bytes", Bytes(35, 0), format35},
        {"version 4", version4, version4Text},
        {"version 0", version0,
         "Error opening FST: expected API version 3, got API version 0. The file is either not a key map or was "
         "written by an incompatible writer; regenerate it."},
        {"wrong checksum", badChecksum,
         std::string("Error opening FST: checksum mismatch (stored ") + storedHex + ", computed " + computedHex +
             "); the key map is damaged; regenerate it."},
        {"root 0 in a map longer than 36 bytes", rootZero, format39},
        {"root outside the node area", rootOutside, format39},
    };
    for (const Case& c : kCases) {
        Result<KeyMap> map = KeyMap::open(c.bytes);
        ASSERT_FALSE(map.ok()) << c.name;
        EXPECT_EQ(map.error().message, c.want) << c.name;
    }
}

TEST(KeyMapOpen, EveryTruncationAndFlippedByteIsRefused)
{
    const std::vector<std::string> keys = {"alpha", "alpine", "bet", "beta", "gamma", "gamma ray", "zz top 2"};
    const Bytes bytes = buildRanked(keys);
    ASSERT_TRUE(KeyMap::open(bytes).ok());
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        Result<KeyMap> map = KeyMap::open(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(size)));
        ASSERT_FALSE(map.ok()) << "truncated to " << size;
        EXPECT_EQ(map.error().message.rfind("Error opening FST", 0), 0u) << size;
    }
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        for (const std::uint8_t flip : {0x01, 0x80, 0xFF}) {
            Bytes damaged = bytes;
            damaged[at] ^= flip;
            Result<KeyMap> map = KeyMap::open(damaged);
            ASSERT_FALSE(map.ok()) << "byte " << at << " flipped by " << int(flip);
            const std::string& text = map.error().message;
            if (at >= 16 && at < bytes.size() - 20) {
                EXPECT_EQ(text.rfind("Error opening FST: checksum mismatch", 0), 0u) << at << ": " << text;
            } else {
                EXPECT_EQ(text.rfind("Error opening FST", 0), 0u) << at << ": " << text;
            }
        }
    }
}

// Version 2 files carry no checksum, so damage to their nodes reaches the
// walks; every walk must stay inside the buffer and report the damage.
TEST(KeyMapWalk, DamagedVersion2NodesStayInsideTheBuffer)
{
    std::vector<std::string> keys;
    for (int i = 0; i < 40; ++i) {
        std::string key = "k";
        key.push_back(static_cast<char>('0' + i));
        key.append("tail");
        keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    Bytes v3 = buildRanked(keys);
    Bytes v2(v3.begin(), v3.end() - 4);
    v2[0] = 2;
    {
        const KeyMap map = openMap(v2);
        EXPECT_EQ(map.get(keys[7]).value, 7u);
    }
    std::size_t damagedWalks = 0;
    for (std::size_t at = 16; at < v2.size() - 16; ++at) {
        for (const std::uint8_t flip : {0x01, 0x10, 0x3F, 0x40, 0x80, 0xFF}) {
            Bytes damaged = v2;
            damaged[at] ^= flip;
            Result<KeyMap> opened = KeyMap::open(damaged);
            if (!opened.ok()) {
                continue;
            }
            const KeyMap& map = opened.value();
            for (const std::string& key : keys) {
                damagedWalks += map.get(key).kind == KeyLookup::Damaged ? 1 : 0;
            }
            std::uint64_t remaining = 100000;
            bool exhausted = false;
            testing::Everything everything;
            WorkAutomaton<testing::Everything> work(everything, remaining, exhausted);
            std::size_t streamed = 0;
            const StreamEnd end = streamKeys(map, work, [&](std::string_view, std::uint64_t) {
                return ++streamed < 1000;
            });
            damagedWalks += end == StreamEnd::Damaged ? 1 : 0;
        }
    }
    EXPECT_GT(damagedWalks, 0u);
}

}  // namespace
}  // namespace fenk_indexer
