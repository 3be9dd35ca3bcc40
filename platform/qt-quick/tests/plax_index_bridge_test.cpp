#include "platform/qt-quick/plax_index_bridge.h"
#include "platform/qt-quick/tests/media_index_test_support.h"

#include "fenk_plax_index.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::TraceWatch;

// A media tree and an index root with one published generation of it.
class BridgeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        media = dir.filePath(u"media"_s);
        root = dir.filePath(u"index"_s);
        test::writeMediaTree(media);
        ASSERT_EQ(test::rebuildIndex(root, media), 0);
    }

    QStringList titles(const QList<FenkPlaxIndexRow>& rows)
    {
        QStringList found;
        for (const FenkPlaxIndexRow& row : rows)
            found.append(row.title);
        found.sort();
        return found;
    }

    QTemporaryDir dir;
    QString media;
    QString root;
};

TEST_F(BridgeFixture, LoadOfABlankRootClosesTheOpenIndex)
{
    FenkPlaxIndexBridge bridge;
    ASSERT_TRUE(bridge.load(root));
    ASSERT_TRUE(bridge.ready());
    EXPECT_FALSE(bridge.load(u"  \t "_s));
    EXPECT_FALSE(bridge.ready());
    EXPECT_TRUE(bridge.generation().isEmpty());
    EXPECT_EQ(bridge.search(u"queen"_s, 1, 10).outcome, FenkPlaxIndexSearchOutcome::NotOpen);
}

TEST_F(BridgeFixture, LoadTwiceWithAnUnchangedPointerOpensOnce)
{
    const TraceWatch trace;
    FenkPlaxIndexBridge bridge;
    ASSERT_TRUE(bridge.load(root));
    ASSERT_TRUE(bridge.load(u" "_s + root + u" "_s));
    const QList<QJsonObject> opens = trace.spans(u"index.generation.open"_s);
    ASSERT_EQ(opens.size(), 1);
    EXPECT_EQ(opens[0].value(u"outcome"_s).toString(), u"ok"_s);
    EXPECT_FALSE(opens[0].value(u"previousHandleRetained"_s).toBool());
    EXPECT_EQ(opens[0].value(u"diagnosticOperation"_s).toInt(), 1);
    EXPECT_EQ(bridge.generation(), QDir(root).filePath(test::currentPointerOf(root)));
}

TEST_F(BridgeFixture, ANewGenerationIsOpenedBeforeTheOldOneIsReleased)
{
    FenkPlaxIndexBridge bridge;
    ASSERT_TRUE(bridge.load(root));
    const QString first = bridge.generation();
    const quint64 oneGeneration = fenk_plax_index_memory_bytes();
    ASSERT_GT(oneGeneration, 0u);
    test::writeKaraokePair(media, u"Toto - Africa"_s);
    ASSERT_EQ(test::rebuildIndex(root, media), 0);

    const TraceWatch trace;
    ASSERT_TRUE(bridge.load(root));
    EXPECT_NE(bridge.generation(), first);
    const QList<QJsonObject> opens = trace.spans(u"index.generation.open"_s);
    ASSERT_EQ(opens.size(), 1);
    // Both generations were charged while the new one was opened.
    EXPECT_GT(quint64(opens[0].value(u"reservedIndexBytes"_s).toInteger()), fenk_plax_index_memory_bytes());
    EXPECT_GE(quint64(opens[0].value(u"reservedIndexBytes"_s).toInteger()), 2 * oneGeneration - 1);
    EXPECT_EQ(titles(bridge.search(u"africa"_s, 0, 10).rows), QStringList{u"Africa"_s});
}

TEST_F(BridgeFixture, ADamagedNewGenerationKeepsTheOldOneSearchable)
{
    FenkPlaxIndexBridge bridge;
    ASSERT_TRUE(bridge.load(root));
    const QString first = bridge.generation();
    test::writeKaraokePair(media, u"Toto - Africa"_s);
    ASSERT_EQ(test::rebuildIndex(root, media), 0);
    const QString damaged = QDir(root).filePath(test::currentPointerOf(root) + u"/keys.fst"_s);
    test::writeBytes(damaged, QByteArray(64, 'x'));

    const TraceWatch trace;
    EXPECT_FALSE(bridge.load(root));
    EXPECT_TRUE(bridge.ready());
    EXPECT_EQ(bridge.generation(), first);
    const QList<QJsonObject> opens = trace.spans(u"index.generation.open"_s);
    ASSERT_EQ(opens.size(), 1);
    EXPECT_EQ(opens[0].value(u"outcome"_s).toString(), u"rejected"_s);
    EXPECT_TRUE(opens[0].value(u"previousHandleRetained"_s).toBool());

    const FenkPlaxIndexSearchResult queen = bridge.search(u"bohemian"_s, 0, 10);
    EXPECT_EQ(queen.outcome, FenkPlaxIndexSearchOutcome::Searched);
    EXPECT_EQ(titles(queen.rows), QStringList{u"Bohemian Rhapsody"_s});
    EXPECT_TRUE(bridge.search(u"africa"_s, 0, 10).rows.isEmpty());
}

struct RefusalCase {
    const char* name;
    QString query;
    int limit;
};

