#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/filler_music.h"
#include "platform/qt-quick/session_trace.h"
#include "platform/qt-quick/tests/generated_cdg.h"
#include "platform/qt-quick/tests/generated_media.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/wait_for.h"

#include "core/api/fenk_api.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace fenk::qtquick {
namespace {

using testing::spinFor;
using testing::waitFor;

using namespace Qt::Literals::StringLiterals;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;
using testing::cdgTileStream;
using testing::writeCdg;

constexpr qint64 kMiB = 1'048'576;

// The "media.preload.result" records written since the object was made.
class PreloadResults {
public:
    explicit PreloadResults(QString event = u"media.preload.result"_s)
        : m_event(std::move(event))
        , m_skip(lines().size())
    {
    }
    std::vector<QJsonObject> events() const
    {
        std::vector<QJsonObject> found;
        const QList<QByteArray> all = lines();
        for (qsizetype i = m_skip; i < all.size(); ++i) {
            const QJsonObject record = QJsonDocument::fromJson(all[i]).object();
            if (record.value(u"event"_s).toString() == m_event)
                found.push_back(record.value(u"details"_s).toObject());
        }
        return found;
    }

private:
    static QList<QByteArray> lines()
    {
        QFile file(sessionTracePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> all = file.readAll().split('\n');
        all.removeAll(QByteArray());
        return all;
    }
    QString m_event;
    qsizetype m_skip;
};

// One second of MP3 made once, copied under as many names as a test needs.
class Songs {
public:
    Songs() { m_source = testing::makeTone(m_dir, u"source.mp3"_s, 1.0, 44100, 2, {u"-c:a"_s, u"libmp3lame"_s}); }
    QString song(const QString& name) const
    {
        const QString path = m_dir.filePath(name);
        if (!QFileInfo::exists(path)) {
            EXPECT_TRUE(QFile::copy(m_source, path)) << name.toStdString();
        }
        return path;
    }
    QString missing(const QString& name) const { return m_dir.filePath(name); }
    const QTemporaryDir& dir() const { return m_dir; }

private:
    QTemporaryDir m_dir;
    QString m_source;
};

const Songs& songs()
{
    static const Songs shared;
    return shared;
}

bool idle(State& state)
{
    const FenkMediaBufferState& m = Access::mediaBuffers(state);
    const FenkReadAheadState& r = Access::readAhead(state);
    return r.queuedPreloadPending.isEmpty() && r.fillerPreloadPending.isEmpty() && m.mediaPreloadReservedBytes == 0 &&
           !r.mediaPreloadContinuationPending;
}

// ---- read-ahead scheduling

TEST(ReadAhead, OnlyPlainAudioIsWantedOnceInQueueOrderAsAbsolutePaths)
{
    State state;
    const QString here = QDir::currentPath();
    state.scheduleQueuedMediaPreloads(
        {u"a.mp3"_s, u"b.mp4"_s, u"c.zip"_s, u"d.txt"_s, u"  "_s, u"a.mp3"_s, here + u"/e.mp3"_s, QString()});
    EXPECT_EQ(Access::readAhead(state).queuedPreloadWanted,
              (QStringList{here + u"/a.mp3"_s, here + u"/e.mp3"_s}));
    ASSERT_TRUE(waitFor([&] { return idle(state); }));
}

TEST(ReadAhead, TenOfTwelveAreCachedAndRemovingOneBringsInTheEleventh)
{
    State state;
    QStringList twelve;
    for (int i = 0; i < 12; ++i)
        twelve.append(songs().song(u"song%1.mp3"_s.arg(i)));
    const FenkMediaBufferState& m = Access::mediaBuffers(state);
    state.scheduleQueuedMediaPreloads(twelve);
    EXPECT_EQ(Access::readAhead(state).queuedPreloadWanted, twelve.mid(0, 10));
    ASSERT_TRUE(waitFor([&] { return m.queuedMediaPreloads.size() == 10 && idle(state); }));
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(m.queuedMediaPreloads.contains(twelve[i])) << i;

    QStringList withoutThird = twelve;
    withoutThird.removeAt(2);
    state.scheduleQueuedMediaPreloads(withoutThird);
    EXPECT_FALSE(m.queuedMediaPreloads.contains(twelve[2])) << "forgotten at once";
    EXPECT_TRUE(Access::readAhead(state).queuedPreloadWanted.contains(twelve[10]));
    ASSERT_TRUE(waitFor([&] { return m.queuedMediaPreloads.contains(twelve[10]) && idle(state); }));
    EXPECT_EQ(m.queuedMediaPreloads.size(), 10);
    EXPECT_FALSE(m.queuedMediaPreloads.contains(twelve[11]));
}

TEST(ReadAhead, AMissingFileIsReportedOnceAndNotReadAgainFor5Seconds)
{
    State state;
    PreloadResults trace;
    const QString missing = songs().missing(u"gone.mp3"_s);
    state.scheduleQueuedMediaPreloads({missing});
    ASSERT_TRUE(waitFor([&] { return idle(state); }));
    spinFor(50);
    ASSERT_EQ(trace.events().size(), 1U);
    const QJsonObject event = trace.events().front();
    EXPECT_EQ(event.value(u"path"_s).toString(), u"gone.mp3"_s);
    EXPECT_FALSE(event.value(u"ok"_s).toBool(true));
    EXPECT_EQ(event.value(u"reason"_s).toString(), u"unreadable"_s);
    EXPECT_EQ(event.value(u"cachedBytes"_s).toInteger(-1), 0);

    state.scheduleQueuedMediaPreloads({missing});
    EXPECT_FALSE(Access::readAhead(state).queuedPreloadPending.contains(missing)) << "within 5 s";
    // 5 s later the next pass tries again.
    Access::readAhead(state).queuedPreloadFailedAt[missing] -= 5'000;
    state.scheduleQueuedMediaPreloads({missing});
    EXPECT_TRUE(Access::readAhead(state).queuedPreloadPending.contains(missing));
    ASSERT_TRUE(waitFor([&] { return idle(state) && trace.events().size() == 2; }));
}

TEST(ReadAhead, TheSongPlayingFromMemoryIsCachedFromItsBufferWithoutARead)
{
    State state;
    FenkMediaBufferState& m = Access::mediaBuffers(state);
    const QString path = songs().song(u"playing.mp3"_s);
    m.activeMediaBufferPath = path;
    m.activeMediaBytes = QByteArray(4096, 'x');
    state.scheduleQueuedMediaPreloads({path});
    ASSERT_TRUE(m.queuedMediaPreloads.contains(path));
    EXPECT_EQ(m.queuedMediaPreloads.value(path).constData(), m.activeMediaBytes.constData()) << "shared, not read";
    EXPECT_TRUE(Access::readAhead(state).queuedPreloadPending.isEmpty());
    EXPECT_EQ(m.mediaPreloadReservedBytes, 0);
}

TEST(ReadAhead, AReadNoLongerWantedIsCancelledAndItsCompletionOnlyReleasesTheReservation)
{
    State state;
    PreloadResults trace;
    const FenkMediaBufferState& m = Access::mediaBuffers(state);
    const QString path = songs().song(u"removed.mp3"_s);
    state.scheduleQueuedMediaPreloads({path});
    ASSERT_TRUE(Access::readAhead(state).queuedPreloadInFlight.contains(path));
    const auto flag = Access::readAhead(state).queuedPreloadInFlight.value(path);
    EXPECT_EQ(m.queuedMediaPreloadReservedBytes, 256 * kMiB);
    state.scheduleQueuedMediaPreloads({});
    EXPECT_TRUE(flag->load());
    EXPECT_TRUE(Access::readAhead(state).queuedPreloadInFlight.isEmpty());
    ASSERT_TRUE(waitFor([&] { return idle(state); }));
    EXPECT_EQ(m.queuedMediaPreloadReservedBytes, 0);
    EXPECT_FALSE(m.queuedMediaPreloads.contains(path));
    spinFor(50);
    EXPECT_TRUE(trace.events().empty());
}

// Runs `onCall` before each queued call delivered to one object; the
// follow-up pass of read-ahead is one such call on the state.
class QueuedCalls : public QObject {
public:
    QueuedCalls(QObject* target, std::function<void()> onCall) : m_target(target), m_onCall(std::move(onCall))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~QueuedCalls() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_target && event->type() == QEvent::MetaCall)
            m_onCall();
        return false;
    }

private:
    QObject* m_target;
    std::function<void()> m_onCall;
};

