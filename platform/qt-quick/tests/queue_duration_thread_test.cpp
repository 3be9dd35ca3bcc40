#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/work_queue_test_support.h"

#include "core/api/fenk_api.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace fenk::qtquick {
namespace {

using namespace std::chrono_literals;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

// Lane-1 reads of the duration probe while the operator edits the queue
// faster than the files can be read: every edit abandons the running probe,
// whose read must be told to stop, and the next probe's read starts beside
// it. Under ThreadSanitizer this runs the reads, their cancellation and the
// hand-back of their bytes to the GUI thread against each other.
TEST(QueueDurationThreads, ReadsAreCancelledAndSupersededByAStreamOfQueueEdits)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Sparse files: reading one copies 16 MiB of zeros, slow enough that
    // the next edit usually arrives while it runs.
    constexpr int kFiles = 48;
    QStringList paths;
    for (int i = 0; i < kFiles; ++i) {
        const QString path = QDir(folder.path()).filePath(QStringLiteral("Band - Song %1.wav").arg(i));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(16LL * 1024 * 1024));
        paths.append(path);
    }
    qputenv("FENK_REAL_MEDIA_SMOKE", "1");

    {
        State state;
        fenk_core* core = Access::core(state);
        const int singer = fenk_add_singer(core, "Ann");
        std::vector<int> songs;
        for (const QString& path : paths)
            songs.push_back(fenk_add_song_with_provider(core, path.toUtf8().constData(), "", "", "", nullptr));
        std::vector<int> entries;
        for (int i = 0; i < 8; ++i)
            entries.push_back(fenk_enqueue_for_singer(core, songs[static_cast<std::size_t>(i)], singer));

        FenkQueueDurationProbeState& probe = Access::queueDurationProbe(state);
        Access::recalculateQueueDuration(state);
        int superseded = 0;
        std::size_t nextSong = 8;
        for (int edit = 0; edit < 200; ++edit) {
            const std::shared_ptr<std::atomic<bool>> running = probe.readCancelled;
            // Alternate a move with a replacement by a song not probed yet.
            if (edit % 2 == 0) {
                ASSERT_EQ(fenk_move_queued_entry_to_top(core, entries.back()), 1);
                std::rotate(entries.rbegin(), entries.rbegin() + 1, entries.rend());
            } else {
                ASSERT_EQ(fenk_remove_queued_entry(core, entries.front()), 1);
                entries.erase(entries.begin());
                entries.push_back(fenk_enqueue_for_singer(core, songs[nextSong % songs.size()], singer));
                ++nextSong;
            }
            Access::recalculateQueueDuration(state);
            if (running && running != probe.readCancelled) {
                EXPECT_TRUE(running->load()) << "edit " << edit << ": the abandoned read was not told to stop";
                ++superseded;
            }
            // Let a few results come back between edits, as the event loop does.
            if (edit % 5 == 0)
                test::spinFor(2ms);
        }
        EXPECT_GT(superseded, 20) << "the edits arrived while reads ran";

        ASSERT_TRUE(test::spinUntil(
            [&] {
                return probe.currentProbePath.isEmpty() && probe.pendingPaths.isEmpty()
                    && Access::pendingMediaWorkCount(state) == 0;
            },
            60s));
        // Every queued file ends cached; zeros are no medium, so as unknown.
        for (int i = 0; i < fenk_queue_count(core); ++i) {
            const QString path = QString::fromUtf8(fenk_queue_path(core, i));
            EXPECT_EQ(Access::queueProjection(state).queueDurationMs.value(path, -1), 0) << path.toStdString();
        }
        EXPECT_EQ(state.rotationQueueDurationText(), QStringLiteral("00:00:00"));
    }
    qunsetenv("FENK_REAL_MEDIA_SMOKE");
}

} // namespace
} // namespace fenk::qtquick