TEST_F(BridgeFixture, RefusedSearchesGiveTheRefusalAndOneAnomalyPerOpenIndex)
{
    const RefusalCase cases[] = {
        {"limit 0", u"queen"_s, 0},
        {"limit 4,097", u"queen"_s, 4097},
        {"a query of 1,025 bytes", QString(1025, u'q'), 10},
        {"a query with NUL", u"que\u0000en"_s, 10},
        {"600 two-byte letters: 1,200 bytes", QString(600, QChar(0xe9)), 10},
    };
    for (const RefusalCase& row : cases) {
        SCOPED_TRACE(row.name);
        FenkPlaxIndexBridge bridge;
        ASSERT_TRUE(bridge.load(root));
        const TraceWatch trace;
        const FenkPlaxIndexSearchResult first = bridge.search(row.query, 1, row.limit);
        EXPECT_TRUE(first.rows.isEmpty());
        EXPECT_EQ(first.outcome, FenkPlaxIndexSearchOutcome::Refused);
        EXPECT_EQ(bridge.lastDiagnostic().operation, 2u);
        EXPECT_EQ(bridge.lastDiagnostic().outcome, 5u);
        const QList<QJsonObject> anomalies = trace.events(u"index.search.anomaly"_s);
        ASSERT_EQ(anomalies.size(), 1);
        EXPECT_EQ(anomalies[0].value(u"returnedRows"_s).toInt(), -1);
        EXPECT_EQ(anomalies[0].value(u"diagnosticOutcome"_s).toInt(), 5);
        EXPECT_EQ(bridge.search(row.query, 1, row.limit).outcome, FenkPlaxIndexSearchOutcome::Refused);
        EXPECT_EQ(trace.events(u"index.search.anomaly"_s).size(), 1);
    }
}

TEST_F(BridgeFixture, BoundariesInsideTheLimitsAreSearched)
{
    FenkPlaxIndexBridge bridge;
    ASSERT_TRUE(bridge.load(root));
    EXPECT_EQ(bridge.search(u"queen"_s, 1, 1).outcome, FenkPlaxIndexSearchOutcome::Searched);
    EXPECT_EQ(bridge.search(u"queen"_s, 1, 4096).outcome, FenkPlaxIndexSearchOutcome::Searched);
    EXPECT_EQ(bridge.search(QString(1024, u'q'), 0, 10).outcome, FenkPlaxIndexSearchOutcome::Searched);
}

TEST_F(BridgeFixture, NegativeDistanceSearchesExactly)
{
    FenkPlaxIndexBridge bridge;
    ASSERT_TRUE(bridge.load(root));
    EXPECT_EQ(titles(bridge.search(u"waterlao"_s, 1, 10).rows), QStringList{u"Waterloo"_s});
    const FenkPlaxIndexSearchResult typo = bridge.search(u"waterlao"_s, -3, 10);
    EXPECT_EQ(typo.outcome, FenkPlaxIndexSearchOutcome::Searched);
    EXPECT_TRUE(typo.rows.isEmpty());
    EXPECT_EQ(titles(bridge.search(u"waterloo"_s, -3, 10).rows), QStringList{u"Waterloo"_s});
}

TEST_F(BridgeFixture, RowsCarryPathsArtistTitleAndProvider)
{
    if (!test::haveMutagen())
        GTEST_SKIP() << "system python3 with mutagen is absent";
    FenkPlaxIndexBridge bridge;
    ASSERT_TRUE(bridge.load(root));
    const QList<FenkPlaxIndexRow> rows = bridge.search(u"waterloo"_s, 0, 10).rows;
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].mediaPath, QDir(media).filePath(u"pop/ABBA - Waterloo.mp3"_s));
    EXPECT_EQ(rows[0].cdgPath, QDir(media).filePath(u"pop/ABBA - Waterloo.cdg"_s));
    EXPECT_EQ(rows[0].artist, u"ABBA"_s);
    EXPECT_EQ(rows[0].provider, u"SC"_s);
    const QList<FenkPlaxIndexRow> plain = bridge.search(u"bohemian"_s, 0, 10).rows;
    ASSERT_EQ(plain.size(), 1);
    EXPECT_TRUE(plain[0].provider.isEmpty());
}

TEST(PlaxIndexBridge, ReadProviderTellsCodeNoRecordAndUnusableRecordApart)
{
    if (!test::haveMutagen())
        GTEST_SKIP() << "system python3 with mutagen is absent";
    QTemporaryDir dir;
    const QString tagged = dir.filePath(u"tagged.mp3"_s);
    const QString plain = dir.filePath(u"plain.mp3"_s);
    const QString invalid = dir.filePath(u"invalid.mp3"_s);
    for (const QString& path : {tagged, plain, invalid})
        test::writeBytes(path, test::silentMp3());
    test::tagProvider(tagged, u"sc"_s);
    test::tagProvider(invalid, u"sunfly"_s);

    const QString code = FenkPlaxIndexBridge::readProvider(tagged);
    EXPECT_EQ(code, u"SC"_s);
    const QString none = FenkPlaxIndexBridge::readProvider(plain);
    EXPECT_TRUE(none.isNull());
    const QString unusable = FenkPlaxIndexBridge::readProvider(invalid);
    EXPECT_FALSE(unusable.isNull());
    EXPECT_TRUE(unusable.isEmpty());
}

} // namespace
} // namespace fenk::qtquick