TEST(ReadAhead, TwoReadsCompletingInOneTurnGiveOneFollowUpPass)
{
    State state;
    const QString first = songs().song(u"turn-first.mp3"_s);
    const QString second = songs().song(u"turn-second.mp3"_s);
    const QString filler = songs().song(u"turn-filler.mp3"_s);
    state.scheduleQueuedMediaPreloads({first, second});
    Access::filler(state).fillerTracks = {filler};
    state.scheduleFillerMediaPreloads();
    // Lane 2 reads one file at a time: the first is being read, the second
    // and the filler track wait behind it.
    ASSERT_EQ(Access::readAhead(state).queuedPreloadPending, (QSet<QString>{first, second}));
    ASSERT_TRUE(Access::readAhead(state).fillerPreloadPending.contains(filler));
    // Both waiting reads stop being wanted. The lane skips them once the
    // first read is done and completes both in the same later turn, each
    // releasing its reservation and asking for a follow-up pass.
    state.scheduleQueuedMediaPreloads({first});
    Access::filler(state).fillerTracks = {};
    state.scheduleFillerMediaPreloads();
    // The queued calls the state receives, by what is still reserved then.
    std::vector<qint64> reservedAtCall;
    const QueuedCalls calls(&state, [&] { reservedAtCall.push_back(Access::mediaBuffers(state).mediaPreloadReservedBytes); });
    ASSERT_TRUE(waitFor([&] { return idle(state) && Access::mediaBuffers(state).queuedMediaPreloads.contains(first); }));
    spinFor(50);
    // After the two completions, with nothing reserved any more, exactly one
    // pass runs for both.
    EXPECT_EQ(std::count(reservedAtCall.begin(), reservedAtCall.end(), 0), 1);
    // Before them, the first read's own pass ran while their reservations
    // were still held.
    EXPECT_EQ(std::count(reservedAtCall.begin(), reservedAtCall.end(), 2 * 256 * kMiB), 1);
}

