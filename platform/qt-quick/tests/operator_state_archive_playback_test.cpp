#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/archive_recovery_identity.h"
#include "platform/qt-quick/karaoke_zip_preparation.h"
#include "platform/qt-quick/playback_preparation_work.h"
#include "platform/qt-quick/tests/karaoke_zip_fixtures.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/wait_for.h"

#include "core/api/fenk_api.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <condition_variable>
#include <string>
#include <vector>

namespace fenk::qtquick {
namespace {

using testing::spinFor;
using testing::waitFor;

using namespace Qt::Literals::StringLiterals;
using namespace fenk::qtquick::testing;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

QByteArray deviceBytes(QIODevice* device)
{
    if (device == nullptr)
        return {};
    device->seek(0);
    return device->readAll();
}

// Points the system temporary folder at a folder of the test's own.
class PrivateTemp {
public:
    PrivateTemp() : m_previous(qgetenv("TMPDIR")) { qputenv("TMPDIR", m_root.path().toUtf8()); }
    ~PrivateTemp() { qputenv("TMPDIR", m_previous); }
    PrivateTemp(const PrivateTemp&) = delete;
    PrivateTemp& operator=(const PrivateTemp&) = delete;
    QStringList staging() const { return stagingFoldersIn(m_root.path()); }

private:
    QTemporaryDir m_root;
    QByteArray m_previous;
};

// Answers every operation handed to the seams with nothing.
class Seams {
public:
    explicit Seams(State& state) : m_state(state)
    {
        for (std::size_t i = 0; i < kFenkOperatorFeatureCount; ++i)
            state.setFeatureSeam(static_cast<FenkOperatorFeature>(i), &m_seam);
    }
    ~Seams()
    {
        for (std::size_t i = 0; i < kFenkOperatorFeatureCount; ++i)
            m_state.setFeatureSeam(static_cast<FenkOperatorFeature>(i), nullptr);
    }
    Seams(const Seams&) = delete;
    Seams& operator=(const Seams&) = delete;

private:
    struct Seam : FenkFeatureSeam {
        QVariant invoke(std::string_view, const QVariantList&) override { return {}; }
    };
    State& m_state;
    Seam m_seam;
};

struct Fixture {
    Fixture() : seams(state) {}
    void setCurrent(const QString& path)
    {
        Access::transport(state).currentPath = path;
        Access::transport(state).loadedCdgPath = u"/songs/loaded.cdg"_s;
    }
    void activate(const QString& path)
    {
        setCurrent(path);
        state.activateCurrentMediaBufferForPath(path);
    }
    bool idle() { return m.activeMediaLoadingPath.isEmpty() && !m.activeMediaCancel; }
    FenkArchivePlaybackState& archive() { return Access::archivePlayback(state); }

