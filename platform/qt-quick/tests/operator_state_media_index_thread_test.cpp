#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/plax_index_controller.h"
#include "platform/qt-quick/tests/media_index_test_support.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/work_queue_test_support.h"

#include "core/api/fenk_api.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string_view>

// The media index work that runs on worker threads while the GUI thread
// keeps using the same core: the drop's lane-1 check adding songs, and the
// lane-2 import of a published generation.
namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

// What the library search does on the GUI thread between refreshes.
void readCoreAsTheGuiThreadDoes(State& state, fenk_core* core)
{
    state.refresh();
    fenk_search(core, "title", 20);
    fenk_song_count(core);
}

TEST(OperatorStateMediaIndexThreads, DropWorkerAddsSongsWhileTheGuiThreadRefreshesAndSearches)
{
    QTemporaryDir dir;
    QVariantList paths;
    for (int i = 0; i < 40; ++i) {
        const QString path = dir.filePath(u"Artist %1 - Title %1.mp3"_s.arg(i));
        test::writeBytes(path, test::silentMp3());
        paths.append(path);
    }
    State state;
    fenk_core* core = Access::core(state);
    ASSERT_GT(fenk_add_singer(core, "Ann"), 0);

    state.addSongsToSinger(paths, 0);
    ASSERT_TRUE(Access::eventGuard(state).bulkAddInProgress);
    int rounds = 0;
    ASSERT_TRUE(test::spinUntil([&] {
        readCoreAsTheGuiThreadDoes(state, core);
        ++rounds;
        return !Access::eventGuard(state).bulkAddInProgress;
    }));
    EXPECT_GT(rounds, 0);
    EXPECT_EQ(fenk_queue_count(core), 40);
    EXPECT_EQ(fenk_song_count(core), 40);
}

TEST(OperatorStateMediaIndexThreads, ImportWorkerReplacesTheLibraryWhileTheGuiThreadReadsIt)
{
    QTemporaryDir dir;
    const test::SmokeDataRoot dataRoot(dir.path());
    test::writeImportGeneration(dataRoot.indexRoot(), 20000);
    State state;
    fenk_core* core = Access::core(state);

    // The start-up load of the published generation.
    QCoreApplication::processEvents();
    ASSERT_TRUE(state.mediaIndexing());
    ASSERT_TRUE(test::spinUntil([&] {
        readCoreAsTheGuiThreadDoes(state, core);
        return !state.mediaIndexing();
    }, std::chrono::seconds(60)));
    EXPECT_TRUE(state.status().startsWith(u"Library ready: 20000 songs"_s)) << state.status().toStdString();
    EXPECT_EQ(fenk_song_count(core), 20000);
}

} // namespace
} // namespace fenk::qtquick
