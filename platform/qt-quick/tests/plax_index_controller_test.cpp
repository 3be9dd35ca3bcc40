#include "platform/qt-quick/plax_index_controller.h"
#include "platform/qt-quick/tests/media_index_test_support.h"
#include "platform/qt-quick/tests/work_queue_test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using test::TraceWatch;

// Names the program of FENK_INDEXER_BIN for one test.
class IndexerVariable {
public:
    explicit IndexerVariable(const QString& program) { qputenv("FENK_INDEXER_BIN", program.toLocal8Bit()); }
    ~IndexerVariable() { qunsetenv("FENK_INDEXER_BIN"); }
};

// Everything the controller signalled, in order.
struct Heard {
    explicit Heard(FenkPlaxIndexController& controller)
    {
        QObject::connect(&controller, &FenkPlaxIndexController::progress, &controller,
                         [this](int percent, quint64, quint64, const QString&) { percents.append(percent); });
        QObject::connect(&controller, &FenkPlaxIndexController::updated, &controller,
                         [this](const QString& status) { updated.append(status); });
        QObject::connect(&controller, &FenkPlaxIndexController::unavailable, &controller,
                         [this](const QString& status) { unavailable.append(status); });
    }
    QList<int> percents;
    QStringList updated;
    QStringList unavailable;
};

bool waitUntilStopped(FenkPlaxIndexController& controller, std::chrono::milliseconds limit = 20s)
{
    return test::spinUntil([&] { return !controller.running(); }, limit) && (test::spinFor(50ms), true);
}

class ControllerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.filePath(u"index"_s);
    }

    // A published generation 12 under the index root, as the indexer leaves it.
    void publishGeneration12(const QByteArray& manifest)
    {
        test::writeBytes(QDir(root).filePath(u"current.txt"_s), "generations/12\n");
        test::writeBytes(QDir(root).filePath(u"generations/12/keys.fst"_s), "keys");
        test::writeBytes(QDir(root).filePath(u"generations/12/manifest.json"_s), manifest);
    }

    QString script(const QByteArray& body) { return test::writeScript(dir.path(), u"fake-indexer"_s, body); }

    QTemporaryDir dir;
    QString root;
};

const QByteArray kCurrentManifest =
    R"({"tracks":3,"keys":9,"companionPolicy":"unicode17-nfd-simple-unique-v1",)"
    R"("zipMemberLimits":{"audioBytes":268435456,"graphicsBytes":67108864}})";

TEST_F(ControllerFixture, StartWithoutMediaRootsOrIndexRootDoesNothing)
{
    const IndexerVariable program(script("exec sleep 30\n"));
    FenkPlaxIndexController controller(nullptr, {});
    controller.start({u"/srv/media"_s}, root, 0);
    ASSERT_TRUE(test::spinUntil([&] { return controller.running(); }));
    const qint64 pid = controller.findChild<QProcess*>()->processId();
    Heard heard(controller);
    const QString status = controller.status();

    const struct {
        const char* name;
        QStringList mediaRoots;
        QString indexRoot;
    } cases[] = {
        {"no media roots", {}, root},
        {"blank media roots only", {u""_s, u"  "_s, u"\t"_s}, root},
        {"an index root that cleans to empty", {u"/srv/media"_s}, u""_s},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        controller.start(row.mediaRoots, row.indexRoot, 0);
        test::spinFor(20ms);
        EXPECT_TRUE(controller.running());
        EXPECT_EQ(controller.findChild<QProcess*>()->processId(), pid);
        EXPECT_EQ(controller.status(), status);
        EXPECT_EQ(controller.indexRoot(), QDir::cleanPath(root));
    }
    EXPECT_TRUE(heard.percents.isEmpty());
    EXPECT_TRUE(heard.updated.isEmpty());
    EXPECT_TRUE(heard.unavailable.isEmpty());
}

TEST_F(ControllerFixture, TheRealIndexerReportsProgressAndIsAdopted)
{
    const QString media = dir.filePath(u"media"_s);
    test::writeMediaTree(media);
    // No variable: the indexer of this build tree is the one that runs.
    FenkPlaxIndexController controller;
    Heard heard(controller);
    const TraceWatch trace;
    controller.start({media}, root, 0);
    EXPECT_EQ(controller.status(), u"Plax fuzzy index starting..."_s);
    ASSERT_TRUE(waitUntilStopped(controller));

    EXPECT_FALSE(heard.percents.isEmpty());
    ASSERT_EQ(heard.updated.size(), 1);
    EXPECT_EQ(heard.updated[0], u"Plax fuzzy index updated! 3 tracks, %1 keys"_s.arg(
                                    QJsonDocument::fromJson(test::readBytes(controller.currentGenerationPath() + u"/manifest.json"_s))
                                        .object()
                                        .value(u"keys"_s)
                                        .toInteger()));
    EXPECT_TRUE(heard.unavailable.isEmpty());
    EXPECT_EQ(controller.status(), heard.updated[0]);
    EXPECT_TRUE(controller.ready());
    EXPECT_EQ(controller.currentGeneration(), test::currentPointerOf(root));
    const QList<QJsonObject> requests = trace.events(u"index.process.start.request"_s);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].value(u"rootCount"_s).toInt(), 1);
    EXPECT_EQ(requests[0].value(u"program"_s).toString(), FenkPlaxIndexController::builtIndexerProgram());
    EXPECT_EQ(trace.events(u"index.process.started"_s).size(), 1);
    EXPECT_EQ(trace.events(u"index.process.finished"_s).value(0).value(u"exitCode"_s).toInt(), 0);
}

