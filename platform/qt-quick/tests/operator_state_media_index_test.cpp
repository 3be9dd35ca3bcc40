#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/library_controller.h"
#include "platform/qt-quick/plax_index_controller.h"
#include "platform/qt-quick/tests/media_index_test_support.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/work_queue_test_support.h"

#include "core/api/fenk_api.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

// Records every operation handed to a seam with its arguments, and answers
// the few the index hand-over and the drop ask for.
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
    QVariantList argumentsOf(const std::string& operation) const
    {
        for (const auto& call : calls) {
            if (call.first == operation)
                return call.second;
        }
        return {};
    }

    std::vector<std::pair<std::string, QVariantList>> calls;

private:
    struct Seam : FenkFeatureSeam {
        explicit Seam(Seams& owner) : owner(owner) {}
        QVariant invoke(std::string_view operation, const QVariantList& arguments) override
        {
            owner.calls.emplace_back(std::string(operation), arguments);
            if (operation == "deferDuplicateQueueIfNeeded")
                return false;
            return {};
        }
        Seams& owner;
    };

    State& m_state;
    std::array<std::unique_ptr<Seam>, kFenkOperatorFeatureCount> m_seams;
};

QVariantMap importResult(int imported, const QString& error, bool pruned)
{
    return {{u"imported"_s, imported}, {u"error"_s, error}, {u"cachePruned"_s, pruned},
            {u"elapsedMilliseconds"_s, 1.5}, {u"generation"_s, u"/index/generations/3"_s}};
}

// ---- the index rebuild hand-over

TEST(OperatorStateMediaIndex, ANewStateUsesTheSavedCacheUntilItIsLoaded)
{
    State state;
    EXPECT_EQ(state.mediaIndexProgressText(), u"Library uses the saved cache. Choose Rebuild Library to update it."_s);
    EXPECT_FALSE(state.mediaIndexing());
    EXPECT_EQ(Access::mediaIndex(state).libraryRevision, 1u);
    ASSERT_NE(Access::plaxIndexController(state), nullptr);
    EXPECT_EQ(Access::plaxIndexController(state)->parent(), &state);
}

TEST(OperatorStateMediaIndex, OnlyTheFirstProgressReportOfARunRefreshesEveryBinding)
{
    State state;
    Seams seams(state);
    auto* library = qobject_cast<FenkLibraryController*>(state.libraryController());
    QSignalSpy changed(&state, &State::changed);
    QSignalSpy libraryChanged(library, &FenkLibraryController::changed);
    std::vector<int> seen;
    for (int percent : {10, 40, 70}) {
        emit Access::plaxIndexController(state)->progress(percent, quint64(percent), 100, u"Scanning"_s);
        seen.push_back(library->indexProgressPercent());
    }
    EXPECT_EQ(changed.count(), 1);
    // The facade follows every report: once through the state, twice alone.
    EXPECT_EQ(libraryChanged.count(), 3);
    EXPECT_EQ(seen, (std::vector<int>{10, 40, 70}));
    EXPECT_TRUE(state.mediaIndexing());
    EXPECT_EQ(state.mediaIndexProgressProcessed(), 70u);
    EXPECT_EQ(state.mediaIndexProgressTotal(), 100u);
    EXPECT_EQ(state.mediaIndexProgressText(), u"Scanning"_s);
}

