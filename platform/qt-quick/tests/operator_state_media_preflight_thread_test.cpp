#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/tests/core_use_guard.h"
#include "platform/qt-quick/tests/media_index_test_support.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"

#include "core/api/fenk_api.h"

#include <QFutureWatcher>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

// A preflight still checking its songs when the state goes away: the
// shut-down flag ends the run at its next check, and the destructor waits
// for the pool before the core is destroyed.
TEST(FenkOperatorStateMediaPreflightThreadTest, ShutdownCancelsARunningPreflightAndTheDestructorWaitsForIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr int kSongs = 40;
    for (int i = 0; i < kSongs; ++i)
        test::writeKaraokePair(dir.path(), u"Artist %1 - Title %1"_s.arg(i));
    const struct {
        const char* name;
        bool quitPathFirst;
    } kCases[] = {
        {"quit path, then destruction", true},
        {"destruction without the quit path", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const int usesAfterDestroyBefore = test::coreUsesAfterDestroy();
        auto state = std::make_unique<State>();
        for (int i = 0; i < kSongs; ++i) {
            const QByteArray path = dir.filePath(u"Artist %1 - Title %1.mp3"_s.arg(i)).toUtf8();
            ASSERT_GT(fenk_add_song_with_provider(Access::core(*state), path.constData(), "", "", "", nullptr), 0);
        }
        state->runMediaPreflight();
        ASSERT_TRUE(state->mediaPreflightInProgress());
        QFuture<QVariantMap> run = Access::mediaPreflightWatcher(*state)->future();
        if (c.quitPathFirst) {
            state->prepareForShutdown();
            run.waitForFinished();
            // The finished run is not shown once shut-down began.
            QCoreApplication::processEvents();
            EXPECT_EQ(state->mediaPreflightSummary(), u"Checking media files..."_s);
        }
        state.reset();
        ASSERT_TRUE(run.isFinished());
        const QVariantMap result = run.result();
        EXPECT_LT(result.value(u"checked"_s).toInt(), kSongs);
        EXPECT_EQ(result.value(u"issueCount"_s).toInt(), 0);
        EXPECT_EQ(test::coreUsesAfterDestroy(), usesAfterDestroyBefore);
    }
}

} // namespace
} // namespace fenk::qtquick