    // Made before the private temporary folder, so only staging folders are in it.
    KaraokeParts parts;
    PrivateTemp temp;
    State state;
    Seams seams;
    FenkMediaBufferState& m = Access::mediaBuffers(state);
};

QString directoryMessage(const QString& path)
{
    try {
        readPair(path);
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    }
    return {};
}

// ---- archive playback

TEST(ArchivePlayback, PublishesTheStagedAudioAndGraphics)
{
    Fixture f;
    const QString archive = f.parts.archive(u"Song.ZIP"_s);
    QSignalSpy sources(&f.state, &State::currentMediaSourceChanged);
    QSignalSpy changed(&f.state, &State::changed);
    f.activate(archive);
    // Preparing: the player has no source.
    EXPECT_EQ(f.m.activeMediaLoadingPath, archive);
    EXPECT_EQ(f.state.currentMediaDevice(), nullptr);
    EXPECT_EQ(f.state.currentCdgPath(), u"/songs/loaded.cdg"_s);
    EXPECT_EQ(sources.count(), 1);
    ASSERT_TRUE(waitFor([&] { return f.state.currentMediaDevice() != nullptr; }));
    EXPECT_TRUE(f.idle());
    EXPECT_EQ(deviceBytes(f.state.currentMediaDevice()), readFile(f.parts.mp3));
    const QString graphics = f.state.currentCdgPath();
    EXPECT_TRUE(graphics.endsWith(u"/graphics.cdg"_s)) << graphics.toStdString();
    EXPECT_NE(graphics, archive);
    EXPECT_EQ(readFile(graphics), readFile(f.parts.cdg));
    // The CD+G renderer loads the staged graphics, not the core's companion.
    ASSERT_TRUE(waitFor([&] { return Access::cdg(f.state).adoptedCdgPath == graphics; }))
        << Access::cdg(f.state).loadingCdgPath.toStdString();
    EXPECT_EQ(sources.count(), 2);
    EXPECT_GE(changed.count(), 1);
    EXPECT_TRUE(f.state.mediaPreparationError().isEmpty());
    EXPECT_EQ(f.temp.staging().size(), 1);

    // The next song drops the archive and its staging folder.
    f.activate(f.parts.mp3);
    EXPECT_EQ(f.state.currentCdgPath(), u"/songs/loaded.cdg"_s);
    ASSERT_TRUE(waitFor([&] { return f.temp.staging().isEmpty(); }));
    EXPECT_FALSE(QFileInfo::exists(graphics));
}

TEST(ArchivePlayback, AnotherSongDuringPreparationPublishesNothing)
{
    struct Case {
        const char* name;
        bool activateNext; // false: only currentPath changes
    };
    const Case kCases[] = {
        {"another song is activated", true},
        {"the current path changes under the job", false},
    };
    for (const Case& c : kCases) {
        Fixture f;
        const QString archive = f.parts.archive(u"song.zip"_s);
        f.activate(archive);
        if (c.activateNext)
            f.activate(f.parts.dir.filePath(u"missing.mp3"_s));
        else
            f.setCurrent(f.parts.dir.filePath(u"other.zip"_s));
        // The job runs to its end and is freed with its preparation.
        ASSERT_TRUE(waitFor([&] { return Access::pendingMediaWorkCount(f.state) == 0; })) << c.name;
        spinFor(100);
        EXPECT_TRUE(Access::cdg(f.state).loadingCdgPath.isEmpty()) << c.name;
        EXPECT_TRUE(Access::cdg(f.state).adoptedCdgPath.isEmpty()) << c.name;
        EXPECT_FALSE(f.archive().currentArchivePreparation) << c.name;
        EXPECT_TRUE(f.temp.staging().isEmpty()) << c.name << ": the stale job's staging folder is gone";
        EXPECT_NE(f.m.activeMediaBufferPath, archive) << c.name;
    }
}

TEST(ArchivePlayback, RefusalsReachTheOperatorWithTheirOwnText)
{
    Fixture f;
    const QString good = f.parts.archive(u"good.zip"_s);
    const QString noPair = f.parts.dir.filePath(u"nopair.zip"_s);
    writeZipWithPython(noPair, {{u"a.mp3"_s, f.parts.mp3, true}});
    const QString notAudio = f.parts.dir.filePath(u"notaudio.zip"_s);
    writeFile(f.parts.dir.filePath(u"noise.bin"_s), QByteArray(40'000, 'z'));
    writeZipWithPython(notAudio, {{u"a.mp3"_s, f.parts.dir.filePath(u"noise.bin"_s), true},
                                  {u"a.cdg"_s, f.parts.cdg, true}});
    // A member of one byte over 256 MiB: zeros, so the archive stays small.
    const QString bigFolder = f.parts.dir.filePath(u"big"_s);
    ASSERT_TRUE(QDir().mkpath(bigFolder));
    {
        QFile big(bigFolder + u"/song.mp3"_s);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(268'435'457));
    }
    ASSERT_TRUE(QFile::copy(f.parts.cdg, bigFolder + u"/song.cdg"_s));
    const QString oversized = f.parts.dir.filePath(u"oversized.zip"_s);
    writeZipWithZipTool(oversized, bigFolder, {u"song.mp3"_s, u"song.cdg"_s}, u"-1"_s);
    QJsonObject otherIdentity = fenkKaraokeZipIdentity(readPair(good));
    QJsonObject audio = otherIdentity.value(u"audio"_s).toObject();
    audio.insert(u"bytes"_s, audio.value(u"bytes"_s).toDouble() + 1);
    otherIdentity.insert(u"audio"_s, audio);

    struct Case {
        const char* name;
        QString path;
        QJsonObject restoredMembers;
        QString restoredPath; // "" or the path for which the members were saved
        QString error;        // empty: published
    };
    const Case kCases[] = {
        {"the directory reader's refusal", noPair, {}, {}, directoryMessage(noPair)},
        {"audio that does not decode", notAudio, {}, {}, u"Audio cannot be decoded"_s},
        // The directory reader bounds the audio member at 256 MiB, so the
        // staged file never passes the read's own bound (its text is a row
        // of StagedAudioReadsAreBounded).
        {"audio over 256 MiB is refused before anything is staged", oversized, {}, {}, directoryMessage(oversized)},
        {"restored members of the same path are compared", good, otherIdentity, good,
         u"Karaoke archive members changed since the saved performance"_s},
        {"restored members of another path are not", good, otherIdentity, noPair, QString()},
    };
    for (const Case& c : kCases) {
        f.archive().restoredArchivePath = c.restoredPath;
        f.archive().restoredArchiveMembers = c.restoredMembers;
        QSignalSpy errors(&f.state, &State::mediaPreparationErrorChanged);
        // What the refusal left, read when it is announced: the core holds no
        // such song, so the refresh that follows reloads the core's own.
        QString error, cdgPath;
        bool deviceLeft = true;
        const QMetaObject::Connection seen =
            QObject::connect(&f.state, &State::mediaPreparationErrorChanged, &f.state, [&] {
                if (!error.isEmpty() || f.state.mediaPreparationError().isEmpty())
                    return;
                error = f.state.mediaPreparationError();
                cdgPath = f.state.currentCdgPath();
                deviceLeft = f.state.currentMediaDevice() != nullptr;
            });
        f.activate(c.path);
        ASSERT_TRUE(waitFor([&] { return f.idle(); })) << c.name;
        QObject::disconnect(seen);
        if (c.error.isEmpty()) {
            EXPECT_TRUE(f.state.mediaPreparationError().isEmpty()) << c.name;
            EXPECT_NE(f.state.currentMediaDevice(), nullptr) << c.name;
            EXPECT_TRUE(f.state.currentCdgPath().endsWith(u"/graphics.cdg"_s)) << c.name;
            continue;
        }
        EXPECT_TRUE(error.startsWith(c.error)) << c.name << ": " << error.toStdString();
        EXPECT_FALSE(deviceLeft) << c.name;
        EXPECT_EQ(cdgPath, u"/songs/loaded.cdg"_s) << c.name << ": falls back to the loaded path";
        EXPECT_FALSE(f.archive().currentArchivePreparation) << c.name;
        EXPECT_TRUE(f.temp.staging().isEmpty()) << c.name;
        EXPECT_GE(errors.count(), 1) << c.name;
    }
    f.archive().restoredArchivePath.clear();
}

TEST(ArchivePlayback, StagedAudioReadsAreBounded)
{
    QTemporaryDir dir;
    const QString sparse = dir.filePath(u"big.mp3"_s);
    {
        QFile file(sparse);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(268'435'457));
    }
    const QString empty = dir.filePath(u"empty.mp3"_s);
    writeFile(empty, {});
    const QString small = dir.filePath(u"small.mp3"_s);
    writeFile(small, QByteArray(70'000, 'm'));
    using Source = PlaybackAudioSource;
    struct Case {
        const char* name;
        QString path;
        Source source;
        bool cancelled;
        QString error;
    };
    const Case kCases[] = {
        {"staged audio over 256 MiB", sparse, Source::KaraokeArchive, false,
         u"ZIP audio exceeds the existing 256 MiB preload bound"_s},
        {"staged audio that does not open has its own text", dir.filePath(u"gone.mp3"_s), Source::KaraokeArchive,
         false, u"Unable to open staged ZIP audio"_s},
        {"a cancel while the staged audio is read", small, Source::KaraokeArchive, true,
         u"ZIP playback preparation cancelled"_s},
        {"staged audio of 0 bytes reads as empty", empty, Source::KaraokeArchive, false, QString()},
        {"song audio over 256 MiB", sparse, Source::UltraStarSong, false, u"Unable to read bounded UltraStar audio"_s},
        {"song audio of 0 bytes", empty, Source::UltraStarSong, false, u"Unable to read bounded UltraStar audio"_s},
        {"song audio that does not open", dir.filePath(u"gone.mp3"_s), Source::UltraStarSong, false,
         u"Unable to read bounded UltraStar audio"_s},
        {"a cancel while the song audio is read", small, Source::UltraStarSong, true,
         u"UltraStar preparation cancelled"_s},
        {"song audio is read whole", small, Source::UltraStarSong, false, QString()},
    };
    for (const Case& c : kCases) {
        const PlaybackAudioRead read =
            readBoundedPlaybackAudio(c.path, c.source, std::make_shared<std::atomic<bool>>(c.cancelled));
        EXPECT_EQ(read.error, c.error) << c.name;
        if (c.error.isEmpty())
            EXPECT_EQ(read.bytes, readFile(c.path)) << c.name;
        else
            EXPECT_TRUE(read.bytes.isEmpty()) << c.name;
    }
}

TEST(ArchivePlayback, ClearingTheErrorAnnouncesOnlyAChange)
{
    State state;
    QSignalSpy errors(&state, &State::mediaPreparationErrorChanged);
    state.clearMediaPreparationError();
    EXPECT_EQ(errors.count(), 0);
    Access::lyrics(state).mediaPreparationError = u"Unable to read bounded ZIP audio"_s;
    state.clearMediaPreparationError();
    EXPECT_EQ(errors.count(), 1);
    EXPECT_TRUE(state.mediaPreparationError().isNull());
}

// Lane 0 holds one running and four waiting jobs: an archive or an UltraStar
// song activated while it is full waits for room instead of failing.
TEST(ArchivePlayback, AMomentarilyFullLaneOnlyDelaysThePreparation)
{
    Fixture f;
    const QString song = f.parts.dir.filePath(u"song.txt"_s);
    writeFile(song, "#TITLE:T\n#ARTIST:A\n#MP3:song.mp3\n#BPM:15\n: 0 1 0 la\nE\n");
    struct Case {
        const char* name;
        QString path;
    };
    const Case kCases[] = {
        {"a karaoke ZIP", f.parts.archive(u"song.zip"_s)},
        {"an UltraStar song", song},
    };
    for (const Case& c : kCases) {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        int blockers = 0;
        for (int i = 0; i < 5; ++i) {
            f.state.runMediaCheck(
                [&] {
                    std::unique_lock lock(mutex);
                    opened.wait(lock, [&] { return open; });
                    return QVariantMap{};
                },
                [&](const QVariantMap&) { ++blockers; }, FenkMediaWorkQueue::ActiveMedia,
                std::make_shared<std::atomic<bool>>(false));
        }
        f.activate(c.path);
        spinFor(100);
        {
            const std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
        ASSERT_TRUE(waitFor([&] { return f.state.currentMediaDevice() != nullptr; })) << c.name;
        EXPECT_TRUE(f.state.mediaPreparationError().isEmpty()) << c.name;
        EXPECT_EQ(blockers, 5) << c.name;
    }
}

// ---- archive recovery identity on the operator state

TEST(ArchiveRecoveryIdentityOnTheState, NamesTheCurrentArchive)
{
    Fixture f;
    const QString archive = f.parts.archive(u"song.zip"_s);
    const QJsonObject identity = fenkKaraokeZipIdentity(readPair(archive));

    // Nothing known yet.
    f.setCurrent(archive);
    EXPECT_TRUE(f.state.currentArchiveRecoveryIdentity().isEmpty());

    // Restored for this path.
    f.state.restoreArchiveRecoveryIdentity(
        {{u"currentArchive"_s, QJsonObject{{u"path"_s, archive}, {u"members"_s, identity}}}});
    EXPECT_EQ(f.archive().restoredArchivePath, archive);
    EXPECT_EQ(f.state.currentArchiveRecoveryIdentity(),
              (QJsonObject{{u"path"_s, archive}, {u"members"_s, identity}}));

    // With no identity in the core, the published archive names itself.
    f.state.restoreArchiveRecoveryIdentity({});
    EXPECT_TRUE(f.archive().restoredArchivePath.isEmpty());
    EXPECT_TRUE(f.archive().restoredArchiveMembers.isEmpty());
    f.activate(archive);
    ASSERT_TRUE(waitFor([&] { return f.state.currentMediaDevice() != nullptr; }));
    EXPECT_EQ(f.state.currentArchiveRecoveryIdentity(),
              (QJsonObject{{u"path"_s, archive}, {u"members"_s, identity}}));

    // Once another song is current, nothing.
    f.activate(f.parts.mp3);
    EXPECT_TRUE(f.state.currentArchiveRecoveryIdentity().isEmpty());

    // Malformed documents are kept as far as they go, unchecked.
    struct Case {
        const char* name;
        QJsonObject document;
        QString path;
        bool members;
    };
    const Case kCases[] = {
        {"no currentArchive", {}, QString(), false},
        {"a path that is not text", {{u"currentArchive"_s, QJsonObject{{u"path"_s, 3}, {u"members"_s, identity}}}},
         QString(), true},
        {"members that are not an object",
         {{u"currentArchive"_s, QJsonObject{{u"path"_s, archive}, {u"members"_s, u"x"_s}}}}, archive, false},
    };
    for (const Case& c : kCases) {
        f.state.restoreArchiveRecoveryIdentity(c.document);
        EXPECT_EQ(f.archive().restoredArchivePath, c.path) << c.name;
        EXPECT_EQ(!f.archive().restoredArchiveMembers.isEmpty(), c.members) << c.name;
    }
}

TEST(ArchiveRecoveryIdentityOnTheState, PrefersTheCoresIdentity)
{
    Fixture f;
    const QString archive = f.parts.archive(u"song.zip"_s);
    fenk_core* core = Access::core(f.state);
    ASSERT_NE(core, nullptr);
    const int song = fenk_add_song(core, archive.toUtf8().constData(), "Song", "Artist", "");
    const int singer = fenk_add_singer(core, "Ann");
    ASSERT_GT(fenk_enqueue_for_singer(core, song, singer), 0);
    ASSERT_EQ(fenk_advance_for_singer(core, singer), 1);
    f.setCurrent(archive);
    const QJsonObject identity = fenkKaraokeZipIdentity(readPair(archive));
    QJsonObject other = identity;
    other.insert(u"graphics"_s, identity.value(u"audio"_s));
    f.state.restoreArchiveRecoveryIdentity(
        {{u"currentArchive"_s, QJsonObject{{u"path"_s, archive}, {u"members"_s, other}}}});
    EXPECT_EQ(f.state.currentArchiveRecoveryIdentity(),
              (QJsonObject{{u"path"_s, archive}, {u"members"_s, identity}}));
    // The core's identity is also the one the preparation compares against:
    // the restored members that differ are ignored.
    f.state.activateCurrentMediaBufferForPath(archive);
    ASSERT_TRUE(waitFor([&] { return f.idle(); }));
    EXPECT_TRUE(f.state.mediaPreparationError().isEmpty()) << f.state.mediaPreparationError().toStdString();
    EXPECT_NE(f.state.currentMediaDevice(), nullptr);
}

} // namespace
} // namespace fenk::qtquick
