#include "platform/qt-quick/plax_generations.h"
#include "platform/qt-quick/tests/media_index_test_support.h"
#include "platform/qt-quick/tests/work_queue_test_support.h"

#include "core/api/fenk_api.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::TraceWatch;

struct CoreRelease {
    void operator()(fenk_core* core) const { fenk_core_destroy(core); }
};
using Core = std::unique_ptr<fenk_core, CoreRelease>;

// One generation built by the real indexer over a three-song media tree.
class GenerationFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        media = dir.filePath(u"media"_s);
        root = dir.filePath(u"index"_s);
        test::writeMediaTree(media);
        ASSERT_EQ(test::rebuildIndex(root, media), 0);
        generation = QDir(root).filePath(test::currentPointerOf(root));
        manifest = QJsonDocument::fromJson(test::readBytes(generation + u"/manifest.json"_s)).object();
    }

    void writeManifest(const QJsonObject& object)
    {
        test::writeBytes(generation + u"/manifest.json"_s, QJsonDocument(object).toJson());
    }

    QTemporaryDir dir;
    QString media;
    QString root;
    QString generation;
    QJsonObject manifest;
};

TEST_F(GenerationFixture, TheMediaFolderDecidesWhetherTheGenerationIsImported)
{
    const QString link = dir.filePath(u"media-link"_s);
    ASSERT_TRUE(QFile::link(media, link));
    const QString other = dir.filePath(u"other"_s);
    QDir().mkpath(other);
    const struct {
        const char* name;
        QJsonValue mediaRoots;
        QString mediaRoot;
        int imported;
    } cases[] = {
        {"mediaRoots naming it through a symbolic link", QJsonArray{link}, other, 3},
        {"mediaRoots naming another folder, mediaRoot naming it", QJsonArray{other}, media, 0},
        {"an empty mediaRoots, mediaRoot naming it", QJsonArray{}, media, 3},
        {"mediaRoots not an array, mediaRoot naming it", u"x"_s, media, 3},
        {"an element that is not text never matches", QJsonArray{1}, media, 0},
        {"neither naming it", QJsonArray{}, other, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        QJsonObject edited = manifest;
        edited.insert(u"mediaRoots"_s, row.mediaRoots);
        edited.insert(u"mediaRoot"_s, row.mediaRoot);
        writeManifest(edited);
        const Core core(fenk_core_create());
        EXPECT_EQ(loadMatchingPlaxGeneration(core.get(), root, media), row.imported);
        EXPECT_EQ(fenk_song_count(core.get()), row.imported);
    }
}

TEST_F(GenerationFixture, TheImportIsTracedWithItsCount)
{
    const Core core(fenk_core_create());
    const TraceWatch trace;
    ASSERT_EQ(loadMatchingPlaxGeneration(core.get(), root, media), 3);
    const QList<QJsonObject> imports = trace.spans(u"index.tracks.import"_s);
    ASSERT_EQ(imports.size(), 1);
    EXPECT_EQ(imports[0].value(u"outcome"_s).toString(), u"ok"_s);
    EXPECT_EQ(imports[0].value(u"imported"_s).toInt(), 3);
}

TEST_F(GenerationFixture, IncompleteOrStaleGenerationsAndBadPointersAreRefusedSilently)
{
    const QString pointer = test::currentPointerOf(root);
    const struct {
        const char* name;
        std::function<void()> damage;
        int imported;
    } cases[] = {
        {"a pointer with a trailing blank and newline",
         [&] { test::writeBytes(QDir(root).filePath(u"current.txt"_s), pointer.toUtf8() + " \n"); }, 3},
        {"a pointer with a letter after the digits",
         [&] { test::writeBytes(QDir(root).filePath(u"current.txt"_s), pointer.toUtf8() + "a\n"); }, 0},
        {"a pointer of 4,097 bytes",
         [&] { test::writeBytes(QDir(root).filePath(u"current.txt"_s), pointer.toUtf8() + QByteArray(4097, ' ')); }, 0},
        {"no tracks.tsv", [&] { QFile::remove(generation + u"/tracks.tsv"_s); }, 0},
        {"no keys.fst", [&] { QFile::remove(generation + u"/keys.fst"_s); }, 0},
        {"another companion policy",
         [&] {
             QJsonObject edited = manifest;
             edited.insert(u"companionPolicy"_s, u"older"_s);
             writeManifest(edited);
         },
         0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const QByteArray tracks = test::readBytes(generation + u"/tracks.tsv"_s);
        const QByteArray keys = test::readBytes(generation + u"/keys.fst"_s);
        row.damage();
        const Core core(fenk_core_create());
        const TraceWatch trace;
        EXPECT_EQ(loadMatchingPlaxGeneration(core.get(), root, media), row.imported);
        EXPECT_EQ(trace.spans(u"index.tracks.import"_s).size(), row.imported > 0 ? 1 : 0);
        test::writeBytes(QDir(root).filePath(u"current.txt"_s), pointer.toUtf8() + "\n");
        test::writeBytes(generation + u"/tracks.tsv"_s, tracks);
        test::writeBytes(generation + u"/keys.fst"_s, keys);
        writeManifest(manifest);
    }
    EXPECT_EQ(loadMatchingPlaxGeneration(nullptr, root, media), 0);
    const Core core(fenk_core_create());
    EXPECT_EQ(loadMatchingPlaxGeneration(core.get(), u""_s, media), 0);
    EXPECT_EQ(loadMatchingPlaxGeneration(core.get(), root, u""_s), 0);
}

TEST_F(GenerationFixture, PruningGivesWayToTheIndexerLease)
{
    const TraceWatch trace;
    {
        const test::LeaseHolder lease(root);
        ASSERT_TRUE(lease.held());
        EXPECT_FALSE(prunePlaxIndexGenerations(root));
    }
    EXPECT_FALSE(prunePlaxIndexGenerations(u""_s));
    EXPECT_FALSE(prunePlaxIndexGenerations(QString(32769, u'a')));
    EXPECT_TRUE(prunePlaxIndexGenerations(root));

    const QList<QJsonObject> prunes = trace.spans(u"index.generations.prune"_s);
    ASSERT_EQ(prunes.size(), 4);
    const struct {
        const char* outcome;
        int status;
    } expected[] = {{"deferred", -1}, {"deferred", -1}, {"rejected", 0}, {"ok", 0}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(prunes[i].value(u"outcome"_s).toString(), QLatin1String(expected[i].outcome));
        EXPECT_EQ(prunes[i].value(u"status"_s).toInt(), expected[i].status);
    }
    EXPECT_FALSE(prunes[2].contains(u"status"_s));
}

QJsonArray counts(int size)
{
    QJsonArray array;
    for (int i = 0; i < size; ++i)
        array.append(i == 36 ? 1 : 0);
    return array;
}

QJsonObject report(const QJsonObject& changes)
{
    QJsonObject diagnostics{{u"rejected"_s, 1}, {u"target"_s, 37}, {u"reason"_s, 4}, {u"offset"_s, 120},
                            {u"length"_s, 8}, {u"expected"_s, 4}, {u"actual"_s, 9}, {u"record"_s, 2},
                            {u"byTarget"_s, counts(47)}};
    for (auto it = changes.begin(); it != changes.end(); ++it)
        diagnostics.insert(it.key(), it.value());
    return {{u"primitiveDiagnostics"_s, diagnostics}};
}

TEST(PrimitiveDiagnosticTraceDetails, OnlyAWellFormedRejectionIsReported)
{
    const struct {
        const char* name;
        QJsonObject changes;
        bool reported;
    } cases[] = {
        {"rejected 1, target 37, reason 4, 47 counts", {}, true},
        {"10 counts", {{u"target"_s, 10}, {u"byTarget"_s, counts(10)}}, true},
        {"30 counts", {{u"target"_s, 30}, {u"byTarget"_s, counts(30)}}, true},
        {"reason 10", {{u"reason"_s, 10}}, true},
        {"reason 11", {{u"reason"_s, 11}}, false},
        {"reason 0", {{u"reason"_s, 0}}, false},
        {"target 48", {{u"target"_s, 48}, {u"byTarget"_s, counts(47)}}, false},
        {"20 counts", {{u"target"_s, 20}, {u"byTarget"_s, counts(20)}}, false},
        {"fewer counts than the target", {{u"byTarget"_s, counts(30)}}, false},
        {"48 counts", {{u"byTarget"_s, counts(48)}}, false},
        {"offset 1.5", {{u"offset"_s, 1.5}}, false},
        {"a negative length", {{u"length"_s, -1}}, false},
        {"a record that is text", {{u"record"_s, u"2"_s}}, false},
        {"nothing rejected", {{u"rejected"_s, 0}}, false},
        {"a count that is fractional", {{u"byTarget"_s, [] { QJsonArray a = counts(47); a[3] = 0.5; return a; }()}}, false},
        {"byTarget missing", {{u"byTarget"_s, QJsonValue()}}, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const QJsonObject input = report(row.changes);
        const QJsonObject details = primitiveDiagnosticTraceDetails(input);
        if (!row.reported) {
            EXPECT_TRUE(details.isEmpty());
            continue;
        }
        EXPECT_EQ(details.size(), 9);
        EXPECT_EQ(details, input.value(u"primitiveDiagnostics"_s).toObject());
    }
    EXPECT_TRUE(primitiveDiagnosticTraceDetails({}).isEmpty());
    EXPECT_TRUE(primitiveDiagnosticTraceDetails({{u"primitiveDiagnostics"_s, 3}}).isEmpty());
}

} // namespace
} // namespace fenk::qtquick
