// Accepting a phone request against a real core: the singer joins when
// needed, the song is queued for the singer, and the whole step is one undo.
#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/tests/event_editing_test_support.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"

#include "core/api/fenk_api.h"

#include <gtest/gtest.h>

namespace fenk::qtquick {
namespace {

using namespace testing_support;
using Access = FenkOperatorStateTestAccess;
using namespace Qt::Literals::StringLiterals;

QVariantMap pendingRow(const QString& singer, int songId, bool canAdd)
{
    return {{u"id"_s, u"r1"_s}, {u"state"_s, u"pending"_s}, {u"singer"_s, singer}, {u"title"_s, u"Alpha"_s},
            {u"songId"_s, songId}, {u"canAdd"_s, canAdd}};
}

TEST(RemoteRequestAccept, QueuesForTheSingerAddingThemWhenNeededAsOneUndoStep)
{
    struct Case {
        const char* name;
        bool annJoinedBefore;
        QString singer;
        QStringList wantQueue;
        int wantSingers;
    };
    const Case kCases[] = {
        {"a singer already in the rotation", true, u"Ann"_s, {u"Ann:Alpha"_s}, 1},
        {"the name matches without regard to case", true, u"aNN"_s, {u"Ann:Alpha"_s}, 1},
        {"a new singer joins the event", false, u"Cy"_s, {u"Cy:Alpha"_s}, 1},
    };
    for (const Case& row : kCases) {
        FenkQtQuickOperatorState state;
        SeamLog seams{state};
        if (row.annJoinedBefore)
            addSingerNamed(state, u"Ann"_s);
        const int alpha = addSongAt(state, u"/m/X - Alpha.mp3"_s);
        state.refresh();
        Access::remoteRequests(state).remoteQueueRequestRows = {pendingRow(row.singer, alpha, true)};
        const QStringList undoBefore = undoLabelsOf(state);

        state.acceptRemoteQueueRequest(0);
        const QVariantMap got = state.remoteQueueRequestRows().at(0).toMap();
        EXPECT_EQ(got.value(u"state"_s).toString(), u"queued"_s) << row.name;
        EXPECT_EQ(got.value(u"message"_s).toString(), u"Added to the queue"_s) << row.name;
        EXPECT_FALSE(got.value(u"canAdd"_s).toBool()) << row.name;
        EXPECT_GT(got.value(u"queueId"_s).toInt(), 0) << row.name;
        EXPECT_EQ(state.status(), u"Added to the queue"_s) << row.name;
        EXPECT_EQ(state.remoteQueueRequests().value(0), u"Queued remote request for "_s + row.singer.simplified())
            << row.name;
        EXPECT_EQ(queueLines(state), row.wantQueue) << row.name;
        EXPECT_EQ(fenk_singer_count(coreOf(state)), row.wantSingers) << row.name;
        EXPECT_EQ(undoLabelsOf(state), undoBefore + QStringList{u"Accept remote queue request"_s}) << row.name;

        // Accepted once: a second accept leaves the settled row alone.
        state.acceptRemoteQueueRequest(0);
        EXPECT_EQ(queueLines(state), row.wantQueue) << row.name;

        state.undo();
        EXPECT_TRUE(queueLines(state).isEmpty()) << row.name;
        EXPECT_EQ(fenk_singer_count(coreOf(state)), row.annJoinedBefore ? 1 : 0) << row.name;
    }
}

TEST(RemoteRequestAccept, ARequestWithoutTheSingersLoginStaysPending)
{
    FenkQtQuickOperatorState state;
    SeamLog seams{state};
    const int alpha = addSongAt(state, u"/m/X - Alpha.mp3"_s);
    state.refresh();
    Access::remoteRequests(state).remoteQueueRequestRows = {pendingRow(u"Ann"_s, alpha, false)};
    state.acceptRemoteQueueRequest(0);
    const QVariantMap got = state.remoteQueueRequestRows().at(0).toMap();
    EXPECT_EQ(got.value(u"state"_s).toString(), u"pending"_s);
    EXPECT_EQ(got.value(u"message"_s).toString(), u"Singer login is required"_s);
    EXPECT_TRUE(queueLines(state).isEmpty());
    EXPECT_EQ(fenk_singer_count(coreOf(state)), 0);
}

} // namespace
} // namespace fenk::qtquick