TEST_F(ControllerFixture, ProgressIsSignalledForEveryValidLineAndTracedWhenItRises)
{
    QByteArray body;
    for (int percent : {10, 30, 20, 30, 99, 100})
        body += "printf 'PROGRESS\\t{\"percent\":" + QByteArray::number(percent) +
                ",\"processed\":" + QByteArray::number(percent * 2) + ",\"total\":200,\"status\":\"Scanning\"}\\n'\n";
    body += "printf 'PROGRESS\\t{\"percent\":50,\"processed\":1,\"total\":2,\"status\":\"\"}\\n'\n";
    body += "printf 'PROGRESS\\tnot json\\n'\n";
    const IndexerVariable program(script(body));
    FenkPlaxIndexController controller(nullptr, {});
    Heard heard(controller);
    const TraceWatch trace;
    controller.start({u"/srv/media"_s}, root, 0);
    ASSERT_TRUE(waitUntilStopped(controller));
    EXPECT_EQ(heard.percents, (QList<int>{10, 30, 20, 30, 99}));
    QList<int> traced;
    for (const QJsonObject& details : trace.events(u"index.progress"_s)) {
        traced.append(details.value(u"percent"_s).toInt());
        EXPECT_EQ(details.value(u"processed"_s).toInt(), details.value(u"percent"_s).toInt() * 2);
        EXPECT_EQ(details.value(u"total"_s).toInt(), 200);
    }
    EXPECT_EQ(traced, (QList<int>{10, 30, 99}));
}

