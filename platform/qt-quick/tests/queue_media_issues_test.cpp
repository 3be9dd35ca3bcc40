#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/tests/media_index_test_support.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/work_queue_test_support.h"

#include "core/api/fenk_api.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

// The queue media check over real files and the "Media Issues" view.
namespace fenk::qtquick {

// Stands in for the desktop's handler of local files: records each URL.
class IssueDesktopRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

namespace {

using namespace Qt::Literals::StringLiterals;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

class QueueMediaIssues : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        mp3 = dir.filePath(u"Artist - Title.mp3"_s);
        cdg = dir.filePath(u"Artist - Title.cdg"_s);
        test::writeBytes(mp3, "mp3");
        test::writeBytes(cdg, test::cdgBytes(4));
        fenk_core* core = Access::core(state);
        ASSERT_GT(fenk_add_singer(core, "Ann"), 0);
        ASSERT_GT(fenk_add_singer(core, "Bob"), 0);
        const int song = fenk_add_song(core, mp3.toUtf8().constData(), "Title", "Artist", "");
        ASSERT_GT(song, 0);
        ASSERT_GT(fenk_enqueue_for_singer(core, song, fenk_singer_id(core, 0)), 0);
        ASSERT_GT(fenk_enqueue_for_singer(core, song, fenk_singer_id(core, 1)), 0);
        checked();
        ASSERT_EQ(state.queueRows().size(), 2);
        ASSERT_EQ(row(0).value(u"cdgPath"_s).toString(), cdg);
    }

    QVariantMap row(int index) const { return state.queueRows().value(index).toMap(); }
    QString issue(int index) const { return row(index).value(u"issue"_s).toString(); }
    // A rotation refresh and the check it starts, to its end.
    void checked()
    {
        state.refresh();
        ASSERT_TRUE(test::spinUntil([&] { return !Access::queueProjection(state).queueMediaCheckRunning; }));
    }

    QTemporaryDir dir;
    QString mp3;
    QString cdg;
    State state;
};

TEST_F(QueueMediaIssues, TheNextRefreshMarksMissingFilesAndClearsRestoredOnes)
{
    const struct {
        const char* name;
        bool removeMedia;
        bool removeCdg;
        QString want;
    } cases[] = {
        {"both files present", false, false, QString()},
        {"the media file deleted", true, false, u"Missing media"_s},
        {"the CD+G file deleted", false, true, u"Missing CDG"_s},
        {"both deleted", true, true, u"Missing media"_s},
        {"both restored", false, false, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(mp3);
        QFile::remove(cdg);
        if (!c.removeMedia)
            test::writeBytes(mp3, "mp3");
        if (!c.removeCdg)
            test::writeBytes(cdg, test::cdgBytes(4));
        checked();
        // The two singers' rows name one pair: one entry serves both.
        EXPECT_EQ(Access::queueProjection(state).queueMediaIssues.size(), 1);
        EXPECT_EQ(issue(0), c.want);
        EXPECT_EQ(issue(1), c.want);
    }
}

TEST_F(QueueMediaIssues, ARefreshDuringACheckStartsNoneAndARefusedCheckKeepsTheMarks)
{
    QFile::remove(mp3);
    checked();
    ASSERT_EQ(issue(0), u"Missing media"_s);

    state.refresh();
    ASSERT_TRUE(Access::queueProjection(state).queueMediaCheckRunning);
    const int pending = Access::pendingMediaWorkCount(state);
    state.refresh();
    state.refresh();
    EXPECT_EQ(Access::pendingMediaWorkCount(state), pending);
    ASSERT_TRUE(test::spinUntil([&] { return !Access::queueProjection(state).queueMediaCheckRunning; }));

    // What the work queue answers for a full lane.
    test::writeBytes(mp3, "mp3");
    Access::queueProjection(state).queueMediaCheckRunning = true;
    Access::applyQueueMediaIssues(state, {{u"error"_s, u"Media work queue is full"_s}, {u"cancelled"_s, false}});
    EXPECT_FALSE(Access::queueProjection(state).queueMediaCheckRunning);
    EXPECT_EQ(issue(0), u"Missing media"_s);
    EXPECT_EQ(issue(1), u"Missing media"_s);
}

TEST(MediaPreflightIssueView, ShowHideAndRevealTheFolderOfAnIssue)
{
    QTemporaryDir dir;
    const QString media = dir.filePath(u"Artist - Song.mp3"_s);
    const struct {
        const char* name;
        int index;
        bool refuse;
        QString status;
        QStringList opened;
    } cases[] = {
        {"a row opens its folder", 0, false, u"Opened media folder for Artist - Song.mp3"_s, {dir.path()}},
        {"a refusing desktop is reported", 0, true, u"Could not open media folder for Artist - Song.mp3"_s, {}},
        {"a row without a media path does nothing", 1, false, u"marker"_s, {}},
        {"index -1 does nothing", -1, false, u"marker"_s, {}},
        {"an index equal to the count does nothing", 2, false, u"marker"_s, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        State state;
        Access::mediaFolders(state).mediaPreflightIssueRows = {QVariantMap{{u"mediaPath"_s, media}},
                                                               QVariantMap{{u"issue"_s, u"Missing media"_s}}};
        Access::status(state).status = u"marker"_s;
        IssueDesktopRecorder recorder;
        QDesktopServices::setUrlHandler(u"file"_s, &recorder, c.refuse ? "noSuchMethod" : "open");
        state.revealMediaPreflightIssue(c.index);
        QDesktopServices::unsetUrlHandler(u"file"_s);
        QStringList opened;
        for (const QUrl& url : recorder.opened)
            opened.append(url.toLocalFile());
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(state.status(), c.status);
    }

    State state;
    EXPECT_FALSE(state.mediaPreflightIssuesVisible());
    state.showMediaPreflightIssues();
    EXPECT_TRUE(state.mediaPreflightIssuesVisible());
    state.hideMediaPreflightIssues();
    EXPECT_FALSE(state.mediaPreflightIssuesVisible());
}

} // namespace
} // namespace fenk::qtquick

#include "queue_media_issues_test.moc"
