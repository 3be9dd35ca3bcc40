// A performance through the operator window as the application object loads
// it, against a PulseAudio null sink of the test's own: the karaoke player
// decodes the file into the main deck, the end of the media drains the deck
// and the drain finishes the performance. A soundboard clip plays from its
// in-memory buffer on the default output and ends by itself.
#include "platform/qt-quick/qtquick_app.h"

#include "platform/qt-quick/soundboard_controller.h"

#include "platform/qt-quick/tests/event_editing_test_support.h"
#include "platform/qt-quick/tests/generated_media.h"

#include "core/api/fenk_api.h"

#include <QCoreApplication>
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
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

Q_IMPORT_QML_PLUGIN(FenkQtQuickPlugin)
Q_IMPORT_QML_PLUGIN(Fenk_LyricsPlugin)

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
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

[[maybe_unused]] const bool kNamed = [] {
    QCoreApplication::setOrganizationName(u"Ostrand Digital"_s);
    QCoreApplication::setOrganizationDomain(u"ostrand.digital"_s);
    QCoreApplication::setApplicationName(u"Fenk Karaoke"_s);
    return true;
}();

const QTemporaryDir& mediaDir()
{
    static const QTemporaryDir dir;
    return dir;
}

struct PortableDocument {
    QTemporaryDir folder;
    PortableDocument() { qputenv("FENK_PORTABLE_SETTINGS_PATH", folder.filePath(u"fenk.json"_s).toUtf8()); }
    ~PortableDocument() { qunsetenv("FENK_PORTABLE_SETTINGS_PATH"); }
};

TEST(MainWindowSound, APerformanceEndsByItselfWithTheTempoAppliedOnce)
{
    const QString song =
        testing::makeTone(mediaDir(), u"X - Sine.mp3"_s, 3.0, 44100, 2, {u"-c:a"_s, u"libmp3lame"_s});
    ASSERT_FALSE(song.isEmpty());
    constexpr double kFrames = 3.0 * 44100;
    struct Row {
        double tempo;
        double leastShare, mostShare;
    };
    // At 1.5 the sink gets about two thirds of the frames: the tempo is
    // applied once, by the processor, not also by the decoder (four ninths).
    for (const Row& row : {Row{1.0, 0.95, 1.25}, Row{1.5, 0.6, 0.8}}) {
        SCOPED_TRACE(row.tempo);
        const PortableDocument portable;
        QSettings().setValue(u"application/showProfileChooserAtStartup"_s, false);
        FenkQtQuickApp app(false);
        FenkQtQuickOperatorState& state = *app.operatorState();
        const int singer = addSingerNamed(state, u"Ann"_s);
        const int songId = addSongAt(state, song);
        ASSERT_GT(singer, 0);
        ASSERT_GT(songId, 0);
        fenk_enqueue_for_singer(coreOf(state), songId, singer);
        state.refresh();
        ASSERT_TRUE(app.load());
        auto* window = qobject_cast<QQuickWindow*>(app.rootObject());
        ASSERT_TRUE(waitFor([&] { return window->isVisible(); }, 5000));
        QObject* processor = state.mainAudioPipeline();
        const qulonglong before = processor->property("renderedFrames").toULongLong();

        state.playQueueEntryNow(0);
        QObject* player = window->findChild<QObject*>(u"karaokeMediaPlayer"_s);
        ASSERT_NE(player, nullptr);
        // A new performance starts at its own tempo; the operator changes it
        // as soon as it plays.
        ASSERT_TRUE(waitFor([&] { return player->property("playbackState").toInt() == 1; }, 5000));
        state.setPlaybackTempo(row.tempo);
        ASSERT_DOUBLE_EQ(state.playbackTempo(), row.tempo);
        ASSERT_TRUE(waitFor([&] { return state.status() == u"Playback finished"_s; }, 20000))
            << state.status().toStdString();
        EXPECT_EQ(state.playbackStatus(), u"stopped"_s);
        EXPECT_FALSE(player->property("reachedEnd").toBool());
        const double written = static_cast<double>(processor->property("renderedFrames").toULongLong() - before);
        EXPECT_GE(written, kFrames * row.leastShare) << written;
        EXPECT_LE(written, kFrames * row.mostShare) << written;
    }
}

TEST(MainWindowSound, BrokenMediaStopsWithAnErrorAndTheWindowStaysResponsive)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case kCases[] = {
        {"a text file named .mp3", "these are not the frames you are looking for\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString path = mediaDir().filePath(u"X - "_s + QString::fromUtf8(c.name) + u".mp3"_s);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        const PortableDocument portable;
        QSettings().setValue(u"application/showProfileChooserAtStartup"_s, false);
        FenkQtQuickApp app(false);
        FenkQtQuickOperatorState& state = *app.operatorState();
        const int singer = addSingerNamed(state, u"Ann"_s);
        const int songId = addSongAt(state, path);
        ASSERT_GT(songId, 0);
        fenk_enqueue_for_singer(coreOf(state), songId, singer);
        state.refresh();
        ASSERT_TRUE(app.load());
        auto* window = qobject_cast<QQuickWindow*>(app.rootObject());
        ASSERT_TRUE(waitFor([&] { return window->isVisible(); }, 5000));
        state.playQueueEntryNow(0);
        const auto failed = [&] {
            // The media preparation refuses the file before the player
            // gets it, with its own message; a player error would say
            // "Playback error: ...".
            return state.status().startsWith(u"Playback error: "_s)
                || state.status().startsWith(u"Audio cannot be decoded"_s)
                || state.status() == u"Could not play the selected media"_s;
        };
        ASSERT_TRUE(waitFor(failed, 10000)) << state.status().toStdString();
        EXPECT_TRUE(waitFor([&] { return state.playbackStatus() == u"stopped"_s; }, 5000));
        // Still answering: the event loop runs a queued call at once.
        bool answered = false;
        QTimer::singleShot(0, window, [&] { answered = true; });
        EXPECT_TRUE(waitFor([&] { return answered; }, 1000));
    }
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