TEST(OperatorStateMediaIndex, ImportCompletionSetsTheFinalStatus)
{
    const struct {
        const char* name;
        QVariantMap result;
        QString status;
        bool succeeded;
    } cases[] = {
        {"0 tracks without an error", importResult(0, {}, true), u"Library ready: 0 songs"_s, true},
        {"0 tracks with the error x", importResult(0, u"x"_s, false), u"Plax media index load failed: x"_s, false},
        {"12 tracks, pruning refused", importResult(12, {}, false),
         u"Library ready: 12 songs · Previous cache cleanup failed; check cache folder permissions"_s, true},
        {"a negative count without an error", importResult(-1, {}, false),
         u"Plax media index load failed: no tracks were imported"_s, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        State state;
        Seams seams(state);
        Access::mediaFolders(state).mediaIndexing = true;
        Access::mediaFolders(state).configuredFolders = {u"/srv/karaoke"_s, u"/srv/more"_s};
        Access::mediaIndex(state).toastOnIndexCompletion = true;
        // The remote app waits for this rebuild; another job of it stays as it is.
        FenkRemoteRequestState& remote = Access::remoteRequests(state);
        remote.remoteAppJobs = {{u"job-7"_s, QJsonObject{{u"id"_s, u"job-7"_s}, {u"state"_s, u"running"_s}}},
                                {u"job-8"_s, QJsonObject{{u"state"_s, u"running"_s}}}};
        remote.pendingRemoteAppMediaJobId = u"job-7"_s;
        const int serial = state.toastSerial();
        Access::applyPlaxIndexImport(state, row.result);
        EXPECT_FALSE(state.mediaIndexing());
        EXPECT_EQ(state.status(), row.status);
        EXPECT_EQ(state.mediaIndexProgressText(), row.status);
        EXPECT_EQ(state.toastSerial(), serial + (row.succeeded ? 0 : 1));
        EXPECT_FALSE(Access::mediaIndex(state).toastOnIndexCompletion);
        const QJsonObject job = remote.remoteAppJobs.value(u"job-7"_s);
        EXPECT_EQ(job.value(u"id"_s).toString(), u"job-7"_s);
        EXPECT_EQ(job.value(u"state"_s).toString(), row.succeeded ? u"succeeded"_s : u"failed"_s);
        EXPECT_EQ(job.value(u"statusCode"_s).toInt(), row.succeeded ? 200 : 500);
        EXPECT_EQ(job.value(u"message"_s).toString(), row.status);
        const QJsonObject result = job.value(u"result"_s).toObject();
        EXPECT_EQ(result.value(u"indexed"_s).toInt(), std::max(row.result.value(u"imported"_s).toInt(), 0));
        EXPECT_EQ(result.value(u"path"_s).toString(), u"/srv/karaoke"_s);
        EXPECT_TRUE(result.value(u"rebuilt"_s).toBool());
        EXPECT_EQ(remote.remoteAppJobs.value(u"job-8"_s), (QJsonObject{{u"state"_s, u"running"_s}}));
        EXPECT_TRUE(remote.pendingRemoteAppMediaJobId.isEmpty());
        EXPECT_EQ(Access::mediaIndex(state).libraryRevision, row.succeeded ? 2u : 1u);

        // A later load answers no job.
        const QJsonObject filed = remote.remoteAppJobs.value(u"job-7"_s);
        Access::applyPlaxIndexImport(state, importResult(5, {}, true));
        EXPECT_EQ(remote.remoteAppJobs.value(u"job-7"_s), filed);
    }
}

TEST(OperatorStateMediaIndex, TheLibraryRevisionSkipsZero)
{
    State state;
    Seams seams(state);
    Access::mediaIndex(state).libraryRevision = std::numeric_limits<quint64>::max();
    Access::applyPlaxIndexImport(state, importResult(3, {}, true));
    EXPECT_EQ(Access::mediaIndex(state).libraryRevision, 1u);
    EXPECT_EQ(state.mediaPreflightSummary(), u"Media files not checked"_s);
}

// A published generation of twelve songs built by the real indexer.
class HandOverFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        media = dir.filePath(u"media"_s);
        dataRoot = std::make_unique<test::SmokeDataRoot>(dir.path());
        root = dataRoot->indexRoot();
        for (int i = 1; i <= 12; ++i)
            test::writeKaraokePair(media, u"Artist %1 - Title %1"_s.arg(i));
        ASSERT_EQ(test::rebuildIndex(root, media), 0);
    }

    QTemporaryDir dir;
    std::unique_ptr<test::SmokeDataRoot> dataRoot;
    QString media;
    QString root;
};

