#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/media_preload.h"
#include "platform/qt-quick/session_trace.h"
#include "platform/qt-quick/tests/generated_media.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/wait_for.h"

#include "core/api/fenk_api.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fenk::qtquick {
namespace {

using testing::waitFor;

using namespace Qt::Literals::StringLiterals;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

constexpr qint64 kMiB = 1'048'576;

// The buffers write the session trace: keep it in the test's own folder.
class TraceFolder : public ::testing::Environment {
public:
    void SetUp() override { ::setenv("FENK_UI_SMOKE_DATA_ROOT", m_folder.path().toUtf8().constData(), 1); }

private:
    QTemporaryDir m_folder;
};
const ::testing::Environment* const kTraceFolder = ::testing::AddGlobalTestEnvironment(new TraceFolder);

// Records every operation handed to any seam.
class Seams {
public:
    explicit Seams(State& state) : m_state(state)
    {
        for (std::size_t i = 0; i < kFenkOperatorFeatureCount; ++i) {
            m_seams[i] = std::make_unique<Seam>(*this);
            state.setFeatureSeam(static_cast<FenkOperatorFeature>(i), m_seams[i].get());
        }
    }
    ~Seams()
    {
        for (std::size_t i = 0; i < kFenkOperatorFeatureCount; ++i)
            m_state.setFeatureSeam(static_cast<FenkOperatorFeature>(i), nullptr);
    }
    Seams(const Seams&) = delete;
    Seams& operator=(const Seams&) = delete;

