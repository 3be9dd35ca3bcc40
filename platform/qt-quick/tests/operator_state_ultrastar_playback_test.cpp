#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/ultrastar_preparation.h"
#include "platform/qt-quick/tests/karaoke_zip_fixtures.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/wait_for.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace fenk::qtquick {
namespace {

using testing::waitFor;

using namespace Qt::Literals::StringLiterals;
using namespace fenk::qtquick::testing;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

// Answers every operation handed to the Playback seam with nothing.
class PlaybackSeam : public FenkFeatureSeam {
public:
    explicit PlaybackSeam(State& state) : m_state(state)
    {
        state.setFeatureSeam(FenkOperatorFeature::Playback, this);
    }
    ~PlaybackSeam() override { m_state.setFeatureSeam(FenkOperatorFeature::Playback, nullptr); }
    PlaybackSeam(const PlaybackSeam&) = delete;
    PlaybackSeam& operator=(const PlaybackSeam&) = delete;
    QVariant invoke(std::string_view, const QVariantList&) override { return {}; }

private:
    State& m_state;
};

TEST(AuthoredPlaybackBounds, KeepPositionsInsideTheSong)
{
    struct Case {
        const char* name;
        double start;
        double end;
        double position;
        double want;
    };
    const Case kCases[] = {
        {"before the authored start", 12'000, 180'000, 5'000, 12'000},
        {"after the authored end", 12'000, 180'000, 200'000, 180'000},
        {"inside the song", 12'000, 180'000, 60'000, 60'000},
        {"at the end", 12'000, 180'000, 180'000, 180'000},
        {"reset bounds move a negative position to 0", 0, -1, -500, 0},
        {"reset bounds leave a far position", 0, -1, 86'400'000, 86'400'000},
        {"reset bounds leave 0", 0, -1, 0, 0},
        {"a start without an end only keeps the start", 12'000, -1, 5'000, 12'000},
        {"an end before the start only keeps the start", 12'000, 11'000, 500'000, 500'000},
        {"an end equal to the start clamps below", 30'000, 30'000, 1'000, 30'000},
        {"an end equal to the start clamps above", 30'000, 30'000, 90'000, 30'000},
    };
    for (const Case& c : kCases) {
        State state;
        Access::archivePlayback(state).authoredPlaybackStartMilliseconds = c.start;
        Access::archivePlayback(state).authoredPlaybackEndMilliseconds = c.end;
        EXPECT_EQ(state.boundedPlaybackPosition(c.position), c.want) << c.name;
    }
}

TEST(AuthoredPlaybackBounds, FinishAtTheAuthoredEndOnlyWhilePlaying)
{
    struct Case {
        const char* name;
        double end;
        QString status;
        double position;
        bool finishes;
    };
    const Case kCases[] = {
        {"a report at the end while playing", 180'000, u"playing"_s, 180'000, true},
        {"a report after the end while playing", 180'000, u"playing"_s, 181'500, true},
        {"a report just before the end", 180'000, u"playing"_s, 179'999.5, false},
        {"a report at the end while paused", 180'000, u"paused"_s, 180'000, false},
        {"a report at the end while stopped", 180'000, u"stopped"_s, 180'000, false},
        {"the status is compared case-sensitively", 180'000, u"Playing"_s, 180'000, false},
        {"no authored end never finishes", -1, u"playing"_s, 86'400'000, false},
        {"an end of 0 finishes at once", 0, u"playing"_s, 0, true},
    };
    for (const Case& c : kCases) {
        State state;
        PlaybackSeam seam(state);
        Access::archivePlayback(state).authoredPlaybackStartMilliseconds = 0;
        Access::archivePlayback(state).authoredPlaybackEndMilliseconds = c.end;
        Access::transport(state).playbackStatus = c.status;
        EXPECT_EQ(state.finishAtAuthoredPlaybackEnd(c.position), c.finishes) << c.name;
        // Nothing is loaded, so a finish reports that there was nothing to finish.
        EXPECT_EQ(state.status() == u"No current playback"_s, c.finishes) << c.name;
    }
}

// An UltraStar song folder: "song.txt" naming "song.mp3" beside it.
struct SongFolder {
    explicit SongFolder(const QByteArray& headers, bool withAudio = true)
    {
        if (withAudio)
            makeToneMp3(dir.filePath(u"song.mp3"_s), 1.0);
        text = dir.filePath(u"song.txt"_s);
        writeFile(text, "#TITLE:T\n#ARTIST:A\n#MP3:song.mp3\n#BPM:15\n" + headers + ": 0 1 0 la\nE\n");
    }
    QTemporaryDir dir;
    QString text;
};

TEST(UltraStarPlayback, PublishesTheAudioWithItsAuthoredBounds)
{
    struct Case {
        const char* name;
        QByteArray headers;
        double position; // before the song is prepared
        double start;
        double end;
        double wantPosition;
    };
    const Case kCases[] = {
        {"authored start and end", "#START:12\n#END:180000\n", 0, 12'000, 180'000, 12'000},
        {"a position inside the song is kept", "#START:12\n#END:180000\n", 30'000, 12'000, 180'000, 30'000},
        {"no authored end leaves it at -1", "#START:2\n", 0, 2'000, -1, 2'000},
        {"neither bound", "", 0, 0, -1, 0},
    };
    for (const Case& c : kCases) {
        SongFolder song(c.headers);
        State state;
        PlaybackSeam seam(state);
        // The start-up media-location check and the queue media check
        // announce their results first.
        ASSERT_TRUE(waitFor([&] {
            return !Access::mediaFolders(state).locationCheckInFlight && !Access::queueProjection(state).queueMediaCheckRunning;
        })) << c.name;
        Access::transport(state).currentPath = song.text;
        Access::transport(state).playbackPositionMilliseconds = c.position;
        QSignalSpy restores(&state, &State::restorePlaybackPositionRequested);
        QSignalSpy changed(&state, &State::changed);
        QSignalSpy sources(&state, &State::currentMediaSourceChanged);
        state.activateCurrentMediaBufferForPath(song.text);
        EXPECT_EQ(state.currentMediaDevice(), nullptr) << c.name;
        ASSERT_TRUE(waitFor([&] { return state.currentMediaDevice() != nullptr; }))
            << c.name << ": " << state.mediaPreparationError().toStdString();
        QIODevice* device = state.currentMediaDevice();
        device->seek(0);
        EXPECT_EQ(device->readAll(), readFile(song.dir.filePath(u"song.mp3"_s))) << c.name;
        EXPECT_EQ(Access::archivePlayback(state).authoredPlaybackStartMilliseconds, c.start) << c.name;
        EXPECT_EQ(Access::archivePlayback(state).authoredPlaybackEndMilliseconds, c.end) << c.name;
        EXPECT_EQ(state.playbackPositionMilliseconds(), c.wantPosition) << c.name;
        ASSERT_EQ(restores.count(), 1) << c.name;
        EXPECT_EQ(restores.first().first().toDouble(), c.wantPosition) << c.name;
        EXPECT_EQ(sources.count(), 2) << c.name;
        EXPECT_EQ(changed.count(), 0) << c.name;
        EXPECT_TRUE(Access::cdg(state).loadingCdgPath.isEmpty()) << c.name << ": no CD+G renderer is prepared";
        EXPECT_TRUE(Access::cdg(state).adoptedCdgPath.isEmpty()) << c.name;

        // The next activation resets the bounds.
        Access::transport(state).currentPath = song.dir.filePath(u"song.mp3"_s);
        state.activateCurrentMediaBufferForPath(Access::transport(state).currentPath);
        EXPECT_EQ(Access::archivePlayback(state).authoredPlaybackStartMilliseconds, 0) << c.name;
        EXPECT_EQ(Access::archivePlayback(state).authoredPlaybackEndMilliseconds, -1) << c.name;
    }
}

TEST(UltraStarPlayback, RefusalsResetTheBoundsAndStop)
{
    SongFolder withoutAudio("", false);
    SongFolder emptyAudio("#START:12\n#END:180000\n", false);
    writeFile(emptyAudio.dir.filePath(u"song.mp3"_s), {});
    SongFolder noise("", false);
    writeFile(noise.dir.filePath(u"song.mp3"_s), QByteArray(30'000, 'n'));
    struct Case {
        const char* name;
        QString path;
        QString error; // a prefix of the shown text
    };
    const Case kCases[] = {
        {"the song names audio that is missing", withoutAudio.text, u"UltraStar audio is missing"_s},
        {"the song's audio is empty", emptyAudio.text, fenkPrepareUltraStar(emptyAudio.text, {}).error},
        {"the audio does not decode", noise.text, u"Audio cannot be decoded"_s},
    };
    for (const Case& c : kCases) {
        ASSERT_FALSE(c.error.isEmpty()) << c.name;
        State state;
        Access::transport(state).currentPath = c.path;
        Access::archivePlayback(state).authoredPlaybackStartMilliseconds = 5'000;
        Access::archivePlayback(state).authoredPlaybackEndMilliseconds = 9'000;
        // What the refusal left, read when it is announced: the core holds no
        // such song, so the refresh that follows reloads the core's own.
        QString error;
        bool deviceLeft = true;
        double start = -2, end = -2;
        QObject::connect(&state, &State::mediaPreparationErrorChanged, &state, [&] {
            if (!error.isEmpty() || state.mediaPreparationError().isEmpty())
                return;
            error = state.mediaPreparationError();
            deviceLeft = state.currentMediaDevice() != nullptr;
            start = Access::archivePlayback(state).authoredPlaybackStartMilliseconds;
            end = Access::archivePlayback(state).authoredPlaybackEndMilliseconds;
        });
        state.activateCurrentMediaBufferForPath(c.path);
        ASSERT_TRUE(waitFor([&] { return !error.isEmpty(); })) << c.name;
        EXPECT_TRUE(error.startsWith(c.error)) << c.name << ": " << error.toStdString();
        EXPECT_FALSE(deviceLeft) << c.name;
        EXPECT_EQ(start, 0) << c.name;
        EXPECT_EQ(end, -1) << c.name;
    }
}

TEST(UltraStarPlayback, AnotherSongDuringPreparationPublishesNothing)
{
    SongFolder song("#START:12\n#END:180000\n");
    State state;
    Access::transport(state).currentPath = song.text;
    QSignalSpy restores(&state, &State::restorePlaybackPositionRequested);
    state.activateCurrentMediaBufferForPath(song.text);
    const QString other = song.dir.filePath(u"missing.mp3"_s);
    Access::transport(state).currentPath = other;
    state.activateCurrentMediaBufferForPath(other);
    ASSERT_TRUE(waitFor([&] { return Access::pendingMediaWorkCount(state) == 0; }));
    EXPECT_EQ(restores.count(), 0);
    EXPECT_EQ(Access::archivePlayback(state).authoredPlaybackEndMilliseconds, -1);
    EXPECT_NE(Access::mediaBuffers(state).activeMediaBufferPath, song.text);
}

TEST(UltraStarPlayback, ImportAcceptsOnlyPlayableSongs)
{
    SongFolder song("");
    SongFolder missingAudio("", false);
    QTemporaryDir dir;
    const QString prose = dir.filePath(u"notes.txt"_s);
    writeFile(prose, "Just some notes about tonight.\n");
    struct Case {
        const char* name;
        QString path;
        bool supported;
    };
    const Case kCases[] = {
        {"a song whose audio is there", song.text, true},
        {"a song whose audio is missing", missingAudio.text, false},
        {"a text without an audio reference", prose, false},
        {"a missing file", dir.filePath(u"none.txt"_s), false},
        {"an empty path", QString(), false},
    };
    State state;
    for (const Case& c : kCases)
        EXPECT_EQ(state.supportsUltraStarImport(c.path), c.supported) << c.name;
}

} // namespace
} // namespace fenk::qtquick
