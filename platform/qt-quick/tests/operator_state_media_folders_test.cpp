#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/library_controller.h"
#include "platform/qt-quick/tests/media_index_test_support.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/work_queue_test_support.h"

#include "core/api/fenk_api.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileSystemWatcher>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Media folder sources, the indexer start and the media-location check of
// the operator state, over real folders and the real indexer program.
namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

const QString kChanged = u"Folders changed. Choose Rebuild Library to update the saved cache."_s;
const QString kChooseExisting = u"Choose existing media folders before rebuilding the Plax index"_s;
const QString kUnavailable = u"Media folder unavailable - open Settings > Media"_s;
const QString kChooseFolder = u"Choose a media folder in Settings > Media"_s;

// Stands in for the seams the state does not build itself, and records
// every new value of the library's rebuild progress as its bindings see it.
class Seams {
public:
    explicit Seams(State& state) : m_state(state)
    {
        auto* library = qobject_cast<FenkLibraryController*>(state.libraryController());
        m_lastPercent = library->indexProgressPercent();
        QObject::connect(library, &FenkLibraryController::changed, library, [this, library] {
            if (library->indexProgressPercent() != m_lastPercent) {
                m_lastPercent = library->indexProgressPercent();
                percents.push_back(m_lastPercent);
            }
        });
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

    std::vector<int> percents;

private:
    struct Seam : FenkFeatureSeam {
        explicit Seam(Seams& owner) : owner(owner) {}
        QVariant invoke(std::string_view operation, const QVariantList&) override
        {
            if (operation == "deferDuplicateQueueIfNeeded")
                return false;
            return {};
        }
        Seams& owner;
    };

    State& m_state;
    int m_lastPercent = 0;
    std::array<std::unique_ptr<Seam>, kFenkOperatorFeatureCount> m_seams;
};

class MediaFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dataRoot = std::make_unique<test::SmokeDataRoot>(dir.filePath(u"data"_s));
        state = std::make_unique<State>();
        seams = std::make_unique<Seams>(*state);
        // The start-up check and the start-up load of the empty index root.
        ASSERT_TRUE(test::spinUntil([&] { return !folders().locationCheckInFlight; }));
    }
    void TearDown() override
    {
        seams.reset();
        state.reset();
        qunsetenv("FENK_INDEXER_BIN");
    }

    QString folder(const QString& name) const
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(path);
        return path;
    }
    FenkMediaFolderState& folders() { return Access::mediaFolders(*state); }
    void settle()
    {
        ASSERT_TRUE(test::spinUntil([&] { return !folders().locationCheckInFlight; }));
    }

    QTemporaryDir dir;
    std::unique_ptr<test::SmokeDataRoot> dataRoot;
    std::unique_ptr<State> state;
    std::unique_ptr<Seams> seams;
};

