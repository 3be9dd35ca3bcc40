#include "platform/qt-quick/media_preload.h"
#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/queue_duration_plans.h"
#include "platform/qt-quick/session_trace.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"

#include "core/api/fenk_api.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

// ---- pure rules

TEST(QueueDurationPlans, SignatureHashesIdsAndPathsInQueueOrder)
{
    struct Case { const char* name; QList<FenkQueueDurationEntry> entries; const char* want; };
    const Case kCases[] = {
        {"an empty queue is the digest of nothing", {},
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"one entry: id, zero byte, path, zero byte", {{1, u"/a.mp3"_s}},
         "9117fea05f8ee1655db3d533344d498012e3d27779e9fc83c7780b91d0ba7fff"},
        {"two entries in order", {{1, u"/a.mp3"_s}, {2, u"/b.wav"_s}},
         "bb4fb404d6647c6469a889d114ec651e7a3b86310fb812e86c4737a4354043f1"},
        {"the same two moved", {{2, u"/b.wav"_s}, {1, u"/a.mp3"_s}},
         "864a8247482536f1e2add3c83769106163dcfcf698918016fc4a4d2ddc409e4e"},
        {"id 1 with path 2x", {{1, u"2x"_s}}, "d7d8a2edb75df1f1385a2389b71c350aa5088f0e97b2eae3c3d2638e806ccd56"},
        {"id 12 with path x differs from it", {{12, u"x"_s}},
         "9fb01d8d1e36644e4db3d9bbc28f817dd0c9f068061a0ab6c364fdc7258f4756"},
        {"the largest and a negative id in decimal", {{2147483647, u"a"_s}, {-1, u"b"_s}},
         "7b9caf4aa5424a08f8ba250a8f9887e2ac284da03ec44f792fec138d60a54579"},
        {"paths are hashed as UTF-8", {{7, u"/m/Björk - Jóga.mp3"_s}},
         "1700c79c6a4c6b1562d1396c9dfb111ad6efbc18fdacce57b42d7657712bf5d5"},
        {"an entry without a path still counts", {{3, QString()}},
         "def623e539be18ca61118ac894a09b7b65ce73d6346e2c4c61647c87cf262f16"},
    };
    for (const Case& c : kCases) {
        FenkQueueDurationSignature signature;
        for (const auto& [id, path] : c.entries)
            signature.addEntry(id, path.toUtf8());
        EXPECT_EQ(signature.hex(), QString::fromLatin1(c.want)) << c.name;
    }
}