TEST_F(ControllerFixture, ProtocolLinesAreActedOnByTheirFirstMatch)
{
    const struct {
        const char* name;
        QByteArray line;
        QStringList updated;
        QStringList unavailable;
    } cases[] = {
        {"UPDATED alone adopts", "UPDATED", {u"Plax fuzzy index updated! 3 tracks, 9 keys"_s}, {}},
        {"UPDATED with counts adopts", "UPDATED\\ttracks=3\\tkeys=9", {u"Plax fuzzy index updated! 3 tracks, 9 keys"_s}, {}},
        {"UPDATED with letters adopts", "UPDATEDxyz", {u"Plax fuzzy index updated! 3 tracks, 9 keys"_s}, {}},
        {"FAILED with blanks and a carriage return", " FAILED\\r",
         {}, {u"Plax fuzzy index sweep failed"_s, u"Plax fuzzy index stopped"_s}},
        {"FAILED with more text is ignored", "FAILED later", {}, {u"Plax fuzzy index stopped"_s}},
        {"an unknown line is ignored", "HELLO", {}, {u"Plax fuzzy index stopped"_s}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        publishGeneration12(kCurrentManifest);
        const IndexerVariable program(script("printf '" + row.line + "\\n'\n"));
        FenkPlaxIndexController controller(nullptr, {});
        EXPECT_TRUE(controller.currentGenerationPath().isEmpty());
        Heard heard(controller);
        controller.start({u"/srv/media"_s}, root, 0);
        ASSERT_TRUE(waitUntilStopped(controller));
        EXPECT_EQ(heard.updated, row.updated);
        EXPECT_EQ(heard.unavailable, row.unavailable);
        EXPECT_EQ(controller.ready(), !row.updated.isEmpty());
        EXPECT_EQ(controller.currentGenerationPath(),
                  row.updated.isEmpty() ? QString() : QDir(root).filePath(u"generations/12"_s));
    }
}

TEST_F(ControllerFixture, AManifestWithoutTracksGivesThePlainUpdatedText)
{
    publishGeneration12(R"({"tracks":0,"keys":5})");
    const IndexerVariable program(script("printf 'UPDATED\\n'\n"));
    FenkPlaxIndexController controller(nullptr, {});
    Heard heard(controller);
    controller.start({u"/srv/media"_s}, root, 0);
    ASSERT_TRUE(waitUntilStopped(controller));
    EXPECT_EQ(heard.updated, QStringList{u"Plax fuzzy index updated!"_s});
}

TEST_F(ControllerFixture, AnUnterminatedOversizedLineKillsTheChild)
{
    const IndexerVariable program(script("head -c 71680 /dev/zero | tr '\\0' x\nexec sleep 30\n"));
    FenkPlaxIndexController controller(nullptr, {});
    Heard heard(controller);
    const TraceWatch trace;
    QStringList statusAtFirstSignal;
    QObject::connect(&controller, &FenkPlaxIndexController::unavailable, &controller,
                     [&] { statusAtFirstSignal.append(controller.status()); });
    QElapsedTimer stopwatch;
    stopwatch.start();
    controller.start({u"/srv/media"_s}, root, 0);
    ASSERT_TRUE(waitUntilStopped(controller));
    EXPECT_LT(stopwatch.elapsed(), 10000);
    ASSERT_FALSE(heard.unavailable.isEmpty());
    EXPECT_EQ(heard.unavailable.first(), u"Plax fuzzy index unavailable: oversized helper response"_s);
    EXPECT_EQ(heard.unavailable.last(), u"Plax fuzzy index stopped"_s);
    EXPECT_FALSE(controller.ready());
    const QList<QJsonObject> oversized = trace.events(u"index.protocol.oversized"_s);
    ASSERT_EQ(oversized.size(), 1);
    EXPECT_GT(oversized[0].value(u"bytes"_s).toInt(), 65536);
}

TEST_F(ControllerFixture, ACleanExitWithoutAPublicationStops)
{
    const IndexerVariable program(script("exit 0\n"));
    FenkPlaxIndexController controller(nullptr, {});
    Heard heard(controller);
    controller.start({u"/srv/media"_s}, root, 0);
    ASSERT_TRUE(waitUntilStopped(controller));
    EXPECT_EQ(heard.unavailable, QStringList{u"Plax fuzzy index stopped"_s});
    EXPECT_EQ(controller.status(), u"Plax fuzzy index stopped"_s);
    EXPECT_FALSE(controller.ready());
}

TEST_F(ControllerFixture, AChildThatIgnoresTerminationIsKilled)
{
    const QString started = dir.filePath(u"started"_s);
    const IndexerVariable program(script("trap '' TERM\ntouch '" + started.toUtf8() + "'\nwhile :; do sleep 0.1; done\n"));
    FenkPlaxIndexController controller(nullptr, {});
    Heard heard(controller);
    controller.start({u"/srv/media"_s}, root, 0);
    ASSERT_TRUE(test::spinUntil([&] { return QFileInfo::exists(started); }));
    const TraceWatch trace;
    QElapsedTimer stopwatch;
    stopwatch.start();
    controller.stop();
    const qint64 elapsed = stopwatch.elapsed();
    EXPECT_FALSE(controller.running());
    EXPECT_GE(elapsed, 2900);
    EXPECT_LT(elapsed, 6000);
    EXPECT_EQ(trace.events(u"index.process.stop.escalated"_s).size(), 1);
    const QList<QJsonObject> stops = trace.spans(u"index.process.stop"_s);
    ASSERT_EQ(stops.size(), 1);
    EXPECT_EQ(stops[0].value(u"outcome"_s).toString(), u"stopped"_s);
    test::spinFor(100ms);
    EXPECT_TRUE(heard.unavailable.isEmpty());
}

TEST_F(ControllerFixture, StartWhileAChildRunsReplacesItWithoutItsExitBeingHeard)
{
    publishGeneration12(kCurrentManifest);
    const IndexerVariable first(script("exec sleep 30\n"));
    FenkPlaxIndexController controller(nullptr, {});
    Heard heard(controller);
    controller.start({u"/srv/media"_s}, root, 0);
    ASSERT_TRUE(test::spinUntil([&] { return controller.running(); }));
    const IndexerVariable second(test::writeScript(dir.path(), u"second"_s, "printf 'UPDATED\\n'\n"));
    controller.start({u"/srv/media"_s}, root, 0);
    ASSERT_TRUE(waitUntilStopped(controller));
    EXPECT_TRUE(heard.unavailable.isEmpty());
    EXPECT_EQ(heard.updated.size(), 1);
}

TEST_F(ControllerFixture, NoProgramFoundIgnoresAProgramPlantedAboveTheApplication)
{
    // The application's parent folder: where a search of the ancestors would look first.
    const QString ancestor = QDir(QCoreApplication::applicationDirPath() + u"/.."_s).absolutePath();
    const QString plantedFolder = ancestor + u"/tools/fenk-indexer/target/release"_s;
    ASSERT_FALSE(QFileInfo::exists(ancestor + u"/tools/fenk-indexer/target"_s));
    const QString ran = dir.filePath(u"planted-ran"_s);
    test::writeScript(plantedFolder, u"fenk-indexer"_s, "touch '" + ran.toUtf8() + "'\n");
    const IndexerVariable program(dir.filePath(u"not-executable"_s));
    test::writeBytes(dir.filePath(u"not-executable"_s), "#!/bin/sh\n");

    FenkPlaxIndexController controller(nullptr, {});
    Heard heard(controller);
    controller.start({u"/srv/media"_s}, root, 0);
    test::spinFor(100ms);
    QDir(ancestor + u"/tools/fenk-indexer/target"_s).removeRecursively();
    EXPECT_EQ(heard.unavailable, QStringList{u"Plax fuzzy index unavailable: fenk-indexer not found"_s});
    EXPECT_EQ(controller.status(), u"Plax fuzzy index unavailable: fenk-indexer not found"_s);
    EXPECT_FALSE(controller.running());
    EXPECT_FALSE(QFileInfo::exists(ran));
}

TEST_F(ControllerFixture, TheChildInheritsNoSecret)
{
    const QString seen = dir.filePath(u"environment"_s);
    const IndexerVariable program(script("env > '" + seen.toUtf8() + "'\n"));
    const char* secrets[] = {"FENK_UPDATE_ACCESS_TOKEN", "FENK_UPDATE_ACCESS_TOKEN_FILE", "FENK_PERFORMANCE_SYNC_TOKEN",
                             "FENK_PERFORMANCE_SYNC_TOKEN_FILE"};
    for (const char* name : secrets)
        qputenv(name, "secret-value");
    qputenv("FENK_MEDIA_INDEX_TEST_MARKER", "kept");
    FenkPlaxIndexController controller(nullptr, {});
    controller.start({u"/srv/media"_s}, root, 0);
    const bool stopped = waitUntilStopped(controller);
    for (const char* name : secrets)
        qunsetenv(name);
    qunsetenv("FENK_MEDIA_INDEX_TEST_MARKER");
    ASSERT_TRUE(stopped);
    const QByteArray environment = test::readBytes(seen);
    EXPECT_TRUE(environment.contains("FENK_MEDIA_INDEX_TEST_MARKER=kept"));
    EXPECT_FALSE(environment.contains("secret-value"));
    for (const char* name : secrets)
        EXPECT_FALSE(environment.contains(QByteArray(name) + "=")) << name;
}

TEST_F(ControllerFixture, LoadCurrentChecksTheMediaPolicies)
{
    const struct {
        const char* name;
        QByteArray manifest;
        bool adopted;
        QStringList updated;
        QStringList unavailable;
    } cases[] = {
        {"current policies", kCurrentManifest, true, {u"Plax fuzzy index updated! 3 tracks, 9 keys"_s}, {}},
        {"no zipMemberLimits", R"({"tracks":3,"keys":9,"companionPolicy":"unicode17-nfd-simple-unique-v1"})", false,
         {}, {u"Library cache needs a rebuild for current media policies"_s}},
        {"another companion policy",
         R"({"companionPolicy":"other","zipMemberLimits":{"audioBytes":268435456,"graphicsBytes":67108864}})", false,
         {}, {u"Library cache needs a rebuild for current media policies"_s}},
        {"other archive limits",
         R"({"companionPolicy":"unicode17-nfd-simple-unique-v1","zipMemberLimits":{"audioBytes":1,"graphicsBytes":67108864}})",
         false, {}, {u"Library cache needs a rebuild for current media policies"_s}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        publishGeneration12(row.manifest);
        FenkPlaxIndexController controller(nullptr, {});
        Heard heard(controller);
        EXPECT_EQ(controller.loadCurrent(root), row.adopted);
        EXPECT_EQ(controller.ready(), row.adopted);
        EXPECT_EQ(heard.updated, row.updated);
        EXPECT_EQ(heard.unavailable, row.unavailable);
    }
}

TEST_F(ControllerFixture, LoadCurrentWithoutAUsablePointerChangesNoStatus)
{
    const struct {
        const char* name;
        QByteArray pointer;
    } cases[] = {
        {"a letter after the digits", "generations/12x\n"},
        {"a parent step", "generations/../12\n"},
        {"longer than 4,096 bytes", "generations/12" + QByteArray(4100, ' ')},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        publishGeneration12(kCurrentManifest);
        test::writeBytes(QDir(root).filePath(u"current.txt"_s), row.pointer);
        FenkPlaxIndexController controller(nullptr, {});
        Heard heard(controller);
        EXPECT_FALSE(controller.loadCurrent(root));
        EXPECT_EQ(controller.status(), u"Plax fuzzy index not running"_s);
        EXPECT_TRUE(heard.unavailable.isEmpty());
        EXPECT_TRUE(controller.currentGenerationPath().isEmpty());
    }
}

} // namespace
} // namespace fenk::qtquick