TEST(ReadAhead, With300MiBCachedNoQueuedReadStartsWhileFillerReadsStillDo)
{
    const std::size_t size = 300 * kMiB;
    void* base = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(base, MAP_FAILED);
    {
        State state;
        const char* bytes = static_cast<const char*>(base);
        state.rememberQueuedMediaPreload(u"/m/1"_s, QByteArray::fromRawData(bytes, 150 * kMiB));
        state.rememberQueuedMediaPreload(u"/m/2"_s, QByteArray::fromRawData(bytes + 150 * kMiB, 150 * kMiB));
        const QString path = songs().song(u"over-budget.mp3"_s);
        state.scheduleQueuedMediaPreloads({u"/m/1"_s, u"/m/2"_s, path});
        EXPECT_TRUE(Access::readAhead(state).queuedPreloadPending.isEmpty());
        EXPECT_EQ(Access::mediaBuffers(state).mediaPreloadReservedBytes, 0);

        const QString filler = songs().song(u"filler-over-budget.mp3"_s);
        Access::filler(state).fillerTracks = {filler};
        state.scheduleFillerMediaPreloads();
        EXPECT_TRUE(Access::readAhead(state).fillerPreloadPending.contains(filler));
        EXPECT_EQ(Access::mediaBuffers(state).fillerMediaPreloadReservedBytes, 256 * kMiB);
        ASSERT_TRUE(waitFor([&] { return Access::mediaBuffers(state).fillerMediaPreloads.contains(filler) && idle(state); }));
    }
    ::munmap(base, size);
}

