// A performance through the operator window as the application object loads
// it, against a PulseAudio null sink of the test's own: the karaoke player
// decodes the file into the main deck, the end of the media drains the deck
// and the drain finishes the performance.
#include "platform/qt-quick/qtquick_app.h"

#include "platform/qt-quick/tests/event_editing_test_support.h"
#include "platform/qt-quick/tests/generated_media.h"

#include "core/api/fenk_api.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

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

} // namespace
} // namespace fenk::qtquick