TEST_F(HandOverFixture, ASavedGenerationIsImportedAndAPrunePastTheLeaseIsReported)
{
    State state;
    Seams seams(state);
    auto lease = std::make_unique<test::LeaseHolder>(root);
    ASSERT_TRUE(lease->held());

    // The start-up load of the published generation.
    QCoreApplication::processEvents();
    EXPECT_TRUE(state.mediaIndexing());
    EXPECT_EQ(state.status(), u"Loading saved library cache..."_s);
    ASSERT_TRUE(test::spinUntil([&] { return !state.mediaIndexing(); }));
    lease.reset();
    EXPECT_EQ(state.status(), u"Library ready: 12 songs · Previous cache cleanup failed; check cache folder permissions"_s);
    EXPECT_EQ(fenk_song_count(Access::core(state)), 12);
    EXPECT_EQ(state.songCount(), 12);
    EXPECT_EQ(state.mediaIndexProgressTotal(), 12u);
}

TEST_F(HandOverFixture, UnavailableDuringAnImportClearsIndexingAtOnce)
{
    State state;
    Seams seams(state);
    emit Access::plaxIndexController(state)->progress(50, 6, 12, u"Scanning"_s);
    QCoreApplication::processEvents();
    EXPECT_EQ(state.status(), u"Loading rebuilt library..."_s);
    emit Access::plaxIndexController(state)->unavailable(u"Plax fuzzy index stopped"_s);
    EXPECT_FALSE(state.mediaIndexing());
    EXPECT_EQ(state.status(), u"Plax fuzzy index stopped"_s);
    ASSERT_TRUE(test::spinUntil([&] { return state.status().startsWith(u"Library ready"_s); }));
    EXPECT_EQ(state.status(), u"Library ready: 12 songs"_s);
}

TEST(OperatorStateMediaIndex, UpdatedWithoutAGenerationOnlyShowsTheText)
{
    State state;
    Seams seams(state);
    emit Access::plaxIndexController(state)->updated(u"Plax fuzzy index ready"_s);
    EXPECT_EQ(state.status(), u"Plax fuzzy index ready"_s);
    EXPECT_FALSE(state.mediaIndexing());
}

TEST(OperatorStateMediaIndex, DestructionStopsARunningIndexer)
{
    QTemporaryDir dir;
    const QString started = dir.filePath(u"started"_s);
    qputenv("FENK_INDEXER_BIN", test::writeScript(dir.path(), u"fake-indexer"_s,
                                                  "touch '" + started.toUtf8() + "'\nexec sleep 30\n").toLocal8Bit());
    const test::TraceWatch trace;
    qint64 pid = 0;
    {
        State state;
        Seams seams(state);
        FenkPlaxIndexController* controller = Access::plaxIndexController(state);
        controller->start({dir.filePath(u"media"_s)}, dir.filePath(u"index"_s), 0);
        qunsetenv("FENK_INDEXER_BIN");
        ASSERT_TRUE(test::spinUntil([&] { return QFileInfo::exists(started); }));
        pid = controller->findChild<QProcess*>()->processId();
        ASSERT_GT(pid, 0);
    }
    const QList<QJsonObject> stops = trace.spans(u"index.process.stop"_s);
    ASSERT_EQ(stops.size(), 1);
    EXPECT_EQ(stops[0].value(u"outcome"_s).toString(), u"stopped"_s);
    EXPECT_FALSE(QFileInfo::exists(u"/proc/%1"_s.arg(pid)));
}

// ---- dropped media files

class DropFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        state = std::make_unique<State>();
        seams = std::make_unique<Seams>(*state);
        ASSERT_GT(fenk_add_singer(core(), "Ann"), 0);
        singerId = fenk_singer_id(core(), 0);
    }
    void TearDown() override
    {
        seams.reset();
        state.reset();
    }

    fenk_core* core() { return Access::core(*state); }

    QString song(const QString& name)
    {
        const QString path = dir.filePath(name);
        test::writeBytes(path, test::silentMp3());
        return path;
    }

    // Drops the values and waits for the drop's completion.
    void drop(const QVariantList& values)
    {
        state->addSongsToSinger(values, 0);
        ASSERT_TRUE(test::spinUntil([&] { return !Access::eventGuard(*state).bulkAddInProgress; }));
    }

    // The song ids of the singer's queue, in queue order.
    QList<int> queued()
    {
        QList<int> ids;
        for (int i = 0; i < fenk_queue_count(core()); ++i) {
            if (fenk_queue_singer_id(core(), i) == singerId)
                ids.append(fenk_queue_song_id(core(), i));
        }
        return ids;
    }

    QTemporaryDir dir;
    std::unique_ptr<State> state;
    std::unique_ptr<Seams> seams;
    int singerId = 0;
};

