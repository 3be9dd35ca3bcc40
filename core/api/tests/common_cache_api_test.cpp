#include "core/api/fenk_api.h"

#include "core/api/core_handle.h"
#include "core/api/tests/api_test_fixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace fenk::core {
namespace {

using testing::ApiCore;

struct SnapshotDeleter {
    void operator()(fenk_common_cache_snapshot* snapshot) const { fenk_common_cache_snapshot_destroy(snapshot); }
};
using Snapshot = std::unique_ptr<fenk_common_cache_snapshot, SnapshotDeleter>;

void fill(ApiCore& core, int count)
{
    std::vector<Song> songs;
    for (int n = 0; n < count; ++n) {
        Song each;
        each.path = "/lib/Common Word " + std::to_string(n) + (n % 2 ? " Night.ogg" : " Fever.ogg");
        each.title = "t";
        songs.push_back(each);
    }
    core.get()->session.replaceLibrary(std::move(songs));
}

Snapshot copied(fenk_core* core)
{
    Snapshot snapshot(fenk_common_cache_snapshot_create(core));
    EXPECT_EQ(fenk_common_cache_snapshot_prepare(snapshot.get()), 1);
    while (fenk_common_cache_snapshot_copy_next(core, snapshot.get(), 16000) > 0) {
    }
    return snapshot;
}

TEST(CommonCacheApi, BatchSizes)
{
    ApiCore core;
    fill(core, 20000);
    struct Case {
        const char* name;
        int batch;
        int want;
    };
    const Case kCases[] = {
        {"batch 0 copies 500", 0, 500},
        {"batch -5 copies 500", -5, 500},
        {"batch 20000 copies 16000", 20000, 16000},
        {"batch 7 copies 7", 7, 7},
    };
    for (const Case& c : kCases) {
        Snapshot snapshot(fenk_common_cache_snapshot_create(core));
        ASSERT_EQ(fenk_common_cache_snapshot_prepare(snapshot.get()), 1);
        EXPECT_EQ(fenk_common_cache_snapshot_copy_next(core, snapshot.get(), c.batch), c.want) << c.name;
    }
    Snapshot last(fenk_common_cache_snapshot_create(core));
    ASSERT_EQ(fenk_common_cache_snapshot_prepare(last.get()), 1);
    EXPECT_EQ(fenk_common_cache_snapshot_copy_next(core, last.get(), 16000), 16000);
    EXPECT_EQ(fenk_common_cache_snapshot_copy_next(core, last.get(), 16000), 4000) << "fewer at the end";
    EXPECT_EQ(fenk_common_cache_snapshot_copy_next(core, last.get(), 16000), 0);
}

TEST(CommonCacheApi, StepOrderAndNeutralResults)
{
    ApiCore core;
    Snapshot empty(fenk_common_cache_snapshot_create(core));
    EXPECT_EQ(fenk_common_cache_snapshot_copy_next(core, empty.get(), 0), -1) << "not prepared";
    EXPECT_EQ(fenk_common_cache_snapshot_build(empty.get(), 0), 0) << "not prepared";
    ASSERT_EQ(fenk_common_cache_snapshot_prepare(empty.get()), 1);
    EXPECT_EQ(fenk_common_cache_snapshot_copy_next(core, empty.get(), 0), 0) << "an empty library is copied at once";

    fill(core, 300);
    Snapshot snapshot(fenk_common_cache_snapshot_create(core));
    ASSERT_EQ(fenk_common_cache_snapshot_prepare(snapshot.get()), 1);
    EXPECT_EQ(fenk_common_cache_snapshot_copy_next(core, snapshot.get(), 100), 100);
    EXPECT_EQ(fenk_common_cache_snapshot_build(snapshot.get(), 0), 0) << "not every song copied";
    EXPECT_EQ(fenk_common_cache_install(core, snapshot.get()), 0) << "install before build";
    EXPECT_EQ(fenk_common_cache_snapshot_copy_next(core, snapshot.get(), 500), 200);
    ASSERT_EQ(fenk_common_cache_snapshot_build(snapshot.get(), 0), 1);
    EXPECT_EQ(fenk_common_cache_snapshot_prepare(snapshot.get()), 0) << "already built";
    EXPECT_EQ(fenk_common_cache_snapshot_copy_next(core, snapshot.get(), 0), -1) << "already built";
    EXPECT_EQ(fenk_common_cache_install(core, snapshot.get()), 1);
    EXPECT_EQ(fenk_common_cache_install(core, snapshot.get()), 0) << "installed twice";
    EXPECT_EQ(fenk_common_cache_ready(core), 1);
    EXPECT_EQ(fenk_common_cache_configured_words(core), 25000);
    EXPECT_EQ(fenk_common_cache_source_songs(core), 300);
    EXPECT_GT(fenk_common_cache_actual_words(core), 0);
    EXPECT_GT(fenk_common_cache_index_references(core), 0u);
    EXPECT_GT(fenk_common_cache_storage_bytes(core), 0u);
    EXPECT_GE(fenk_common_cache_build_milliseconds(core), 0.0);

    EXPECT_EQ(fenk_common_cache_snapshot_create(nullptr), nullptr);
    EXPECT_EQ(fenk_common_cache_snapshot_prepare(nullptr), 0);
    EXPECT_EQ(fenk_common_cache_snapshot_copy_next(core, nullptr, 0), -1);
    EXPECT_EQ(fenk_common_cache_snapshot_build(nullptr, 0), 0);
    EXPECT_EQ(fenk_common_cache_install(nullptr, snapshot.get()), 0);
    EXPECT_EQ(fenk_common_cache_snapshot_generation(nullptr), 0u);
    EXPECT_EQ(fenk_common_cache_snapshot_source_songs(nullptr), 0);
    fenk_common_cache_snapshot_release_retired(nullptr);
    fenk_common_cache_snapshot_destroy(nullptr);
    EXPECT_EQ(fenk_common_cache_ready(nullptr), 0);
    EXPECT_EQ(fenk_common_cache_generation(nullptr), 0u);
    EXPECT_EQ(fenk_common_cache_minimum_words(), 100);
    EXPECT_EQ(fenk_common_cache_default_words(), 25000);
    EXPECT_EQ(fenk_common_cache_maximum_words(), 50000);
}

TEST(CommonCacheApi, WordLimits)
{
    ApiCore core;
    fill(core, 50);
    struct Case {
        const char* name;
        int limit;
        int want;
    };
    const Case kCases[] = {
        {"0 uses the default", 0, 25000},
        {"99 is raised to 100", 99, 100},
        {"70000 is lowered to 50000", 70000, 50000},
    };
    for (const Case& c : kCases) {
        Snapshot snapshot = copied(core);
        ASSERT_EQ(fenk_common_cache_snapshot_build(snapshot.get(), c.limit), 1) << c.name;
        EXPECT_EQ(fenk_common_cache_snapshot_build(snapshot.get(), c.limit), 1) << c.name << ": same limit again";
        EXPECT_EQ(fenk_common_cache_snapshot_build(snapshot.get(), 1000), 0) << c.name << ": another limit";
        ASSERT_EQ(fenk_common_cache_install(core, snapshot.get()), 1) << c.name;
        EXPECT_EQ(fenk_common_cache_configured_words(core), c.want) << c.name;
    }
}

TEST(CommonCacheApi, LibraryChangeAndNewerSnapshotMakeASnapshotStale)
{
    ApiCore core;
    fill(core, 10);
    EXPECT_EQ(fenk_common_cache_generation(core), 1u) << "a new core";
    Snapshot first = copied(core);
    ASSERT_EQ(fenk_common_cache_snapshot_build(first.get(), 0), 1);
    ASSERT_EQ(fenk_common_cache_install(core, first.get()), 1);
    EXPECT_EQ(fenk_common_cache_snapshot_generation(first.get()), 1u);
    ASSERT_EQ(fenk_search(core, "fever", 10), 5);
    ASSERT_EQ(fenk_common_cache_last_search_hit(core), 1);
    fenk_search(core, "nothing", 10);
    EXPECT_EQ(fenk_common_cache_hits(core), 1u);
    EXPECT_EQ(fenk_common_cache_misses(core), 1u);

    Snapshot stale(fenk_common_cache_snapshot_create(core));
    ASSERT_EQ(fenk_common_cache_snapshot_prepare(stale.get()), 1);
    ASSERT_NE(fenk_add_song(core, "/lib/new.ogg", "New", "", "ogg"), 0);
    EXPECT_EQ(fenk_common_cache_generation(core), 2u) << "one more per library change";
    EXPECT_EQ(fenk_common_cache_ready(core), 0);
    EXPECT_EQ(fenk_common_cache_last_search_hit(core), 0);
    EXPECT_EQ(fenk_common_cache_snapshot_copy_next(core, stale.get(), 0), -1);
    EXPECT_EQ(fenk_common_cache_hits(core), 1u) << "the retired cache's hits still count";
    EXPECT_EQ(fenk_search(core, "fever", 10), 5);
    EXPECT_EQ(fenk_common_cache_last_search_hit(core), 0) << "no cache answers after the change";

    Snapshot older = copied(core);
    ASSERT_EQ(fenk_common_cache_snapshot_build(older.get(), 0), 1);
    Snapshot newer(fenk_common_cache_snapshot_create(core));
    ASSERT_EQ(fenk_common_cache_snapshot_prepare(newer.get()), 1);
    EXPECT_EQ(fenk_common_cache_install(core, older.get()), 0) << "a newer snapshot was created";
    EXPECT_EQ(fenk_common_cache_snapshot_copy_next(core, older.get(), 0), -1);
    while (fenk_common_cache_snapshot_copy_next(core, newer.get(), 0) > 0) {
    }
    ASSERT_EQ(fenk_common_cache_snapshot_build(newer.get(), 0), 1);
    EXPECT_EQ(fenk_common_cache_install(core, newer.get()), 1);
    EXPECT_EQ(fenk_common_cache_source_songs(core), 11);
    fenk_common_cache_snapshot_release_retired(newer.get());
}

TEST(CommonCacheApi, RetiredCacheIsFreedByTheNextSnapshot)
{
    ApiCore core;
    fill(core, 10);
    Snapshot first = copied(core);
    ASSERT_EQ(fenk_common_cache_snapshot_build(first.get(), 0), 1);
    ASSERT_EQ(fenk_common_cache_install(core, first.get()), 1);
    std::weak_ptr<const CommonFilenameWordCache> watched = core.get()->library.installedCommonCache;
    first.reset();
    ASSERT_NE(fenk_add_song(core, "/lib/new.ogg", "New", "", "ogg"), 0);
    EXPECT_FALSE(watched.expired()) << "kept as the retired cache";
    Snapshot next(fenk_common_cache_snapshot_create(core));
    EXPECT_EQ(core.get()->library.retiredCommonCache, nullptr);
    EXPECT_FALSE(watched.expired());
    fenk_common_cache_snapshot_release_retired(next.get());
    EXPECT_TRUE(watched.expired()) << "freed by the snapshot's thread, not under the lock";
}

TEST(CommonCacheApi, CountersSaturate)
{
    ApiCore core;
    fill(core, 10);
    Snapshot snapshot = copied(core);
    ASSERT_EQ(fenk_common_cache_snapshot_build(snapshot.get(), 0), 1);
    ASSERT_EQ(fenk_common_cache_install(core, snapshot.get()), 1);
    fenk_search(core, "fever", 10);
    core.get()->library.commonCacheHits = std::numeric_limits<std::uint64_t>::max() - 1;
    EXPECT_EQ(fenk_common_cache_hits(core), std::numeric_limits<std::uint64_t>::max());
    ASSERT_NE(fenk_add_song(core, "/lib/new.ogg", "New", "", "ogg"), 0);
    EXPECT_EQ(fenk_common_cache_hits(core), std::numeric_limits<std::uint64_t>::max());
}

} // namespace
} // namespace fenk::core