// ---- filler read-ahead

TEST(FillerReadAhead, TheDecksOwnTracksComeFirstThenTheTracksAfterEach)
{
    const QString here = QDir::currentPath() + u"/"_s;
    QStringList six;
    for (int i = 0; i < 6; ++i)
        six.append(u"/f/t%1.mp3"_s.arg(i));
    struct Case {
        const char* name;
        QStringList tracks;
        QString deckA, deckB;
        int indexA, indexB, limit;
        QStringList want;
    };
    const Case kCases[] = {
        {"a limit of 0 selects nothing", six, six[1], six[4], 1, 4, 0, {}},
        {"the decks' tracks, then one step after each in turn", six, six[1], six[4], 1, 4, 16,
         {six[1], six[4], six[2], six[5], six[3], six[0]}},
        {"at most the limit", six, six[1], six[4], 1, 4, 3, {six[1], six[4], six[2]}},
        {"deck B without a track follows deck A's index", six.mid(0, 3), six[0], QString(), 0, -1, 16,
         {six[0], six[1], six[2]}},
        {"an index past the end is held at the last track", six.mid(0, 3), QString(), QString(), 9, 9, 16,
         {six[0], six[1], six[2]}},
        {"empty and repeated tracks are skipped, relative ones made absolute", {u"a.mp3"_s, QString(), u"a.mp3"_s,
         u"b.mp3"_s}, u"a.mp3"_s, QString(), 0, -1, 16, {here + u"a.mp3"_s, here + u"b.mp3"_s}},
        {"no tracks: the decks' own only", {}, six[2], six[2], 0, 0, 16, {six[2]}},
    };
    for (const Case& c : kCases) {
        const FenkFillerMediaPreloadSelection selection =
            plannedFillerMediaPreloadSelection(c.tracks, c.deckA, c.deckB, c.indexA, c.indexB, c.limit);
        EXPECT_EQ(selection.paths, c.want) << c.name;
        EXPECT_EQ(selection.pathSet, QSet<QString>(c.want.begin(), c.want.end())) << c.name;
    }
}

TEST(FillerReadAhead, AFinishedReadOfDeckBsTrackGivesDeckBItsBufferFromMemory)
{
    State state;
    PreloadResults trace(u"filler.preload.result"_s);
    FenkFillerState& filler = Access::filler(state);
    const FenkMediaBufferState& m = Access::mediaBuffers(state);
    const QStringList tracks{songs().song(u"deck-a.mp3"_s), songs().song(u"deck-b.mp3"_s),
                             songs().missing(u"deck-gone.mp3"_s)};
    filler.fillerTracks = tracks;
    filler.fillerDeckAIndex = 0;
    filler.fillerDeckBIndex = 1;
    state.scheduleFillerMediaPreloads();
    EXPECT_EQ(Access::readAhead(state).fillerPreloadWantedSet, QSet<QString>(tracks.begin(), tracks.end()));
    ASSERT_TRUE(waitFor([&] {
        return idle(state) && Access::readAhead(state).fillerPreloadPending.isEmpty() && trace.events().size() == 3;
    }));
    ASSERT_TRUE(m.fillerMediaPreloads.contains(tracks[1]));
    EXPECT_EQ(m.fillerDeckBBufferPath, tracks[1]);
    EXPECT_EQ(m.fillerDeckBMediaBytes.constData(), m.fillerMediaPreloads.value(tracks[1]).constData())
        << "taken from the cache, not read again";
    ASSERT_NE(state.fillerDeckBMediaDevice(), nullptr);
    EXPECT_EQ(state.fillerDeckBMediaDevice()->pos(), 0);
    EXPECT_EQ(m.fillerDeckABufferPath, tracks[0]);

    // The missing track failed once and is not tried again for 5 s.
    EXPECT_TRUE(Access::readAhead(state).fillerPreloadFailedAt.contains(tracks[2]));
    int failures = 0;
    for (const QJsonObject& event : trace.events())
        failures += !event.value(u"ok"_s).toBool(true) && event.value(u"reason"_s).toString() == u"unreadable"_s;
    EXPECT_EQ(failures, 1);
    state.scheduleFillerMediaPreloads();
    EXPECT_TRUE(Access::readAhead(state).fillerPreloadPending.isEmpty());

    // Deck B moving on to a track of another list forgets what is no longer wanted.
    filler.fillerTracks = {tracks[1]};
    filler.fillerDeckAIndex = 0;
    filler.fillerDeckBIndex = 0;
    state.scheduleFillerMediaPreloads();
    EXPECT_EQ(m.fillerMediaPreloadOrder, QStringList{tracks[1]});
    EXPECT_TRUE(Access::readAhead(state).fillerPreloadFailedAt.isEmpty());
}

