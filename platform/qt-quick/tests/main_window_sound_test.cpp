// A performance through the operator window as the application object loads
// it, against a PulseAudio null sink of the test's own: the karaoke player
// decodes the file into the main deck, the end of the media drains the deck
// and the drain finishes the performance. A soundboard clip plays from its
// in-memory buffer on the default output and ends by itself.
#include "platform/qt-quick/qtquick_app.h"

#include "platform/qt-quick/deck_decoder.h"
#include "platform/qt-quick/soundboard_controller.h"

#include "platform/qt-quick/tests/program_settings.h"
#include "platform/qt-quick/tests/event_editing_test_support.h"
#include "platform/qt-quick/tests/generated_cdg.h"
#include "platform/qt-quick/tests/generated_media.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"

#include "core/api/fenk_api.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

Q_IMPORT_QML_PLUGIN(FenkQtQuickPlugin)
Q_IMPORT_QML_PLUGIN(Fenk_LyricsPlugin)

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::PortableDocument;
using testing::skipProfileGate;
using namespace testing_support;

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

const QTemporaryDir& mediaDir()
{
    static const QTemporaryDir dir;
    return dir;
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
    return path;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// The operator window as the application loads it, with one singer whose
// queue holds `song`; the window is shown.
struct LoadedWindow {
    PortableDocument portable;
    std::unique_ptr<FenkQtQuickApp> app;
    FenkQtQuickOperatorState* state = nullptr;
    QQuickWindow* window = nullptr;
    QObject* player = nullptr;

    explicit LoadedWindow(const QString& song)
    {
        skipProfileGate();
        app = std::make_unique<FenkQtQuickApp>(false);
        state = app->operatorState();
        const int singer = addSingerNamed(*state, u"Ann"_s);
        const int songId = addSongAt(*state, song);
        EXPECT_GT(singer, 0);
        EXPECT_GT(songId, 0) << song.toStdString();
        fenk_enqueue_for_singer(coreOf(*state), songId, singer);
        state->refresh();
        if (!app->load())
            return;
        window = qobject_cast<QQuickWindow*>(app->rootObject());
        if (window == nullptr || !waitFor([&] { return window->isVisible(); }, 5000))
            window = nullptr;
        else
            player = window->findChild<QObject*>(u"karaokeMediaPlayer"_s);
    }
    bool ready() const { return window != nullptr && player != nullptr; }
    int playerState() const { return player->property("playbackState").toInt(); }
    // Still answering: the event loop runs a queued call at once.
    bool answers() const
    {
        bool answered = false;
        QTimer::singleShot(0, window, [&] { answered = true; });
        return waitFor([&] { return answered; }, 1000);
    }
};

bool isPlaybackFailure(const QString& status)
{
    return status.startsWith(u"Playback error: "_s) || status == u"Could not play the selected media"_s;
}

TEST(MainWindowSound, APerformanceEndsByItselfWithTheTempoAppliedOnce)
{
    const QString folder = mediaDir().filePath(u"sine"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString song =
        testing::makeTone(mediaDir(), u"sine/X - Sine.mp3"_s, 3.0, 44100, 2, {u"-c:a"_s, u"libmp3lame"_s});
    ASSERT_FALSE(song.isEmpty());
    ASSERT_FALSE(testing::writeCdg(mediaDir(), u"sine/X - Sine.cdg"_s, testing::cdgTileStream(3.0)).isEmpty());
    constexpr double kFrames = 3.0 * 44100;
    // One MPEG-1 layer III frame.
    constexpr double kMp3FrameFrames = 1152;
    struct Row {
        double tempo;
        double leastShare, mostShare;
    };
    // At 1.5 the sink gets about two thirds of the frames: the tempo is
    // applied once, by the processor, not also by the decoder (four ninths).
    for (const Row& row : {Row{1.0, 0.95, 1.25}, Row{1.5, 0.6, 0.8}}) {
        SCOPED_TRACE(row.tempo);
        LoadedWindow desk(song);
        ASSERT_TRUE(desk.ready());
        FenkQtQuickOperatorState& state = *desk.state;
        QObject& player = *desk.player;
        QObject* processor = state.mainAudioPipeline();
        const qulonglong before = processor->property("renderedFrames").toULongLong();
        // What the decoder hands the processor, counted on the decode thread.
        auto* deck = qobject_cast<FenkDeckDecoder*>(state.mainAudioBufferOutput());
        ASSERT_NE(deck, nullptr);
        std::atomic<qint64> received{0};
        const QMetaObject::Connection counting = QObject::connect(
            deck, &FenkDeckDecoder::audioBufferReceived, deck,
            [&received](const QAudioBuffer& buffer) { received += buffer.frameCount(); }, Qt::DirectConnection);
        // Every status the operator sees, in order, without repeats.
        QStringList statuses;
        QObject::connect(&state, &FenkQtQuickOperatorState::changed, &state, [&] {
            if (statuses.isEmpty() || statuses.back() != state.status())
                statuses << state.status();
        });

        state.playQueueEntryNow(0);
        // A new performance starts at its own tempo; the operator changes it
        // as soon as it plays.
        ASSERT_TRUE(waitFor([&] { return desk.playerState() == 1; }, 5000));
        EXPECT_FALSE(state.currentCdgPath().isEmpty());
        state.setPlaybackTempo(row.tempo);
        ASSERT_DOUBLE_EQ(state.playbackTempo(), row.tempo);
        ASSERT_TRUE(waitFor([&] { return state.status() == u"Playback finished"_s; }, 20000))
            << state.status().toStdString();
        // A second finish would show "No current playback" or finish again.
        waitFor([] { return false; }, 500);
        QObject::disconnect(counting);
        EXPECT_EQ(statuses.count(u"Playback finished"_s), 1) << statuses.join(u" | "_s).toStdString();
        EXPECT_FALSE(statuses.contains(u"No current playback"_s)) << statuses.join(u" | "_s).toStdString();
        EXPECT_EQ(state.playbackStatus(), u"stopped"_s);
        EXPECT_FALSE(player.property("reachedEnd").toBool());
        EXPECT_NEAR(static_cast<double>(received.load()), kFrames, kMp3FrameFrames);
        const double written = static_cast<double>(processor->property("renderedFrames").toULongLong() - before);
        EXPECT_GE(written, kFrames * row.leastShare) << written;
        EXPECT_LE(written, kFrames * row.mostShare) << written;
    }
}

TEST(MainWindowSound, BrokenMediaStopsWithAnErrorAndTheWindowStaysResponsive)
{
    const QString whole =
        testing::makeTone(mediaDir(), u"whole.mp3"_s, 3.0, 44100, 2, {u"-c:a"_s, u"libmp3lame"_s});
    ASSERT_FALSE(whole.isEmpty());
    const QByteArray mp3 = fileBytes(whole);
    // ffmpeg's MP3 opens with a 45-byte ID3 tag and a 417-byte frame at
    // 128 kbit/s: 300 bytes hold the tag and a cut frame, no whole frame.
    ASSERT_GT(mp3.size(), 4000);
    struct Case {
        const char* name;
        QByteArray bytes;
        // The start of the status. Each of these is refused by the media
        // preparation, with its own message, before the player gets it;
        // a player error would read "Playback error: ...".
        QString status;
    };
    const Case kCases[] = {
        {"a text file named .mp3", "these are not the frames you are looking for\n", u"Audio cannot be decoded"_s},
        {"a zero-byte MP3", QByteArray(), u"size"_s},
        {"an MP3 cut inside its first frame", mp3.left(300), u"Audio cannot be decoded"_s},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(mediaDir().filePath(u"X - "_s + QString::fromUtf8(c.name) + u".mp3"_s), c.bytes);
        LoadedWindow desk(path);
        ASSERT_TRUE(desk.ready());
        FenkQtQuickOperatorState& state = *desk.state;
        state.playQueueEntryNow(0);
        EXPECT_TRUE(waitFor([&] { return state.status().startsWith(c.status); }, 10000)) << state.status().toStdString();
        EXPECT_TRUE(waitFor([&] { return state.playbackStatus() == u"stopped"_s; }, 5000));
        EXPECT_TRUE(waitFor([&] { return desk.playerState() == 0; }, 5000));
        EXPECT_TRUE(desk.answers());
    }
}

// Cut after half its bytes an MP3 still holds 1.5 s of whole frames: it
// plays them and ends as any song does, with no error.
TEST(MainWindowSound, AnMp3CutInHalfPlaysWhatItHoldsAndFinishes)
{
    const QString whole =
        testing::makeTone(mediaDir(), u"half-source.mp3"_s, 3.0, 44100, 2, {u"-c:a"_s, u"libmp3lame"_s});
    ASSERT_FALSE(whole.isEmpty());
    const QByteArray mp3 = fileBytes(whole);
    const QString path = writeFile(mediaDir().filePath(u"X - Half.mp3"_s), mp3.left(mp3.size() / 2));
    LoadedWindow desk(path);
    ASSERT_TRUE(desk.ready());
    FenkQtQuickOperatorState& state = *desk.state;
    state.playQueueEntryNow(0);
    ASSERT_TRUE(waitFor([&] { return state.status() == u"Playback finished"_s; }, 20000))
        << state.status().toStdString();
    EXPECT_EQ(state.playbackStatus(), u"stopped"_s);
    EXPECT_TRUE(desk.answers());
}

// The track choice on a real video: one video and one mov_text track are
// listed from the file's streams whatever the companions, and CD+G graphics
// take the place of both. (A video's lyrics are its picture, so it never
// has prepared cues; the cue rows are in the rule tables.)
TEST(MainWindowSound, AVideoListsItsTracksAndTheCompanionsChooseAmongThem)
{
    struct Row {
        const char* name;
        bool graphics;
        int video;
        int subtitle;
    };
    const Row kRows[] = {
        {"the video alone shows its picture and subtitles", false, 0, 0},
        {"CD+G graphics replace both", true, -1, -1},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const QString folder = mediaDir().filePath(QString::fromUtf8(row.name));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString subtitles = writeFile(folder + u"/lines.srt"_s,
                                            "1\n00:00:00,000 --> 00:00:01,000\nFirst line\n\n"
                                            "2\n00:00:01,200 --> 00:00:02,000\nSecond line\n\n");
        const QString video = testing::makeMedia(
            mediaDir(), QString::fromUtf8(row.name) + u"/X - Clip.mp4"_s,
            {u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=duration=3:size=64x48:rate=10"_s, u"-f"_s, u"lavfi"_s,
             u"-i"_s, u"sine=frequency=440:duration=3"_s, u"-i"_s, subtitles, u"-map"_s, u"0"_s, u"-map"_s,
             u"1"_s, u"-map"_s, u"2"_s, u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s, u"-c:a"_s,
             u"aac"_s, u"-c:s"_s, u"mov_text"_s});
        ASSERT_FALSE(video.isEmpty());
        ASSERT_TRUE(QFile::remove(subtitles));
        if (row.graphics) {
            ASSERT_FALSE(testing::writeCdg(mediaDir(), QString::fromUtf8(row.name) + u"/X - Clip.cdg"_s,
                                           testing::cdgTileStream(3.0))
                             .isEmpty());
        }
        LoadedWindow desk(video);
        ASSERT_TRUE(desk.ready());
        FenkQtQuickOperatorState& state = *desk.state;
        QObject& player = *desk.player;
        state.playQueueEntryNow(0);
        const auto settled = [&] {
            return player.property("videoTracks").toList().size() == 1 &&
                   player.property("subtitleTracks").toList().size() == 1 &&
                   state.currentCdgPath().isEmpty() != row.graphics && state.lyricCues().isEmpty() &&
                   player.property("activeVideoTrack").toInt() == row.video &&
                   player.property("activeSubtitleTrack").toInt() == row.subtitle;
        };
        EXPECT_TRUE(waitFor(settled, 10000))
            << "video tracks " << player.property("videoTracks").toList().size() << ", subtitle tracks "
            << player.property("subtitleTracks").toList().size() << ", CD+G '" << state.currentCdgPath().toStdString()
            << "', cues " << state.lyricCues().size() << ", active " << player.property("activeVideoTrack").toInt()
            << " and " << player.property("activeSubtitleTrack").toInt() << ", status "
            << state.status().toStdString();
        // A stand-alone video plays from its file; with CD+G it is attached
        // from memory like any other media.
        EXPECT_TRUE(waitFor([&] { return desk.playerState() == 1; }, 10000)) << state.status().toStdString();
        EXPECT_EQ(state.currentMediaDevice() != nullptr, row.graphics);
        EXPECT_EQ(state.currentMediaUrl(), QUrl::fromLocalFile(video));
    }
}

// While a song with CD+G plays, the clock that the graphics and lyrics
// follow, sampled each frame as the window samples it, stays within 40 ms
// times the tempo of what the sink is playing, and the CD+G frame asked of
// the renderer follows the clock.
TEST(MainWindowSound, ThePresentationClockFollowsTheAudiblePosition)
{
    const QString folder = mediaDir().filePath(u"clock"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString song =
        testing::makeTone(mediaDir(), u"clock/X - Clock.mp3"_s, 3.0, 44100, 2, {u"-c:a"_s, u"libmp3lame"_s});
    ASSERT_FALSE(song.isEmpty());
    ASSERT_FALSE(testing::writeCdg(mediaDir(), u"clock/X - Clock.cdg"_s, testing::cdgTileStream(3.0)).isEmpty());
    for (const double tempo : {1.0, 1.5}) {
        SCOPED_TRACE(tempo);
        LoadedWindow desk(song);
        ASSERT_TRUE(desk.ready());
        FenkQtQuickOperatorState& state = *desk.state;
        QObject& player = *desk.player;
        state.playQueueEntryNow(0);
        ASSERT_TRUE(waitFor([&] { return desk.playerState() == 1; }, 5000));
        state.setPlaybackTempo(tempo);
        ASSERT_FALSE(state.currentCdgPath().isEmpty());
        struct Sample {
            double clockMs;
            double heardMs;
            int frame;
        };
        std::vector<Sample> samples;
        // Taken whenever the window hands the clock's time to the state: on
        // every rendered frame while the media advances.
        const QMetaObject::Connection sampling =
            QObject::connect(&state, &FenkQtQuickOperatorState::presentationTimeChanged, &state, [&] {
                const double heard = player.property("position").toDouble();
                // The first 300 ms settle the sink's first write and the
                // tempo change; the last ones the drain.
                if (desk.playerState() != 1 || heard < 300 || heard > 2700)
                    return;
                samples.push_back({state.presentationPositionMilliseconds(), heard,
                                   FenkOperatorStateTestAccess::cdg(state).lastRequestedCdgFrame});
            });
        ASSERT_TRUE(waitFor([&] { return state.status() == u"Playback finished"_s; }, 20000))
            << state.status().toStdString();
        QObject::disconnect(sampling);
        ASSERT_GE(samples.size(), 30u);
        // The state stores the time before it asks for the frame, so each
        // sample holds the frame of the sample before it.
        double worst = 0;
        int within = 0;
        int frameMismatches = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const double apart = std::abs(samples[i].clockMs - samples[i].heardMs);
            worst = std::max(worst, apart);
            within += apart <= 40.0 * tempo ? 1 : 0;
            if (i > 0)
                frameMismatches +=
                    samples[i].frame != static_cast<int>(std::floor(samples[i - 1].clockMs * 30.0 / 1000.0)) ? 1 : 0;
        }
        // A loaded machine may stall the sink for a moment while the clock
        // looks ahead; one sample in fifty is allowed for that.
        EXPECT_GE(within * 50, static_cast<int>(samples.size()) * 49)
            << within << " of " << samples.size() << " samples within, worst " << worst << " ms";
        EXPECT_EQ(frameMismatches, 0);
        const int lastFrame = samples.back().frame;
        EXPECT_GE(lastFrame, 75);
    }
}

// The child run of the row below: the program as it starts on a desk whose
// sound server is gone.
bool isSoundlessChild()
{
    return qEnvironmentVariableIsSet("FENK_SOUNDLESS_CHILD");
}

TEST(MainWindowSound, WithoutASoundServerTheRouteErrorReachesTheStatus)
{
    const QString song =
        testing::makeTone(mediaDir(), u"X - Soundless.mp3"_s, 3.0, 44100, 2, {u"-c:a"_s, u"libmp3lame"_s});
    ASSERT_FALSE(song.isEmpty());
    if (isSoundlessChild()) {
        LoadedWindow desk(song);
        ASSERT_TRUE(desk.ready());
        FenkQtQuickOperatorState& state = *desk.state;
        state.playQueueEntryNow(0);
        ASSERT_TRUE(waitFor([&] { return isPlaybackFailure(state.status()); }, 10000))
            << state.status().toStdString();
        std::printf("route status: %s\n", state.status().toUtf8().constData());
        EXPECT_TRUE(waitFor([&] { return state.playbackStatus() == u"stopped"_s; }, 5000));
        EXPECT_TRUE(waitFor([&] { return desk.playerState() == 0; }, 5000));
        EXPECT_TRUE(desk.answers());
        return;
    }
    // Qt's audio back end learns of the server once per process, so the
    // row runs in a child whose server address leads nowhere and which may
    // not start one of its own.
    const QTemporaryDir nowhere;
    const QString clientConfig = writeFile(nowhere.filePath(u"client.conf"_s), "autospawn = no\n");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"FENK_SOUNDLESS_CHILD"_s, u"1"_s);
    environment.insert(u"PULSE_SERVER"_s, u"unix:"_s + nowhere.filePath(u"no-server"_s));
    environment.insert(u"PULSE_RUNTIME_PATH"_s, nowhere.path());
    environment.insert(u"PULSE_CLIENTCONFIG"_s, clientConfig);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter=MainWindowSound.WithoutASoundServerTheRouteErrorReachesTheStatus"_s});
    // Nothing hangs: the child's own waits end well before this.
    const bool finished = child.waitForFinished(60000);
    if (!finished)
        child.kill();
    const QString output = QString::fromUtf8(child.readAll());
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(u"route status: Playback error: "_s)) << output.toStdString();
    EXPECT_TRUE(output.contains(u"[  PASSED  ] 1 test"_s)) << output.toStdString();
}