TEST_F(MediaFolders, SourceEditsKeepSourcesActiveFoldersAndPrimary)
{
    const QString a = folder(u"Karaoke"_s);
    const QString b = folder(u"B"_s);
    const QString c = folder(u"C"_s);
    const struct {
        const char* name;
        std::function<void(State&)> setUp;
        std::function<void(State&)> act;
        QStringList sources;
        QStringList active;
        QString primary;
        QString status;
    } cases[] = {
        {"a file URL with a trailing slash is stored as a plain path, active and primary",
         [](State&) {}, [&](State& s) { s.addMediaFolderSource(QUrl::fromLocalFile(a).toString() + u"/"_s); },
         {a}, {a}, a, kChanged},
        {"an empty path is refused", [](State&) {}, [](State& s) { s.addMediaFolderSource(u"  "_s); },
         {}, {}, {}, u"Choose an existing media folder"_s},
        {"adding a known inactive source activates it again",
         [&](State& s) { s.addMediaFolderSource(a); s.addMediaFolderSource(b); s.setMediaFolderSourceActive(1, false); },
         [&](State& s) { s.addMediaFolderSource(b); }, {a, b}, {a, b}, a, kChanged},
        {"replacing a source with its own path does nothing",
         [&](State& s) { s.addMediaFolderSource(a); s.updateMediaFolderSource(0, a); },
         [&](State& s) { s.updateMediaFolderSource(0, a); }, {a}, {a}, a, u"marker"_s},
        {"replacing with another source's path is refused",
         [&](State& s) { s.addMediaFolderSource(a); s.addMediaFolderSource(b); },
         [&](State& s) { s.updateMediaFolderSource(0, b); }, {a, b}, {a, b}, a, u"Media source already exists"_s},
        {"replacing an active primary moves it to the end of the activation order",
         [&](State& s) { s.addMediaFolderSource(a); s.addMediaFolderSource(b); },
         [&](State& s) { s.updateMediaFolderSource(0, c); }, {c, b}, {b, c}, c, kChanged},
        {"replacing the inactive primary while none is active empties the primary",
         [&](State& s) { s.addMediaFolderSource(a); s.setMediaFolderSourceActive(0, false); },
         [&](State& s) { s.updateMediaFolderSource(0, b); }, {b}, {}, {}, kChanged},
        {"deactivating the last active source makes the first source primary",
         [&](State& s) { s.addMediaFolderSource(a); s.addMediaFolderSource(b); s.setMediaFolderSourceActive(0, false); },
         [&](State& s) { s.setMediaFolderSourceActive(1, false); }, {a, b}, {}, a, kChanged},
        {"removing the primary chooses the first active folder and sets no text",
         [&](State& s) { s.addMediaFolderSource(a); s.addMediaFolderSource(b); },
         [&](State& s) { s.removeMediaFolderSource(0); }, {b}, {b}, b, u"marker"_s},
        {"removing the last source empties the primary",
         [&](State& s) { s.addMediaFolderSource(a); },
         [&](State& s) { s.removeMediaFolderSource(0); }, {}, {}, {}, u"marker"_s},
        {"index -1 and the count change nothing",
         [&](State& s) { s.addMediaFolderSource(a); },
         [&](State& s) {
             for (int index : {-1, 1}) {
                 s.updateMediaFolderSource(index, b);
                 s.removeMediaFolderSource(index);
                 s.setMediaFolderSourceActive(index, false);
             }
         },
         {a}, {a}, a, u"marker"_s},
        {"edits other than adding are refused while indexing",
         [&](State& s) { s.addMediaFolderSource(a); Access::mediaFolders(s).mediaIndexing = true; },
         [&](State& s) {
             s.updateMediaFolderSource(0, b);
             s.removeMediaFolderSource(0);
             s.setMediaFolderSourceActive(0, false);
         },
         {a}, {a}, a, u"marker"_s},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        State s;
        // Each row starts without the sources an earlier row saved.
        Access::mediaFolders(s).configuredFolders.clear();
        Access::mediaFolders(s).activeFolders.clear();
        Access::mediaFolders(s).mediaFolder.clear();
        row.setUp(s);
        Access::status(s).status = u"marker"_s;
        row.act(s);
        EXPECT_EQ(Access::mediaFolders(s).configuredFolders, row.sources);
        EXPECT_EQ(Access::mediaFolders(s).activeFolders, row.active);
        EXPECT_EQ(s.mediaFolder(), row.primary);
        EXPECT_EQ(s.status(), row.status);
        Access::mediaFolders(s).mediaIndexing = false;
    }
}

TEST_F(MediaFolders, TheLocationCheckFollowsThePrimaryFolder)
{
    state->addMediaFolderSource(dir.filePath(u"missing"_s));
    settle();
    EXPECT_FALSE(state->mediaFolderAvailable());
    EXPECT_EQ(state->mediaFolderAttentionText(), kUnavailable);

    state->removeMediaFolderSource(0);
    settle();
    EXPECT_EQ(state->mediaFolderAttentionText(), kChooseFolder);

    const QString media = folder(u"media"_s);
    state->addMediaFolderSource(media);
    settle();
    EXPECT_TRUE(state->mediaFolderAvailable());
    EXPECT_EQ(state->mediaFolderAttentionText(), QString());
    EXPECT_EQ(state->findChild<QFileSystemWatcher*>(QString(), Qt::FindDirectChildrenOnly) != nullptr, true);

    // Deleted and made again while running: the watcher or the next timer
    // tick notices both.
    ASSERT_TRUE(QDir(media).removeRecursively());
    ASSERT_TRUE(test::spinUntil([&] { return !state->mediaFolderAvailable(); }, 7s));
    EXPECT_EQ(state->mediaFolderAttentionText(), kUnavailable);
    QDir().mkpath(media);
    ASSERT_TRUE(test::spinUntil([&] { return state->mediaFolderAvailable(); }, 7s));
    EXPECT_EQ(state->mediaFolderAttentionText(), QString());
}

TEST_F(MediaFolders, AResultForAFolderChangedMeanwhileIsDroppedAndTheNewOneChecked)
{
    const QString media = folder(u"media"_s);
    folders().mediaFolder = media;
    Access::invokeRefreshMediaLocationState(*state);
    ASSERT_TRUE(folders().locationCheckInFlight);
    // A second request while one is in flight submits nothing.
    Access::invokeRefreshMediaLocationState(*state);
    folders().mediaFolder = dir.filePath(u"gone"_s);
    settle();
    EXPECT_FALSE(state->mediaFolderAvailable());
    EXPECT_EQ(state->mediaFolderAttentionText(), kUnavailable);
}