// ---- the queued preview picture

// The picture's pixels, decoded from its data URL.
QImage decoded(const QString& url)
{
    const QString prefix = u"data:image/png;base64,"_s;
    if (!url.startsWith(prefix))
        return QImage();
    return QImage::fromData(QByteArray::fromBase64(url.mid(prefix.size()).toLatin1()), "PNG")
        .convertToFormat(QImage::Format_RGBA8888);
}

// The renderer's own frame at `seconds`.
QImage rendered(const QString& path, double seconds)
{
    fenk_cdg_renderer* renderer = fenk_cdg_renderer_create();
    EXPECT_EQ(fenk_cdg_renderer_load(renderer, path.toUtf8().constData()), 1);
    EXPECT_EQ(fenk_cdg_renderer_render(renderer, seconds), 1);
    const QImage image = QImage(fenk_cdg_renderer_rgba(renderer), 300, 216, 1200, QImage::Format_RGBA8888).copy();
    fenk_cdg_renderer_destroy(renderer);
    return image;
}

QVariantMap previewOf(const QString& cdgPath)
{
    return {{u"title"_s, u"Song"_s}, {u"singer"_s, u"Ann"_s}, {u"cdgPath"_s, cdgPath}};
}

bool pictureDone(State& state)
{
    return Access::queuedPreviewJob(state).queuedPreviewFramePendingPath.isEmpty() && !state.mediaWorkInProgress();
}

TEST(CdgPreviewPicture, TheMostFilledSampleIsTakenAndTheEarlierWinsATie)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        double seconds;
        double blankSeconds;
        double wantAt;
    };
    // Tiles are added every frame until the stream ends, so a longer stream
    // is fuller later; a stream that ends before 12 s stays as it was.
    const Case kCases[] = {
        {"still filling at 12 s: the 12 s sample", 20, 0, 12.0},
        {"complete after 5 s: the 6 s sample, the first of the equal ones", 5.5, 0, 6.0},
    };
    for (const Case& c : kCases) {
        const QString path = writeCdg(dir, QString::fromUtf8(c.name).left(5) + u".cdg"_s, cdgTileStream(c.seconds, c.blankSeconds));
        const QImage picture = decoded(State::cdgPreviewFrameDataUrl(path));
        ASSERT_FALSE(picture.isNull()) << c.name;
        EXPECT_EQ(picture, rendered(path, c.wantAt)) << c.name;
    }
    EXPECT_TRUE(State::cdgPreviewFrameDataUrl(dir.filePath(u"missing.cdg"_s)).isEmpty());
    EXPECT_TRUE(State::cdgPreviewFrameDataUrl(QString()).isEmpty());
}

TEST(CdgPreviewPicture, AnEmptyQueueGivesAnEmptyPreviewWithoutAJob)
{
    State state;
    // The start-up write of the portable settings document runs first.
    ASSERT_TRUE(waitFor([&] { return !state.mediaWorkInProgress(); }));
    const auto generation = Access::queuedPreviewJob(state).queuedPreviewGeneration;
    state.refreshQueuedPreviewAndPreloads();
    EXPECT_TRUE(state.queuedPreviewTitle().isEmpty());
    EXPECT_TRUE(state.queuedPreviewCdgPath().isEmpty());
    EXPECT_EQ(Access::queuedPreviewJob(state).queuedPreviewGeneration, generation);
    EXPECT_FALSE(state.mediaWorkInProgress());
}