// parec from the null sink's monitor into raw 48 kHz stereo floats.
class SinkRecording {
public:
    explicit SinkRecording(const QString& path)
    {
        m_parec.setStandardOutputFile(path);
        m_parec.start(u"parec"_s, {u"--device=%1.monitor"_s.arg(qEnvironmentVariable("FENK_NULL_SINK")),
                                   u"--format=float32le"_s, u"--rate=48000"_s, u"--channels=2"_s, u"--raw"_s,
                                   u"--latency-msec=10"_s});
        EXPECT_TRUE(m_parec.waitForStarted(5000));
        waitFor([] { return false; }, 300);
    }
    ~SinkRecording() { stop(); }
    void stop()
    {
        if (m_parec.state() == QProcess::NotRunning)
            return;
        waitFor([] { return false; }, 300);
        m_parec.terminate();
        m_parec.waitForFinished(5000);
    }

private:
    QProcess m_parec;
};

struct Heard {
    double seconds = 0;
    double peakFrequencyHz = 0;
};

// The span from the first to the last sample above 1 % of full scale, and
// the strongest frequency (0.5 Hz steps) of the second that starts 200 ms
// into it.
Heard measureLeftChannel(const QString& raw, double fromHz, double toHz)
{
    QFile file(raw);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    std::vector<float> left;
    for (qsizetype offset = 0; offset + 8 <= bytes.size(); offset += 8) {
        float value = 0;
        std::memcpy(&value, bytes.constData() + offset, sizeof value);
        left.push_back(value);
    }
    constexpr int kRate = 48000;
    const auto loud = [](float v) { return std::abs(v) > 0.01f; };
    const auto first = std::find_if(left.begin(), left.end(), loud);
    const auto last = std::find_if(left.rbegin(), left.rend(), loud);
    Heard heard;
    if (first == left.end())
        return heard;
    const std::size_t begin = static_cast<std::size_t>(first - left.begin());
    const std::size_t end = left.size() - static_cast<std::size_t>(last - left.rbegin());
    heard.seconds = static_cast<double>(end - begin) / kRate;
    const std::size_t from = std::min(end, begin + kRate / 5);
    const std::size_t count = std::min<std::size_t>(end - from, kRate);
    double bestPower = -1;
    for (double f = fromHz; f <= toHz; f += 0.5) {
        const double w = 2 * std::numbers::pi * f / kRate;
        double re = 0;
        double im = 0;
        for (std::size_t i = 0; i < count; ++i) {
            re += left[from + i] * std::cos(w * static_cast<double>(i));
            im += left[from + i] * std::sin(w * static_cast<double>(i));
        }
        if (re * re + im * im > bestPower) {
            bestPower = re * re + im * im;
            heard.peakFrequencyHz = f;
        }
    }
    return heard;
}