    int count(const std::string& operation) const
    {
        int n = 0;
        for (const auto& call : calls)
            n += call.first == operation;
        return n;
    }
    std::vector<std::pair<std::string, QVariantList>> calls;

private:
    struct Seam : FenkFeatureSeam {
        explicit Seam(Seams& owner) : owner(owner) {}
        QVariant invoke(std::string_view operation, const QVariantList& arguments) override
        {
            owner.calls.emplace_back(std::string(operation), arguments);
            return {};
        }
        Seams& owner;
    };
    State& m_state;
    std::array<std::unique_ptr<Seam>, kFenkOperatorFeatureCount> m_seams;
};

// The trace records written since the object was made.
class TraceReader {
public:
    TraceReader() : m_skip(lines().size()) {}
    std::vector<QJsonObject> events(const QString& name) const
    {
        std::vector<QJsonObject> found;
        const QList<QByteArray> all = lines();
        for (qsizetype i = m_skip; i < all.size(); ++i) {
            const QJsonObject record = QJsonDocument::fromJson(all[i]).object();
            if (record.value(u"event"_s).toString() == name)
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
    qsizetype m_skip;
};

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Address space for large arrays that costs no memory: pages never touched
// are never backed, and the caches only count sizes and data addresses.
class Untouched {
public:
    Untouched()
    {
        void* base = ::mmap(nullptr, kSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        m_base = base == MAP_FAILED ? nullptr : static_cast<const char*>(base);
    }
    ~Untouched()
    {
        if (m_base != nullptr)
            ::munmap(const_cast<char*>(m_base), kSize);
    }
    Untouched(const Untouched&) = delete;
    Untouched& operator=(const Untouched&) = delete;
    // A distinct array of `mib` MiB for each `slot` (0..7).
    QByteArray array(int slot, qint64 mib) const
    {
        return QByteArray::fromRawData(m_base + slot * 300 * kMiB, static_cast<qsizetype>(mib * kMiB));
    }
    bool valid() const { return m_base != nullptr; }

private:
    static constexpr std::size_t kSize = 8 * 300 * kMiB;
    const char* m_base = nullptr;
};

// ---- preload caches and the memory budget

TEST(PreloadCaches, RememberForgetTrimAndReserve)
{
    const Untouched memory;
    ASSERT_TRUE(memory.valid());
    enum class Op {
        RememberQueued, RememberFiller, ForgetQueued,
        ListQueuedWithoutBytes, // a path in the order list that has no cache entry
        ReserveQueued, ReserveFiller,
        Play, DeckA, PlayShared, // what the players hold
    };
    struct Step {
        Op op;
        int slot = 0;   // the array (and path "/m/<slot>")
        qint64 mib = 0; // 0 with a remember: an empty array
        bool admitted = true;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        qint64 queuedMib;
        QStringList queuedOrder;
        int fillerEntries;
    };
    const auto path = [](int slot) { return u"/m/%1"_s.arg(slot); };
    std::vector<Step> eleven;
    for (int i = 0; i < 11; ++i)
        eleven.push_back({Op::RememberQueued, i % 8 + (i >= 8 ? 100 : 0), 1});
    std::vector<Step> seventeen;
    for (int i = 0; i < 17; ++i)
        seventeen.push_back({Op::RememberFiller, i % 8 + (i >= 8 ? 100 * (i / 8) : 0), 1});
    const Case kCases[] = {
        {"an empty array changes nothing", {{Op::RememberQueued, 1, 0}}, 0, {}, 0},
        {"an array over 256 MiB changes nothing", {{Op::RememberQueued, 1, 257}}, 0, {}, 0},
        {"the same path twice keeps the newer bytes once",
         {{Op::RememberQueued, 1, 10}, {Op::RememberQueued, 2, 1}, {Op::RememberQueued, 1, 12}},
         13, {u"/m/2"_s, u"/m/1"_s}, 0},
        {"the eleventh queued entry drops the oldest", eleven, 10, {}, 0},
        {"the seventeenth filler entry drops the oldest", seventeen, 0, {}, 16},
        {"200, 200 and 150 MiB leave 350",
         {{Op::RememberQueued, 1, 200}, {Op::RememberQueued, 2, 200}, {Op::RememberQueued, 3, 150}},
         350, {u"/m/2"_s, u"/m/3"_s}, 0},
        {"forgetting a listed path without bytes keeps the total",
         {{Op::RememberQueued, 1, 5}, {Op::ListQueuedWithoutBytes, 9}, {Op::ForgetQueued, 9}}, 5, {u"/m/1"_s}, 0},
        {"forgetting an entry takes its bytes", {{Op::RememberQueued, 1, 5}, {Op::ForgetQueued, 1}}, 0, {}, 0},
        {"two queued reservations, then the kind is full",
         {{Op::ReserveQueued}, {Op::ReserveQueued}, {Op::ReserveQueued, 0, 0, false}}, 0, {}, 0},
        {"300 MiB cached refuses a queued reservation at once",
         {{Op::RememberQueued, 1, 150}, {Op::RememberQueued, 2, 150}, {Op::ReserveQueued, 0, 0, false},
          {Op::ReserveFiller}},
         300, {u"/m/1"_s, u"/m/2"_s}, 0},
        {"800 MiB resident admits one, not a second",
         {{Op::RememberFiller, 1, 256}, {Op::RememberFiller, 2, 256}, {Op::RememberFiller, 3, 256}, {Op::Play, 4, 32},
          {Op::ReserveQueued}, {Op::ReserveQueued, 0, 0, false}},
         0, {}, 3},
        {"1,100 MiB resident refuses every reservation",
         {{Op::RememberFiller, 1, 256}, {Op::RememberFiller, 2, 256}, {Op::RememberFiller, 3, 256}, {Op::Play, 4, 256},
          {Op::DeckA, 5, 76}, {Op::ReserveQueued, 0, 0, false}, {Op::ReserveFiller, 0, 0, false}},
         0, {}, 3},
        {"a playing song shared with the cache counts once",
         {{Op::RememberFiller, 1, 256}, {Op::RememberFiller, 2, 256}, {Op::RememberFiller, 3, 256},
          {Op::PlayShared, 3}, {Op::ReserveQueued}, {Op::ReserveQueued}},
         0, {}, 3},
    };
    for (const Case& c : kCases) {
        State state;
        FenkMediaBufferState& m = Access::mediaBuffers(state);
        int reservations = 0;
        for (const Step& step : c.steps) {
            const QByteArray bytes = step.mib == 0 ? QByteArray() : memory.array(step.slot % 8, step.mib);
            switch (step.op) {
            case Op::RememberQueued:
                state.rememberQueuedMediaPreload(path(step.slot), bytes);
                break;
            case Op::RememberFiller:
                state.rememberFillerMediaPreload(path(step.slot), bytes);
                break;
            case Op::ForgetQueued:
                state.forgetQueuedMediaPreload(path(step.slot));
                break;
            case Op::ListQueuedWithoutBytes:
                m.queuedMediaPreloadOrder.append(path(step.slot));
                break;
            case Op::ReserveQueued:
            case Op::ReserveFiller: {
                const bool admitted = state.reserveMediaPreload(step.op == Op::ReserveFiller);
                EXPECT_EQ(admitted, step.admitted) << c.name << " reservation " << reservations;
                reservations += admitted;
                break;
            }
            case Op::Play:
                m.activeMediaBytes = bytes;
                break;
            case Op::DeckA:
                m.fillerDeckAMediaBytes = bytes;
                break;
            case Op::PlayShared:
                m.activeMediaBytes = m.fillerMediaPreloads.value(path(step.slot));
                break;
            }
        }
        EXPECT_EQ(m.queuedMediaPreloadBytes, c.queuedMib * kMiB) << c.name;
        EXPECT_EQ(m.queuedMediaPreloads.size(), m.queuedMediaPreloadOrder.size()) << c.name;
        if (!c.queuedOrder.isEmpty() || c.queuedMib == 0) {
            EXPECT_EQ(m.queuedMediaPreloadOrder, c.queuedOrder) << c.name;
        }
        EXPECT_EQ(m.fillerMediaPreloads.size(), c.fillerEntries) << c.name;
        EXPECT_EQ(m.fillerMediaPreloadOrder.size(), c.fillerEntries) << c.name;
        EXPECT_EQ(m.mediaPreloadReservedBytes, reservations * 256 * kMiB) << c.name;
    }
}

TEST(PreloadCaches, OldestEntriesGoFirst)
{
    State state;
    FenkMediaBufferState& m = Access::mediaBuffers(state);
    for (int i = 0; i < 11; ++i)
        state.rememberQueuedMediaPreload(u"/q/%1"_s.arg(i), QByteArray(16, 'q'));
    for (int i = 0; i < 17; ++i)
        state.rememberFillerMediaPreload(u"/f/%1"_s.arg(i), QByteArray(16, 'f'));
    EXPECT_EQ(m.queuedMediaPreloadOrder.constFirst(), u"/q/1"_s);
    EXPECT_FALSE(m.queuedMediaPreloads.contains(u"/q/0"_s));
    EXPECT_EQ(m.queuedMediaPreloadBytes, 10 * 16);
    EXPECT_EQ(m.fillerMediaPreloadOrder.constFirst(), u"/f/1"_s);
    EXPECT_FALSE(m.fillerMediaPreloads.contains(u"/f/0"_s));
    EXPECT_EQ(m.fillerMediaPreloadBytes, 16 * 16);
    // Remembering an entry again moves it to the end.
    state.rememberQueuedMediaPreload(u"/q/1"_s, QByteArray(8, 'q'));
    EXPECT_EQ(m.queuedMediaPreloadOrder.constLast(), u"/q/1"_s);
    EXPECT_EQ(m.queuedMediaPreloadOrder.count(u"/q/1"_s), 1);
    EXPECT_EQ(m.queuedMediaPreloadBytes, 9 * 16 + 8);
    // Empty paths are no entries.
    state.rememberQueuedMediaPreload(QString(), QByteArray(8, 'q'));
    state.forgetQueuedMediaPreload(QString());
    EXPECT_EQ(m.queuedMediaPreloadOrder.size(), 10);
}

// ---- current and filler media buffers

// A real core with one song queued and playing, and the media the rows use.
class BufferFixture {
public:
    BufferFixture()
    {
        EXPECT_TRUE(dir.isValid());
        mp3 = testing::makeTone(dir, u"song.mp3"_s, 1, 44'100, 2, {u"-c:a"_s, u"libmp3lame"_s});
        other = testing::makeTone(dir, u"other.mp3"_s, 1, 22'050, 1, {u"-c:a"_s, u"libmp3lame"_s});
        flac = testing::makeTone(dir, u"deck.flac"_s, 1, 44'100, 2, {u"-c:a"_s, u"flac"_s});
        video = testing::makeMedia(dir, u"clip.mp4"_s,
                                   {u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=duration=1:size=64x48:rate=10"_s, u"-f"_s,
                                    u"lavfi"_s, u"-i"_s, u"sine=duration=1"_s, u"-pix_fmt"_s, u"yuv420p"_s,
                                    u"-shortest"_s});
        fenk_core* core = Access::core(state);
        const int song = fenk_add_song(core, mp3.toUtf8().constData(), "Song", "Artist", "mp3");
        EXPECT_GT(song, 0);
        const int entry = fenk_enqueue(core, song, "Ann");
        EXPECT_GT(entry, 0);
        EXPECT_EQ(fenk_activate_queued_entry(core, entry), 1);
        EXPECT_EQ(fenk_play(core), 1);
    }
    void setCurrent(const QString& path, const QString& cdgPath = {})
    {
        Access::transport(state).currentPath = path;
        Access::transport(state).loadedCdgPath = cdgPath;
    }
    QString coreStatus() { return QString::fromUtf8(fenk_playback_status(Access::core(state))); }
    bool idle() const { return Access::pendingMediaWorkCount(state) == 0; }

    QTemporaryDir dir;
    QString mp3, other, flac, video;
    State state;
    Seams seams{state};
    FenkMediaBufferState& m = Access::mediaBuffers(state);
};

QByteArray deviceBytes(QIODevice* device)
{
    if (device == nullptr)
        return {};
    device->seek(0);
    return device->readAll();
}

TEST(CurrentMediaBuffer, ActivationSources)
{
    BufferFixture f;
    QSignalSpy sources(&f.state, &State::currentMediaSourceChanged);

    // Uncached: the player is detached while the file is read.
    TraceReader trace;
    f.setCurrent(f.mp3);
    f.state.activateCurrentMediaBufferForPath(f.mp3);
    EXPECT_EQ(f.state.currentMediaDevice(), nullptr);
    EXPECT_EQ(sources.count(), 1);
    EXPECT_EQ(trace.events(u"media.preload.miss"_s).size(), 1u);
    ASSERT_TRUE(waitFor([&] { return f.state.currentMediaDevice() != nullptr; }));
    EXPECT_EQ(sources.count(), 2);
    EXPECT_EQ(deviceBytes(f.state.currentMediaDevice()), fileBytes(f.mp3));
    EXPECT_EQ(f.state.currentMediaUrl(), QUrl::fromLocalFile(f.mp3));
    const std::vector<QJsonObject> loaded = trace.events(u"media.preload.activate"_s);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0], QJsonObject({{u"path"_s, u"song.mp3"_s}, {u"bytes"_s, fileBytes(f.mp3).size()},
                                      {u"source"_s, u"active-load"_s}}));

    // Re-activation: a new device over the same bytes, no read.
    QIODevice* const first = f.state.currentMediaDevice();
    const char* const data = f.m.activeMediaBytes.constData();
    f.state.activateCurrentMediaBufferForPath(f.mp3);
    EXPECT_NE(f.state.currentMediaDevice(), first);
    EXPECT_EQ(f.m.activeMediaBytes.constData(), data);
    EXPECT_TRUE(f.idle());
    EXPECT_EQ(trace.events(u"media.preload.miss"_s).size(), 1u);
    EXPECT_EQ(trace.events(u"media.preload.activate"_s).back().value(u"source"_s).toString(), u"active-rewind"_s);
    EXPECT_EQ(f.state.currentMediaDevice()->pos(), 0);

    // Cached by read-ahead: published at once, sharing the cache's bytes.
    const QByteArray cached = fileBytes(f.other);
    f.state.rememberQueuedMediaPreload(f.other, cached);
    f.state.rememberQueuedMediaPreload(u"/elsewhere/x.mp3"_s, QByteArray(8, 'x'));
    f.setCurrent(f.other);
    f.state.activateCurrentMediaBufferForPath(f.other);
    ASSERT_NE(f.state.currentMediaDevice(), nullptr);
    EXPECT_TRUE(f.idle());
    EXPECT_EQ(f.m.activeMediaBytes.constData(), cached.constData());
    EXPECT_EQ(trace.events(u"media.preload.activate"_s).back(),
              QJsonObject({{u"path"_s, u"other.mp3"_s}, {u"bytes"_s, cached.size()}, {u"source"_s, u"preload"_s},
                           {u"cached"_s, 2}}));
    EXPECT_TRUE(f.m.queuedMediaPreloads.contains(f.other));
    // The replaced devices go through the event loop.
    QPointer<QIODevice> replaced(first);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(replaced.isNull());
}

TEST(CurrentMediaBuffer, ASwitchDuringTheReadIgnoresTheFirst)
{
    BufferFixture f;
    TraceReader trace;
    f.setCurrent(f.mp3);
    f.state.activateCurrentMediaBufferForPath(f.mp3);
    const auto firstFlag = f.m.activeMediaCancel;
    f.setCurrent(f.other);
    f.state.activateCurrentMediaBufferForPath(f.other);
    EXPECT_TRUE(firstFlag->load());
    ASSERT_TRUE(waitFor([&] { return f.idle() && f.state.currentMediaDevice() != nullptr; }));
    EXPECT_EQ(f.m.activeMediaBufferPath, f.other);
    EXPECT_EQ(deviceBytes(f.state.currentMediaDevice()), fileBytes(f.other));
    EXPECT_EQ(trace.events(u"media.preload.activate"_s).size(), 1u);
    EXPECT_TRUE(f.state.mediaPreparationError().isEmpty());
}

TEST(CurrentMediaBuffer, PathKinds)
{
    BufferFixture f;
    // A missing MP3 is rejected with the read's reason.
    const QString missing = f.dir.filePath(u"gone.mp3"_s);
    Access::lyrics(f.state).lyricCues = {QVariantMap{{u"text"_s, u"la"_s}}};
    QSignalSpy errors(&f.state, &State::mediaPreparationErrorChanged);
    // The core's current song, as a loaded performance leaves it: the
    // refresh after the refusal then reloads nothing.
    Access::loadCurrentSong(f.state, missing);
    const auto lyricGeneration = Access::lyricGeneration(f.state);
    const auto cdgGeneration = Access::cdg(f.state).cdgRendererGeneration;
    f.state.activateCurrentMediaBufferForPath(missing);
    ASSERT_TRUE(waitFor([&] { return errors.count() > 0; }));
    EXPECT_EQ(f.state.mediaPreparationError(), u"unreadable"_s);
    EXPECT_EQ(f.state.status(), u"unreadable"_s);
    EXPECT_EQ(f.coreStatus(), u"stopped"_s);
    EXPECT_TRUE(f.state.lyricCues().isEmpty());
    EXPECT_EQ(f.state.currentMediaDevice(), nullptr);
    EXPECT_GT(Access::lyricGeneration(f.state), lyricGeneration) << "the lyric preparation is cancelled";
    EXPECT_GT(Access::cdg(f.state).cdgRendererGeneration, cdgGeneration) << "the CD+G preparation is cancelled";

    // The refresh after the refusal reads ahead the song the activation put
    // back into the queue.
    ASSERT_TRUE(waitFor([&] { return f.idle(); }));

    // A standalone video without CD+G plays from its file; with CD+G from memory.
    f.setCurrent(f.video);
    f.state.activateCurrentMediaBufferForPath(f.video);
    EXPECT_EQ(f.state.currentMediaDevice(), nullptr);
    EXPECT_EQ(f.state.currentMediaUrl(), QUrl::fromLocalFile(f.video));
    EXPECT_TRUE(f.idle());
    f.setCurrent(f.video, f.dir.filePath(u"clip.cdg"_s));
    EXPECT_EQ(f.state.currentMediaUrl(), QUrl());
    f.state.activateCurrentMediaBufferForPath(f.video);
    ASSERT_TRUE(waitFor([&] { return f.state.currentMediaDevice() != nullptr; }));
    EXPECT_EQ(f.state.currentMediaUrl(), QUrl::fromLocalFile(f.video));

    // Archives and UltraStar songs go to their preparations, whatever the
    // suffix's letter case; the player has no source while they run.
    struct Case {
        const char* name;
        QString path;
    };
    const Case kCases[] = {
        {"karaoke ZIP", u"/songs/Song.ZIP"_s},
        {"UltraStar text", u"/songs/song/notes.TXT"_s},
    };
    for (const Case& c : kCases) {
        f.state.activateCurrentMediaBufferForPath(c.path);
        EXPECT_EQ(f.m.activeMediaLoadingPath, c.path) << c.name;
        EXPECT_TRUE(f.m.activeMediaBufferPath.isEmpty()) << c.name;
        EXPECT_EQ(f.state.currentMediaDevice(), nullptr) << c.name;
    }
    // An empty path detaches.
    f.state.activateCurrentMediaBufferForPath(u"  "_s);
    EXPECT_TRUE(f.m.activeMediaBufferPath.isEmpty());
    EXPECT_EQ(f.m.activeMediaBuffer, nullptr);
}

TEST(CurrentMediaBuffer, RejectionMessages)
{
    struct Case {
        const char* name;
        QString message;
        QString shown;
    };
    const Case kCases[] = {
        {"a long message is cut to 2,048", QString(3'000, u'x'), QString(2'048, u'x')},
        {"an empty message gets a text", QString(), u"Unable to prepare audio"_s},
        {"a short message is shown as it is", u"Audio symlinks are not supported"_s, u"Audio symlinks are not supported"_s},
    };
    for (const Case& c : kCases) {
        BufferFixture f;
        f.setCurrent(f.mp3);
        f.state.publishActiveMediaBuffer(f.mp3, fileBytes(f.mp3));
        QBuffer* const buffer = f.m.activeMediaBuffer;
        f.state.rejectActiveMediaPreparation(c.message);
        EXPECT_EQ(f.state.mediaPreparationError(), c.shown) << c.name;
        EXPECT_EQ(f.state.status(), c.shown) << c.name;
        EXPECT_EQ(f.coreStatus(), u"stopped"_s) << c.name;
        // Closed but kept until the next publish replaces it.
        EXPECT_EQ(f.m.activeMediaBuffer, buffer) << c.name;
        EXPECT_FALSE(buffer->isOpen()) << c.name;
        EXPECT_TRUE(f.m.activeMediaBytes.isEmpty()) << c.name;
    }
}

TEST(FillerMediaBuffer, DecksPublishANewDeviceEachTime)
{
    BufferFixture f;
    Access::filler(f.state).fillerTracks = {f.flac, f.mp3};
    Access::filler(f.state).fillerDeckAIndex = 0;
    Access::filler(f.state).fillerDeckBIndex = 1;
    QSignalSpy sources(&f.state, &State::fillerMediaSourceChanged);
    TraceReader trace;

    f.state.activateFillerMediaBufferForDeck(true, false);
    EXPECT_EQ(f.state.fillerDeckAMediaDevice(), nullptr);
    EXPECT_EQ(trace.events(u"filler.preload.miss"_s).size(), 1u);
    ASSERT_TRUE(waitFor([&] { return f.state.fillerDeckAMediaDevice() != nullptr; }));
    EXPECT_EQ(deviceBytes(f.state.fillerDeckAMediaDevice()), fileBytes(f.flac));
    EXPECT_EQ(f.state.fillerDeckAMediaUrl(), QUrl::fromLocalFile(f.flac));
    EXPECT_EQ(f.state.fillerDeckBMediaUrl(), QUrl());
    EXPECT_EQ(trace.events(u"filler.preload.activate"_s).back().value(u"source"_s).toString(), u"active-load"_s);

    // Rewind: a new device and the signal; without rewind only the trace.
    QIODevice* const first = f.state.fillerDeckAMediaDevice();
    sources.clear();
    f.state.activateFillerMediaBufferForDeck(true, true);
    EXPECT_NE(f.state.fillerDeckAMediaDevice(), first);
    ASSERT_EQ(sources.count(), 1);
    EXPECT_EQ(sources.at(0).at(0).toBool(), true);
    QIODevice* const second = f.state.fillerDeckAMediaDevice();
    f.state.activateFillerMediaBufferForDeck(true, false);
    EXPECT_EQ(f.state.fillerDeckAMediaDevice(), second);
    EXPECT_EQ(sources.count(), 1);
    const std::vector<QJsonObject> rewinds = trace.events(u"filler.preload.activate"_s);
    ASSERT_EQ(rewinds.size(), 3u);
    EXPECT_EQ(rewinds[1].value(u"source"_s).toString(), u"active-rewind"_s);
    EXPECT_EQ(rewinds[2].value(u"source"_s).toString(), u"active-rewind"_s);

    // From the filler cache, at once.
    f.state.rememberFillerMediaPreload(f.mp3, fileBytes(f.mp3));
    f.state.activateFillerMediaBufferForDeck(false, false);
    ASSERT_NE(f.state.fillerDeckBMediaDevice(), nullptr);
    EXPECT_EQ(trace.events(u"filler.preload.activate"_s).back(),
              QJsonObject({{u"deck"_s, u"B"_s}, {u"path"_s, u"song.mp3"_s}, {u"bytes"_s, fileBytes(f.mp3).size()},
                           {u"source"_s, u"preload"_s}, {u"cached"_s, 1}}));

    // A track change while the deck reads ignores the late result.
    f.m.fillerDeckABufferPath.clear();
    f.state.activateFillerMediaBufferForDeck(true, false);
    Access::filler(f.state).fillerDeckAIndex = 1;
    ASSERT_TRUE(waitFor([&] { return f.idle(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.state.fillerDeckAMediaDevice(), nullptr);
    EXPECT_TRUE(f.m.fillerDeckABufferPath.isEmpty());

    // A track that cannot be read is a filler error.
    Access::filler(f.state).fillerTracks = {f.dir.filePath(u"gone.flac"_s), f.mp3};
    Access::filler(f.state).fillerDeckAIndex = 0;
    f.seams.calls.clear();
    f.state.activateFillerMediaBufferForDeck(true, false);
    ASSERT_TRUE(waitFor([&] { return f.seams.count("reportFillerError") == 1; }));
    EXPECT_EQ(f.seams.calls.back().second,
              (QVariantList{true, u"Could not load media without disk streaming: unreadable"_s}));
}

// One event-loop turn asks lane 0 for the current song, its lyrics and
// CD+G, both filler decks and a soundboard clip: more than the lane holds.
TEST(ActiveMediaLane, ABurstIsNotRejectedForFullness)
{
    BufferFixture f;
    Access::filler(f.state).fillerTracks = {f.flac, f.other};
    Access::filler(f.state).fillerDeckAIndex = 0;
    Access::filler(f.state).fillerDeckBIndex = 1;
    int sideJobs = 0;
    const auto sideJob = [&] {
        f.state.runActiveMediaWork(
            [] {
                QThread::msleep(30);
                return QVariantMap{{u"ok"_s, true}};
            },
            [&](const QVariantMap& result) { sideJobs += result.value(u"ok"_s).toBool(); }, nullptr);
    };
    f.setCurrent(f.mp3);
    sideJob(); // a soundboard clip already running
    f.state.activateCurrentMediaBufferForPath(f.mp3);
    sideJob(); // lyrics
    sideJob(); // CD+G
    f.state.activateFillerMediaBufferForDeck(true, false);
    f.state.activateFillerMediaBufferForDeck(false, false);
    ASSERT_TRUE(waitFor([&] { return f.idle() && sideJobs == 3 && f.state.fillerDeckBMediaDevice() != nullptr; }));
    EXPECT_NE(f.state.currentMediaDevice(), nullptr);
    EXPECT_NE(f.state.fillerDeckAMediaDevice(), nullptr);
    EXPECT_TRUE(f.state.mediaPreparationError().isEmpty());
    EXPECT_EQ(f.seams.count("reportFillerError"), 0);
}

TEST(ActiveMediaLane, ALastingRefusalFailsAfterAboutTwoSeconds)
{
    State state;
    std::atomic<bool> release{false};
    // One running and four waiting jobs that hold the lane.
    int held = 0;
    for (int i = 0; i < 5; ++i)
        state.runActiveMediaWork(
            [&release] {
                while (!release.load())
                    QThread::msleep(5);
                return QVariantMap{};
            },
            [&](const QVariantMap&) { ++held; }, nullptr);
    QElapsedTimer timer;
    timer.start();
    QVariantMap refused;
    qint64 refusedAfter = -1;
    state.runActiveMediaWork([] { return QVariantMap{{u"ok"_s, true}}; },
                             [&](const QVariantMap& result) {
                                 refused = result;
                                 refusedAfter = timer.elapsed();
                             },
                             nullptr);
    const bool answered = waitFor([&] { return refusedAfter >= 0; }, 5'000);
    release = true;
    ASSERT_TRUE(answered);
    EXPECT_EQ(refused.value(u"error"_s).toString(), u"Media work queue is full"_s);
    EXPECT_GE(refusedAfter, 2'000);
    EXPECT_LT(refusedAfter, 2'500);
    ASSERT_TRUE(waitFor([&] { return held == 5; }));
}

} // namespace
} // namespace fenk::qtquick