TEST_F(DropFixture, DropsWithoutASupportedSongAddNothing)
{
    const QString folder = dir.filePath(u"folder.mp3"_s);
    QDir().mkpath(folder);
    const QString link = dir.filePath(u"link.mp3"_s);
    ASSERT_TRUE(QFile::link(song(u"target.mp3"_s), link));
    const QString notes = dir.filePath(u"notes.txt"_s);
    test::writeBytes(notes, "shopping list\n");
    const QString readme = dir.filePath(u"readme.md"_s);
    test::writeBytes(readme, "# x\n");
    const struct {
        const char* name;
        QVariant value;
    } cases[] = {
        {"a folder", folder},
        {"a symbolic link", QUrl::fromLocalFile(link)},
        {"a .txt that is not a song", notes},
        {"an unsupported suffix", readme},
        {"a missing file", dir.filePath(u"gone.mp3"_s)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        seams->calls.clear();
        const int songs = fenk_song_count(core());
        drop({row.value});
        EXPECT_EQ(state->status(), u"No supported songs were added"_s);
        EXPECT_EQ(fenk_song_count(core()), songs);
        EXPECT_TRUE(queued().isEmpty());
        EXPECT_EQ(Access::mediaIndex(*state).libraryRevision, 1u);
    }
}

TEST_F(DropFixture, AnUnreadableFileIsRefusedForTheOperator)
{
    const QString locked = song(u"locked.mp3"_s);
    const QString open = song(u"open.mp3"_s);
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    QFile::setPermissions(open, QFileDevice::ReadOwner | QFileDevice::ReadOther | QFileDevice::ReadGroup);
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ExeOther | QFileDevice::ReadOther);
    // Root reads every file, so the check runs without privileges, as the operator's would.
    const auto acceptedAsNobody = [](const QString& path) {
        QProcess helper;
        helper.start(u"setpriv"_s, {u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s,
                                    QStringLiteral(FENK_CHILD_HELPER), u"dropped-file"_s, path, u"mp3"_s});
        helper.waitForFinished();
        return QString::fromUtf8(helper.readAllStandardOutput()).trimmed();
    };
    EXPECT_EQ(acceptedAsNobody(open), open);
    EXPECT_EQ(acceptedAsNobody(locked), QString());
}

TEST_F(DropFixture, AKnownFileIsQueuedWithoutBeingAddedAgain)
{
    const QString path = song(u"Queen - Bohemian Rhapsody.mp3"_s);
    const int known = fenk_add_song_with_provider(core(), path.toUtf8().constData(), "", "", "", nullptr);
    ASSERT_GT(known, 0);
    drop({QUrl::fromLocalFile(path)});
    EXPECT_EQ(fenk_song_count(core()), 1);
    EXPECT_EQ(queued(), QList<int>{known});
    EXPECT_EQ(Access::mediaIndex(*state).libraryRevision, 1u);
    EXPECT_EQ(state->libraryTotal(), 0) << "nothing added: the page is not reloaded";
    EXPECT_EQ(state->status(), u"Queued 1 song"_s);
}