TEST(CdgPreviewPicture, AFileBlankForItsFirstTwelveSecondsGivesNoPictureAndCachesNothing)
{
    QTemporaryDir dir;
    State state;
    const QString path = writeCdg(dir, u"late.cdg"_s, cdgTileStream(20, 12.5));
    state.updateQueuedPreview(previewOf(path));
    EXPECT_EQ(state.queuedPreviewCdgPath(), path);
    ASSERT_TRUE(waitFor([&] { return pictureDone(state); }));
    EXPECT_TRUE(state.queuedPreviewCdgFrameDataUrl().isEmpty());
    EXPECT_TRUE(Access::queuedPreviewJob(state).cdgPreviewFrameCache.isEmpty());
}

TEST(CdgPreviewPicture, ARewrittenFileIsRenderedAgainAndTheTwentyFifthEvictsTheOldest)
{
    QTemporaryDir dir;
    State state;
    const FenkQueuedPreviewJobState& job = Access::queuedPreviewJob(state);
    const auto show = [&](const QString& path) {
        state.updateQueuedPreview(previewOf(path));
        EXPECT_TRUE(waitFor([&] { return pictureDone(state); }));
        return state.queuedPreviewCdgFrameDataUrl();
    };
    const QString first = writeCdg(dir, u"first.cdg"_s, cdgTileStream(5));
    const QString before = show(first);
    ASSERT_FALSE(before.isEmpty());
    show(QString());
    EXPECT_EQ(show(first), before) << "the cached picture";
    EXPECT_EQ(job.cdgPreviewFrameCache.size(), 1);

    ASSERT_FALSE(writeCdg(dir, u"first.cdg"_s, cdgTileStream(8)).isEmpty());
    show(QString());
    const QString after = show(first);
    EXPECT_NE(after, before) << "a new size is a new key";
    EXPECT_EQ(decoded(after), rendered(first, 8.0));
    EXPECT_EQ(job.cdgPreviewFrameCache.size(), 2);

    for (int i = 0; i < 23; ++i)
        ASSERT_FALSE(show(writeCdg(dir, u"more%1.cdg"_s.arg(i), cdgTileStream(2 + i % 3))).isEmpty()) << i;
    EXPECT_EQ(job.cdgPreviewFrameCache.size(), 24);
    const QString oldestKey = job.cdgPreviewFrameCacheOrder.front();
    EXPECT_TRUE(oldestKey.startsWith(QFileInfo(first).absoluteFilePath() + QChar(u'\0')));
    show(writeCdg(dir, u"last.cdg"_s, cdgTileStream(3)));
    EXPECT_EQ(job.cdgPreviewFrameCache.size(), 24);
    EXPECT_FALSE(job.cdgPreviewFrameCache.contains(oldestKey)) << "the least recently stored goes";
    EXPECT_EQ(job.cdgPreviewFrameCacheOrder.size(), 24);
}

TEST(CdgPreviewPicture, APictureFinishedAfterThePreviewChangedIsIgnored)
{
    QTemporaryDir dir;
    State state;
    const QString path = writeCdg(dir, u"busy.cdg"_s, cdgTileStream(15));
    state.updateQueuedPreview(previewOf(path));
    state.updateQueuedPreview({{u"title"_s, u"Other"_s}, {u"singer"_s, u"Bo"_s}, {u"cdgPath"_s, QString()}});
    ASSERT_TRUE(waitFor([&] { return !state.mediaWorkInProgress(); }));
    spinFor(20);
    EXPECT_EQ(state.queuedPreviewTitle(), u"Other"_s);
    EXPECT_TRUE(state.queuedPreviewCdgFrameDataUrl().isEmpty());
    EXPECT_TRUE(Access::queuedPreviewJob(state).cdgPreviewFrameCache.isEmpty());
}

} // namespace
} // namespace fenk::qtquick