QString makeSine(const QString& name, int frequencyHz, double seconds)
{
    return testing::makeMedia(mediaDir(), name,
                              {u"-f"_s, u"lavfi"_s, u"-i"_s,
                               u"sine=frequency=%1:duration=%2:sample_rate=44100"_s.arg(frequencyHz).arg(seconds),
                               u"-ac"_s, u"2"_s, u"-c:a"_s, u"libmp3lame"_s});
}

TEST(MainWindowSound, ASoundboardClipPlaysFromItsBufferToTheEnd)
{
    if (qEnvironmentVariableIsEmpty("FENK_NULL_SINK"))
        GTEST_SKIP() << "needs the null sink of run_with_null_sink.sh";
    const QString clip = makeSine(u"chime.mp3"_s, 660, 2.0);
    ASSERT_FALSE(clip.isEmpty());
    const PortableDocument portable;
    QSettings().setValue(u"application/showProfileChooserAtStartup"_s, false);
    FenkQtQuickApp app(false);
    FenkQtQuickOperatorState& state = *app.operatorState();
    ASSERT_TRUE(app.load());
    auto* window = qobject_cast<QQuickWindow*>(app.rootObject());
    ASSERT_TRUE(waitFor([&] { return window->isVisible(); }, 5000));
    auto* soundboard = qobject_cast<FenkSoundboardController*>(state.soundboardController());
    ASSERT_NE(soundboard, nullptr);
    QObject* player = window->findChild<QObject*>(u"soundboardMediaPlayer"_s);
    ASSERT_NE(player, nullptr);
    int playingReports = 0;
    QMetaObject::Connection counting = QObject::connect(soundboard, &FenkSoundboardController::statusChanged,
                                                        [&](const QString& status) {
                                                            playingReports += status.startsWith(u"Playing"_s);
                                                        });

    const QString raw = mediaDir().filePath(u"soundboard.raw"_s);
    QElapsedTimer sounding;
    {
        const SinkRecording recording(raw);
        const FenkSoundboardController::PlayRequest request = soundboard->playClip(u"Chime"_s, clip);
        ASSERT_TRUE(request.valid);
        EXPECT_EQ(state.status(), u"Loading soundboard clip: Chime"_s);
        QFile file(request.filePath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();
        // The file on disk now holds another tone: what sounds can only
        // come from the bytes in memory.
        ASSERT_TRUE(QFile::remove(clip));
        ASSERT_EQ(makeSine(u"chime.mp3"_s, 440, 4.0), clip);
        soundboard->completePlayLoad(request.filePath, request.sourceUrl, request.cancelFlag,
                                     {{u"ok"_s, true}, {u"bytes"_s, bytes}});
        sounding.start();
        EXPECT_EQ(player->property("loadedSoundboardUrl").toString(), request.sourceUrl.toString());
        EXPECT_TRUE(waitFor([&] { return player->property("playbackState").toInt() == 1; }, 5000));
        // General changes keep coming while it plays; none restarts it.
        for (int i = 0; i < 5; ++i)
            state.refresh();
        ASSERT_TRUE(waitFor([&] { return state.status() == u"Soundboard ready"_s; }, 15000))
            << state.status().toStdString();
    }
    QObject::disconnect(counting);
    const double elapsedSeconds = static_cast<double>(sounding.elapsed()) / 1000.0;
    // finishClip() ran at the clip's end, not before it.
    EXPECT_GE(elapsedSeconds, 1.7);
    EXPECT_EQ(playingReports, 1);
    EXPECT_EQ(soundboard->mediaDevice(), nullptr);
    EXPECT_TRUE(soundboard->mediaUrl().isEmpty());
    EXPECT_EQ(player->property("loadedSoundboardUrl").toString(), QString()) << "the end forgets the clip";
    // Heard to its end: the output played out what it held when the media
    // ended.
    const Heard heard = measureLeftChannel(raw, 300, 1000);
    EXPECT_NEAR(heard.seconds, 2.0, 0.3);
    EXPECT_NEAR(heard.peakFrequencyHz, 660, 3);

    // The same clip pressed again after its end plays again from its start.
    const FenkSoundboardController::PlayRequest again = soundboard->playClip(u"Chime"_s, clip);
    ASSERT_TRUE(again.valid);
    QFile replaced(again.filePath);
    ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
    soundboard->completePlayLoad(again.filePath, again.sourceUrl, again.cancelFlag,
                                 {{u"ok"_s, true}, {u"bytes"_s, replaced.readAll()}});
    EXPECT_TRUE(waitFor([&] { return player->property("playbackState").toInt() == 1; }, 5000));
    EXPECT_TRUE(waitFor([&] { return state.status() == u"Soundboard ready"_s; }, 15000))
        << state.status().toStdString();
}

} // namespace
} // namespace fenk::qtquick