TEST_F(DropFixture, ThreeFilesOneKnownAddTwoAndQueueAllInDropOrder)
{
    const QString first = song(u"A - One.mp3"_s);
    const QString second = song(u"B - Two.mp3"_s);
    const QString third = song(u"C - Three.flac"_s);
    const int known = fenk_add_song_with_provider(core(), second.toUtf8().constData(), "", "", "", nullptr);
    ASSERT_GT(known, 0);
    drop({QUrl::fromLocalFile(first), second, QUrl::fromLocalFile(third).toString()});
    EXPECT_EQ(fenk_song_count(core()), 3);
    const QList<int> ids = queued();
    ASSERT_EQ(ids.size(), 3);
    EXPECT_EQ(ids[0], fenk_song_id_for_path(core(), first.toUtf8().constData()));
    EXPECT_EQ(ids[1], known);
    EXPECT_EQ(ids[2], fenk_song_id_for_path(core(), third.toUtf8().constData()));
    EXPECT_EQ(Access::mediaIndex(*state).libraryRevision, 2u);
    EXPECT_EQ(state->libraryTotal(), 3) << "the page shows the added songs";
    EXPECT_EQ(state->status(), u"Queued 3 songs"_s);
    const int index = fenk_song_index_by_id(core(), ids[2]);
    EXPECT_EQ(QString::fromUtf8(fenk_song_format(core(), index)), u"flac"_s);
}

TEST_F(DropFixture, TheProviderTagDecidesTheProvider)
{
    if (!test::haveMutagen())
        GTEST_SKIP() << "system python3 with mutagen is absent";
    const QString rejected = song(u"[SC] A - Rejected.mp3"_s);
    test::tagProvider(rejected, u"sunfly"_s);
    const QString untagged = song(u"[SC] B - Untagged.mp3"_s);
    const QString tagged = song(u"C - Tagged.mp3"_s);
    test::tagProvider(tagged, u"cb"_s);
    drop({rejected, untagged, tagged});
    const auto providerOf = [&](const QString& path) {
        const int index = fenk_song_index_by_id(core(), fenk_song_id_for_path(core(), path.toUtf8().constData()));
        return index < 0 ? u"(missing)"_s : QString::fromUtf8(fenk_song_provider(core(), index));
    };
    EXPECT_EQ(providerOf(rejected), QString());
    EXPECT_EQ(providerOf(untagged), u"SC"_s);
    EXPECT_EQ(providerOf(tagged), u"CB"_s);
}

TEST_F(DropFixture, SingerEditsWaitForTheCheck)
{
    const QString path = song(u"A - One.mp3"_s);
    state->addSongsToSinger({path}, 0);
    EXPECT_EQ(state->status(), u"Checking imported media..."_s);
    EXPECT_FALSE(state->addSinger(u"Bob"_s));
    EXPECT_EQ(state->status(), u"Checking imported media..."_s);
    state->renameSinger(0, u"Anna"_s);
    EXPECT_EQ(QString::fromUtf8(fenk_singer_name(core(), 0)), u"Ann"_s);
    EXPECT_EQ(fenk_singer_count(core()), 1);
    ASSERT_TRUE(test::spinUntil([&] { return !Access::eventGuard(*state).bulkAddInProgress; }));
    EXPECT_EQ(queued().size(), 1);
}

TEST_F(DropFixture, ADuplicateDropWaitsAndALibraryReplacementDropsTheWait)
{
    const QString path = song(u"A - One.mp3"_s);
    const int known = fenk_add_song_with_provider(core(), path.toUtf8().constData(), "", "", "", nullptr);
    ASSERT_GT(fenk_enqueue_for_singer(core(), known, singerId), 0);
    Access::rotationSettings(*state).safetyMode = true;
    QSignalSpy asked(state.get(), &State::duplicateQueueConfirmationRequested);
    drop({path});
    EXPECT_EQ(asked.count(), 1);
    EXPECT_EQ(queued(), QList<int>{known});
    Access::applyPlaxIndexImport(*state, importResult(1, {}, true));
    state->confirmDuplicateQueueAction();
    EXPECT_EQ(queued(), QList<int>{known});
}

TEST_F(DropFixture, ARowOutsideTheSingersDoesNothing)
{
    const QString path = song(u"A - One.mp3"_s);
    const QString status = state->status();
    for (int row : {-1, 1}) {
        state->addSongsToSinger({path}, row);
        EXPECT_FALSE(Access::eventGuard(*state).bulkAddInProgress);
        EXPECT_EQ(state->status(), status);
    }
}

} // namespace
} // namespace fenk::qtquick
