#include "core/primitives/queue_limits.h"

#include <gtest/gtest.h>

#include <deque>
#include <limits>

namespace fenk::core::detail {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kByteLimit = 134217728;

TEST(QueueCounters, Cases)
{
    struct Case {
        const char* name;
        std::uint64_t got;
        std::uint64_t want;
    };
    const Case kCases[] = {
        {"identity follows 0", queueIdentity(0), 1},
        {"identity follows 41", queueIdentity(41), 42},
        {"identity wraps to the exhausted 0", queueIdentity(kMax), 0},
        {"identity below the largest", queueIdentity(kMax - 1), kMax},
        {"rejection count grows", queueRejectionCount(0), 1},
        {"rejection count reaches the largest", queueRejectionCount(kMax - 1), kMax},
        {"rejection count stays at the largest", queueRejectionCount(kMax), kMax},
        {"high water rises", queueHighWater(3, 7), 7},
        {"high water never falls", queueHighWater(7, 3), 7},
        {"high water equal", queueHighWater(5, 5), 5},
        {"high water at the largest", queueHighWater(kMax, 0), kMax},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.got, c.want) << c.name;
    }
}

TEST(HistorySizes, Cases)
{
    struct Case {
        const char* name;
        std::uint64_t got;
        std::uint64_t want;
    };
    const Case kCases[] = {
        {"capacity is base plus items", historyCapacityBytes(88, 3, 40), 208},
        {"capacity with no items is the base", historyCapacityBytes(88, 0, kMax), 88},
        {"capacity product saturates", historyCapacityBytes(88, std::uint64_t{1} << 62, 40), kMax},
        {"capacity sum saturates", historyCapacityBytes(kMax - 10, 1, 11), kMax},
        {"capacity sum just fits", historyCapacityBytes(kMax - 11, 1, 11), kMax},
        {"capacity just below saturation", historyCapacityBytes(0, kMax / 2, 2), kMax - 1},
        {"metadata of one slot", historyMetadataBytes(0, 0, 1, 0), 208},
        {"metadata adds every term", historyMetadataBytes(1, 2, 2, 3), 1 + 160 + 2 + 96 + 3},
        {"metadata fixed part alone", historyMetadataBytes(0, 0, 0, 0), 160},
        {"metadata first step saturates", historyMetadataBytes(kMax - 100, 0, 0, 0), kMax},
        {"metadata slot product saturates", historyMetadataBytes(0, 0, kMax / 48 + 1, 0), kMax},
        {"metadata stays saturated", historyMetadataBytes(kMax, kMax, kMax, kMax), kMax},
        {"limit of 0 is 1", historyActionLimit(0), 1},
        {"limit of 1 is 1", historyActionLimit(1), 1},
        {"limit of 100 is 100", historyActionLimit(100), 100},
        {"limit of 512 is 512", historyActionLimit(512), 512},
        {"limit of 513 is 512", historyActionLimit(513), 512},
        {"limit of the largest is 512", historyActionLimit(kMax), 512},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.got, c.want) << c.name;
    }
}

TEST(HistoryTrimAndEviction, Cases)
{
    struct Case {
        const char* name;
        bool got;
        bool want;
    };
    const Case kCases[] = {
        {"evict: the last action stays", historyByteEviction(1, kMax), false},
        {"evict: no action", historyByteEviction(0, kMax), false},
        {"evict: two actions over the limit", historyByteEviction(2, kByteLimit + 1), true},
        {"evict: two actions at the limit", historyByteEviction(2, kByteLimit), false},
        {"evict: many actions under the limit", historyByteEviction(512, kByteLimit), false},
        {"trim: 513 actions", historyMetadataTrim(513, 0), true},
        {"trim: 512 actions", historyMetadataTrim(512, 0), false},
        {"trim: one huge action", historyMetadataTrim(1, 1000000000000), false},
        {"trim: two actions over the limit", historyMetadataTrim(2, kByteLimit + 1), true},
        {"trim: two actions at the limit", historyMetadataTrim(2, kByteLimit), false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.got, c.want) << c.name;
    }
}

// The way the undo history evicts after a commit: oldest first while the
// answer is true, which always leaves the newest action.
TEST(HistoryTrimAndEviction, EvictionLoopKeepsNewestAction)
{
    struct Case {
        const char* name;
        std::deque<std::uint64_t> actionBytes;
        std::size_t wantLeft;
    };
    const Case kCases[] = {
        {"three 100 MiB actions keep one", {100u << 20, 100u << 20, 100u << 20}, 1},
        {"small actions under the limit all stay", {1000, 2000, 3000}, 3},
        {"the oldest large action goes first", {120u << 20, 10u << 20, 10u << 20}, 2},
        {"one action larger than the limit stays", {1u << 30}, 1},
    };
    for (const Case& c : kCases) {
        std::deque<std::uint64_t> history = c.actionBytes;
        std::uint64_t total = 0;
        for (std::uint64_t bytes : history) {
            total += bytes;
        }
        while (historyByteEviction(history.size(), total)) {
            total -= history.front();
            history.pop_front();
        }
        EXPECT_EQ(history.size(), c.wantLeft) << c.name;
        EXPECT_EQ(history.back(), c.actionBytes.back()) << c.name;
    }
}

TEST(LyricRecords, IdentityBounds)
{
    struct Case {
        const char* name;
        std::uint64_t languageBytes;
        std::uint64_t descriptionBytes;
        bool want;
    };
    const Case kCases[] = {
        {"both at 64 KiB hold", 65536, 65536, true},
        {"both empty hold", 0, 0, true},
        {"language one over fails", 65537, 0, false},
        {"description one over fails", 0, 65537, false},
        {"largest language fails", kMax, 3, false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(lyricIdentityBounds(c.languageBytes, c.descriptionBytes), c.want) << c.name;
    }
}

TEST(LyricRecords, Admission)
{
    struct Case {
        const char* name;
        int kind;
        bool unusable;
        int timestampFormat;
        int contentType;
        int want;
    };
    const Case kCases[] = {
        {"plain lyrics are usable whatever the format", 0, false, 7, 9, 1},
        {"synchronised milliseconds lyrics are usable", 1, false, 2, 1, 1},
        {"synchronised milliseconds of another content", 1, false, 2, 3, 7},
        {"synchronised MPEG frames", 1, false, 1, 1, 5},
        {"synchronised unknown format 0", 1, false, 0, 1, 6},
        {"synchronised unknown format 3", 1, false, 3, 1, 6},
        {"unusable flag wins over a good record", 1, true, 2, 1, 4},
        {"unusable flag wins over kind 2", 2, true, 2, 1, 4},
        {"kind 2 is refused", 2, false, 2, 1, 8},
        {"unknown kind counts as usable", 5, false, 0, 0, 1},
        {"negative kind counts as usable", -1, false, 1, 0, 1},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(lyricRecordAdmission(c.kind, c.unusable, c.timestampFormat, c.contentType),
                  c.want)
            << c.name;
    }
}

} // namespace
} // namespace fenk::core::detail