TEST_F(MediaFolders, RefusedRebuildsChangeNothingButTheStatus)
{
    const QString a = folder(u"a"_s);
    const QString b = folder(u"b"_s);
    const struct {
        const char* name;
        std::function<void(State&)> setUp;
        QString status;
    } cases[] = {
        {"no active source", [](State&) {}, kChooseExisting},
        {"one active folder deleted",
         [&](State& s) {
             s.addMediaFolderSource(a);
             s.addMediaFolderSource(dir.filePath(u"deleted"_s));
         },
         kChooseExisting},
        {"a rebuild already running",
         [&](State& s) {
             s.addMediaFolderSource(a);
             Access::mediaFolders(s).mediaIndexing = true;
         },
         u"Media indexing is already running"_s},
        {"shutting down", [&](State& s) { s.addMediaFolderSource(b); s.prepareForShutdown(); },
         u"Plax media indexer is unavailable"_s},
        {"an event being restored",
         [&](State& s) {
             s.addMediaFolderSource(b);
             Access::eventGuard(s).restoreInProgress = true;
         },
         u"Plax media indexer is unavailable"_s},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        State s;
        Seams rowSeams(s);
        Access::mediaFolders(s).configuredFolders.clear();
        Access::mediaFolders(s).activeFolders.clear();
        row.setUp(s);
        const bool indexing = s.mediaIndexing();
        s.rebuildActiveMediaFolders(true);
        EXPECT_EQ(s.status(), row.status);
        EXPECT_TRUE(rowSeams.percents.empty());
        EXPECT_EQ(s.mediaIndexing(), indexing);
        Access::mediaFolders(s).mediaIndexing = false;
        Access::eventGuard(s).restoreInProgress = false;
    }
}

TEST_F(MediaFolders, TheIndexerGetsEachFolderOnceAndTheIndexRootUnderTheDataRoot)
{
    const QString a = folder(u"a"_s);
    const QString arguments = dir.filePath(u"arguments"_s);
    qputenv("FENK_INDEXER_BIN",
            test::writeScript(dir.path(), u"fake-indexer"_s,
                              "for a in \"$@\"; do echo \"$a\"; done > '" + arguments.toUtf8() + "'\n")
                .toLocal8Bit());
    state->addMediaFolderSource(a);
    folders().activeFolders.append(a + u"/"_s);
    state->rebuildActiveMediaFolders(true);
    ASSERT_TRUE(test::spinUntil([&] { return !state->mediaIndexing(); }, 10s));
    const QStringList seen = QString::fromUtf8(test::readBytes(arguments)).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(seen, (QStringList{u"rebuild"_s, u"--out"_s, dataRoot->indexRoot(), u"--media-root"_s, a}));
    // The fake publishes nothing.
    EXPECT_EQ(state->status(), u"Plax fuzzy index stopped"_s);
}

TEST_F(MediaFolders, ARebuildOverARealTreeLoadsItsSongs)
{
    const QString media = folder(u"media"_s);
    test::writeMediaTree(media);
    qputenv("FENK_INDEXER_BIN", FENK_INDEXER_PROGRAM);
    auto* library = qobject_cast<FenkLibraryController*>(state->libraryController());
    EXPECT_EQ(library->indexProgressPercent(), -1);
    state->scanMediaFolder(media);
    EXPECT_TRUE(state->mediaIndexing());
    EXPECT_EQ(state->status(), u"Scanning media folders..."_s);
    // Refused while the first one runs.
    state->rebuildActiveMediaFolders(false);
    EXPECT_EQ(state->status(), u"Media indexing is already running"_s);
    ASSERT_TRUE(test::spinUntil([&] { return !state->mediaIndexing(); }, 60s));
    EXPECT_EQ(state->status(), u"Library ready: 3 songs"_s);
    EXPECT_EQ(fenk_song_count(Access::core(*state)), 3);
    ASSERT_GE(seams->percents.size(), 3u);
    EXPECT_EQ(seams->percents.front(), 0);
    EXPECT_EQ(seams->percents.back(), 100);
    EXPECT_EQ(seams->percents[seams->percents.size() - 2], 98);
    for (std::size_t i = 1; i + 2 < seams->percents.size(); ++i) {
        EXPECT_GE(seams->percents[i], 0);
        EXPECT_LE(seams->percents[i], 100);
    }
    EXPECT_EQ(library->indexProgressPercent(), 100);
    EXPECT_FALSE(library->indexing());
    EXPECT_EQ(library->songCount(), 3);
    EXPECT_EQ(state->mediaFolder(), media);
}

} // namespace
} // namespace fenk::qtquick