TEST(QueueDurationPlans, PendingPathsAreTheUncachedOnesOnceInQueueOrder)
{
    struct Case { const char* name; QList<FenkQueueDurationEntry> entries; QHash<QString, qint64> cache; QList<QString> want; };
    const Case kCases[] = {
        {"queue order", {{1, u"/c"_s}, {2, u"/a"_s}, {3, u"/b"_s}}, {}, {u"/c"_s, u"/a"_s, u"/b"_s}},
        {"a path queued twice is probed once", {{1, u"/a"_s}, {2, u"/b"_s}, {3, u"/a"_s}}, {}, {u"/a"_s, u"/b"_s}},
        {"cached paths are left out", {{1, u"/a"_s}, {2, u"/b"_s}}, {{u"/a"_s, 1000}}, {u"/b"_s}},
        {"a failed probe cached as 0 is not retried", {{1, u"/a"_s}, {2, u"/b"_s}}, {{u"/b"_s, 0}}, {u"/a"_s}},
        {"empty paths are left out", {{1, QString()}, {2, u"/b"_s}}, {}, {u"/b"_s}},
        {"paths differing only in case are two files", {{1, u"/A"_s}, {2, u"/a"_s}}, {}, {u"/A"_s, u"/a"_s}},
        {"nothing queued", {}, {{u"/a"_s, 5}}, {}},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(plannedQueueDurationPendingPaths(c.entries, c.cache), c.want) << c.name;
}

TEST(QueueDurationPlans, SelfTestRunsOpenNoMediaUnlessTheyAskForIt)
{
    struct Case { const char* name; QString root; bool realMedia; bool workflow; bool want; };
    const Case kCases[] = {
        {"a normal run probes", QString(), false, false, true},
        {"a self-test run does not", u"/tmp/smoke"_s, false, false, false},
        {"a self-test run with real media does", u"/tmp/smoke"_s, true, false, true},
        {"a workflow self-test run does", u"/tmp/smoke"_s, false, true, true},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(plannedQueueDurationFilesProbed(c.root, c.realMedia, c.workflow), c.want) << c.name;
}

TEST(QueueDurationPlans, PlayerAnswersEndTheProbeAsTheirTableSays)
{
    using Plan = FenkQueueDurationCompletionPlan;
    using MP = QMediaPlayer;
    struct Case { const char* name; std::function<Plan()> answer; Plan want; };
    const Case kCases[] = {
        {"invalid media ends at once", [] { return plannedProbeStatusCompletion(MP::InvalidMedia, 0); }, {true, 0, 0}},
        {"invalid media with a duration still ends with 0 asked",
         [] { return plannedProbeStatusCompletion(MP::InvalidMedia, 5000); }, {true, 0, 0}},
        {"loaded without a duration waits 100 ms", [] { return plannedProbeStatusCompletion(MP::LoadedMedia, 0); },
         {true, 0, 100}},
        {"loaded with a negative duration waits 100 ms",
         [] { return plannedProbeStatusCompletion(MP::LoadedMedia, -1); }, {true, 0, 100}},
        {"loaded with a duration leaves it to the duration answer",
         [] { return plannedProbeStatusCompletion(MP::LoadedMedia, 1); }, {}},
        {"loading is no answer", [] { return plannedProbeStatusCompletion(MP::LoadingMedia, 0); }, {}},
        {"no media is no answer", [] { return plannedProbeStatusCompletion(MP::NoMedia, 0); }, {}},
        {"a duration ends the probe with it", [] { return plannedProbeDurationCompletion(180'000, true); },
         {true, 180'000, 0}},
        {"one millisecond is a duration", [] { return plannedProbeDurationCompletion(1, true); }, {true, 1, 0}},
        {"zero is none", [] { return plannedProbeDurationCompletion(0, true); }, {}},
        {"negative is none", [] { return plannedProbeDurationCompletion(-5, true); }, {}},
        {"a duration without a probe is ignored", [] { return plannedProbeDurationCompletion(180'000, false); }, {}},
        {"a format error ends at once", [] { return plannedProbeErrorCompletion(MP::FormatError); }, {true, 0, 0}},
        {"a resource error ends at once", [] { return plannedProbeErrorCompletion(MP::ResourceError); }, {true, 0, 0}},
        {"no error is no answer", [] { return plannedProbeErrorCompletion(MP::NoError); }, {}},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(c.answer(), c.want) << c.name;
}

// ---- the probe against a real core, real files and the real player

// Media made once for the whole program: ffmpeg tones, a text file that only
// claims to be MP3, and sparse files too large to read or slow to read.
class DurationMedia : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(folder->isValid());
        makeTone(u"Tone - Three Minutes.mp3"_s, 180);
        makeTone(u"Tone - Ninety Seconds.wav"_s, 90);
        makeTone(u"Tone - Three Seconds.m4a"_s, 3);
        QFile text(path(u"Notes - Not Audio.mp3"_s));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("these are the set-list notes, not an MP3 stream\n");
        text.close();
        makeSparse(u"Huge - Over The Limit.mp3"_s, kMediaPreloadLimitBytes + 1);
        makeSparse(u"Slow - Read.wav"_s, 200LL * 1024 * 1024);
    }
    static void TearDownTestSuite() { folder.reset(); }

    static QString path(const QString& name) { return QDir(folder->path()).filePath(name); }

    static void makeTone(const QString& name, int seconds)
    {
        QProcess ffmpeg;
        ffmpeg.start(u"ffmpeg"_s, {u"-loglevel"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                                   u"sine=frequency=440:duration=%1"_s.arg(seconds), u"-ac"_s, u"1"_s, u"-ar"_s,
                                   u"22050"_s, path(name)});
        ASSERT_TRUE(ffmpeg.waitForFinished(120'000)) << "ffmpeg did not finish";
        ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    }
    static void makeSparse(const QString& name, qint64 size)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
    }

    static std::unique_ptr<QTemporaryDir> folder;
};
std::unique_ptr<QTemporaryDir> DurationMedia::folder;

// The test programs run as an interface self-test (a data root of their own);
// the real-media switch lets the probe open files as a normal run does.
class RealMediaSwitch {
public:
    explicit RealMediaSwitch(bool on)
    {
        if (on)
            qputenv("FENK_REAL_MEDIA_SMOKE", "1");
        else
            qunsetenv("FENK_REAL_MEDIA_SMOKE");
    }
    ~RealMediaSwitch() { qunsetenv("FENK_REAL_MEDIA_SMOKE"); }
    RealMediaSwitch(const RealMediaSwitch&) = delete;
    RealMediaSwitch& operator=(const RealMediaSwitch&) = delete;
};

// One singer whose queue holds the named files, in order; answers the entry ids.
QList<int> queueFiles(State& state, const QStringList& paths)
{
    fenk_core* core = Access::core(state);
    const int singer = fenk_add_singer(core, "Ann");
    QList<int> ids;
    for (const QString& path : paths) {
        const int song = fenk_add_song_with_provider(core, path.toUtf8().constData(), "", "", "", nullptr);
        ids.append(fenk_enqueue_for_singer(core, song, singer));
    }
    return ids;
}

// The session trace's line count when the current table row began.
qsizetype caseTraceLines = 0;

qsizetype traceLineCount();
QStringList durationTraceEvents(qsizetype skip);

bool probesIdle(State& state)
{
    const FenkQueueDurationProbeState& probe = Access::queueDurationProbe(state);
    return probe.currentProbePath.isEmpty() && probe.pendingPaths.isEmpty() && Access::pendingMediaWorkCount(state) == 0;
}

TEST_F(DurationMedia, QueueDurations)
{
    const QString mp3 = path(u"Tone - Three Minutes.mp3"_s);
    const QString wav = path(u"Tone - Ninety Seconds.wav"_s);
    const QString m4a = path(u"Tone - Three Seconds.m4a"_s);
    const QString text = path(u"Notes - Not Audio.mp3"_s);
    const QString huge = path(u"Huge - Over The Limit.mp3"_s);
    const QString slow = path(u"Slow - Read.wav"_s);

    struct Case {
        const char* name;
        bool realMedia;
        QStringList queue;
        // Runs after the queue is in the core; the probes are then left to finish.
        std::function<void(State&, const QList<int>&)> run;
        std::function<void(State&)> check;
    };
    const auto recalculate = [](State& s, const QList<int>&) { Access::recalculateQueueDuration(s); };
    const Case kCases[] = {
        {"a queue of 180 s, unknown and 90 s", true, {mp3, text, wav}, recalculate,
         [&](State& s) {
             EXPECT_EQ(s.rotationQueueDurationText(), u"00:04:30"_s);
             EXPECT_EQ(s.queueEntryDurationText(text), u"--:--"_s);
             EXPECT_EQ(s.queueEntryDurationText(mp3), u"3:00"_s);
             EXPECT_EQ(s.queueEntryDurationText(wav), u"1:30"_s);
             EXPECT_EQ(Access::queueProjection(s).queueDurationMs.value(wav, -1), 90'000);
             EXPECT_EQ(Access::queueProjection(s).queueDurationRevision, 3) << "one per stored duration";
         }},
        {"an M4A file is measured", true, {m4a}, recalculate,
         [&](State& s) {
             EXPECT_EQ(Access::queueProjection(s).queueDurationMs.value(m4a, -1), 3000);
             EXPECT_EQ(s.queueEntryDurationText(m4a), u"0:03"_s);
             EXPECT_EQ(s.rotationQueueDurationText(), u"00:00:03"_s);
         }},
        {"a text file named .mp3 is cached as 0", true, {text}, recalculate,
         [&](State& s) {
             EXPECT_EQ(Access::queueProjection(s).queueDurationMs.value(text, -1), 0);
             EXPECT_EQ(s.queueEntryDurationText(text), u"--:--"_s);
         }},
        {"a file over 256 MiB is cached as 0 without being read", true, {huge}, recalculate,
         [&](State& s) {
             EXPECT_EQ(Access::queueProjection(s).queueDurationMs.value(huge, -1), 0);
             EXPECT_EQ(s.queueEntryDurationText(huge), u"--:--"_s);
             EXPECT_EQ(Access::queueDurationBuffer(s)->size(), 0) << "no bytes stay with the player";
         }},
        {"moving an entry restarts from the first uncached path", true, {mp3, wav, m4a},
         [&](State& s, const QList<int>& ids) {
             FenkQueueDurationProbeState& probe = Access::queueDurationProbe(s);
             Access::queueProjection(s).queueDurationMs.insert(mp3, 180'000);
             Access::recalculateQueueDuration(s);
             EXPECT_EQ(probe.currentProbePath, wav);
             const QString signature = probe.queueSignature;
             const quint64 generation = probe.probeGeneration;

             ASSERT_EQ(fenk_move_queued_entry_to_top(Access::core(s), ids[2]), 1);
             Access::recalculateQueueDuration(s);
             EXPECT_NE(probe.queueSignature, signature) << "same ids and paths, new order";
             EXPECT_EQ(probe.currentProbePath, m4a);
             EXPECT_EQ(probe.pendingPaths, QList<QString>{wav});
             EXPECT_EQ(probe.probeGeneration, generation + 2) << "the changed queue and the new probe";

             const QString moved = probe.queueSignature;
             const quint64 movedGeneration = probe.probeGeneration;
             Access::recalculateQueueDuration(s);
             EXPECT_EQ(probe.queueSignature, moved);
             EXPECT_EQ(probe.probeGeneration, movedGeneration) << "a refresh without change does nothing";
             EXPECT_EQ(probe.currentProbePath, m4a);
         },
         [&](State& s) {
             EXPECT_EQ(Access::queueProjection(s).queueDurationMs.value(m4a, -1), 3000);
             EXPECT_EQ(Access::queueProjection(s).queueDurationMs.value(wav, -1), 90'000);
             EXPECT_EQ(s.rotationQueueDurationText(), u"00:04:33"_s);
         }},
        {"removing the entry being probed abandons it, drops its answer and cancels its read", true, {slow, wav},
         [&](State& s, const QList<int>& ids) {
             FenkQueueDurationProbeState& probe = Access::queueDurationProbe(s);
             Access::recalculateQueueDuration(s);
             ASSERT_EQ(probe.currentProbePath, slow);
             const std::shared_ptr<std::atomic<bool>> read = probe.readCancelled;
             ASSERT_TRUE(read);
             EXPECT_FALSE(read->load());
             // The player's answer for the slow file is on its way when the entry goes.
             Access::probeDurationChanged(s, 123'000);
             ASSERT_EQ(fenk_remove_queued_entry(Access::core(s), ids[0]), 1);
             Access::recalculateQueueDuration(s);
             EXPECT_TRUE(read->load()) << "the abandoned read is told to stop";
             EXPECT_EQ(probe.currentProbePath, wav);
         },
         [&](State& s) {
             EXPECT_FALSE(Access::queueProjection(s).queueDurationMs.contains(slow)) << "the late answer is ignored";
             EXPECT_EQ(Access::queueProjection(s).queueDurationMs.value(wav, -1), 90'000);
             EXPECT_EQ(s.rotationQueueDurationText(), u"00:01:30"_s);
         }},
        {"a self-test run without the real-media switch opens no file", false, {mp3, wav, text}, recalculate,
         [&](State& s) {
             for (const QString& file : {mp3, wav, text})
                 EXPECT_EQ(s.queueEntryDurationText(file), u"--:--"_s);
             EXPECT_EQ(Access::queueProjection(s).queueDurationMs.size(), 3);
             EXPECT_EQ(Access::queueProjection(s).queueDurationRevision, 3);
             EXPECT_FALSE(durationTraceEvents(caseTraceLines).join(u'\n').contains(u"duration.begin"_s))
                 << "no read was submitted";
             EXPECT_EQ(s.rotationQueueDurationText(), u"00:00:00"_s);
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const RealMediaSwitch realMedia(c.realMedia);
        caseTraceLines = traceLineCount();
        State state;
        const QList<int> ids = queueFiles(state, c.queue);
        ASSERT_EQ(ids.size(), c.queue.size());
        c.run(state, ids);
        ASSERT_TRUE(QTest::qWaitFor([&] { return probesIdle(state); }, 30'000)) << "the probes did not finish";
        c.check(state);
    }
}

// The duration events this process wrote to its session trace after the
// first `skip` lines, each as its name and details.
QStringList durationTraceEvents(qsizetype skip)
{
    QFile trace(sessionTracePath());
    if (!trace.open(QIODevice::ReadOnly))
        return {u"no trace"_s};
    QStringList events;
    const QList<QByteArray> lines = trace.readAll().split('\n');
    for (qsizetype i = skip; i < lines.size(); ++i) {
        const QJsonObject record = QJsonDocument::fromJson(lines[i]).object();
        const QString event = record.value(u"event"_s).toString();
        if (event.startsWith(u"duration."_s))
            events.append(event + u' '
                          + QString::fromUtf8(QJsonDocument(record.value(u"details"_s).toObject())
                                                  .toJson(QJsonDocument::Compact)));
    }
    return events;
}

qsizetype traceLineCount()
{
    QFile trace(sessionTracePath());
    return trace.open(QIODevice::ReadOnly) ? trace.readAll().split('\n').size() - 1 : 0;
}

TEST_F(DurationMedia, AFinishedProbeTellsTheRowsAndStartsTheNext)
{
    const qsizetype traceBefore = traceLineCount();
    const RealMediaSwitch realMedia(true);
    const QString wav = path(u"Tone - Ninety Seconds.wav"_s);
    const QString m4a = path(u"Tone - Three Seconds.m4a"_s);
    State state;
    queueFiles(state, {wav, m4a});
    // The start-up media-location check and the queue media check announce
    // their results first.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return !Access::mediaFolders(state).locationCheckInFlight && !Access::queueProjection(state).queueMediaCheckRunning;
    }));
    int changes = 0;
    QObject::connect(&state, &State::changed, [&] { ++changes; });
    Access::recalculateQueueDuration(state);
    EXPECT_EQ(Access::queueDurationProbe(state).currentProbePath, wav);
    EXPECT_EQ(Access::queueDurationProbe(state).pendingPaths, QList<QString>{m4a});
    ASSERT_TRUE(QTest::qWaitFor([&] { return probesIdle(state); }, 30'000));
    EXPECT_EQ(changes, 2) << "changed() once per finished probe";
    EXPECT_DOUBLE_EQ(state.rotationQueueDurationSeconds(), 93.0);
    EXPECT_EQ(Access::queueProjection(state).queueDurationRevision, 2);
    EXPECT_EQ(Access::queueDurationPlayer(state)->source(), QUrl()) << "the player keeps no source";
    EXPECT_EQ(Access::queueDurationBuffer(state)->size(), 0) << "nor the bytes";

    // A player error without a probe changes nothing but is traced.
    Access::probeErrorOccurred(state, QMediaPlayer::FormatError);
    QTest::qWait(20);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(Access::queueProjection(state).queueDurationRevision, 2);

    const QStringList want{
        uR"(duration.queue {"generation":0,"queuedPaths":0})"_s, // the constructor's refresh
        uR"(duration.queue {"generation":1,"queuedPaths":2})"_s,
        uR"(duration.begin {"extension":"wav","generation":3,"pending":1})"_s,
        uR"(duration.finish {"generation":3,"milliseconds":90000})"_s,
        uR"(duration.begin {"extension":"m4a","generation":5,"pending":0})"_s,
        uR"(duration.finish {"generation":5,"milliseconds":3000})"_s,
        uR"(duration.error {"code":2})"_s,
    };
    EXPECT_EQ(durationTraceEvents(traceBefore), want);
}

} // namespace
} // namespace fenk::qtquick
