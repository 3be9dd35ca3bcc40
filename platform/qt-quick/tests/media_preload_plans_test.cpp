#include "platform/qt-quick/filler_music.h"
#include "platform/qt-quick/media_preload.h"

#include <gtest/gtest.h>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;

QByteArray bytesOf(qint64 size)
{
    return QByteArray(static_cast<qsizetype>(size), 'x');
}

TEST(MediaPreloadTrimPlan, DropsOldestFirst)
{
    const QHash<QString, QByteArray> cache{{QStringLiteral("a"), bytesOf(3)}, {QStringLiteral("b"), bytesOf(4)},
                                           {QStringLiteral("c"), bytesOf(5)}};
    struct Case {
        const char* name;
        QStringList order;
        qint64 bytes;
        int maximumEntries;
        qint64 maximumBytes;
        QStringList forget;
        bool reset;
    };
    const Case kCases[] = {
        {"within both limits", {u"a"_s, u"b"_s, u"c"_s}, 12, 3, 12, {}, false},
        {"one entry too many", {u"a"_s, u"b"_s, u"c"_s}, 12, 2, 100, {u"a"_s}, false},
        {"bytes over: drops until within", {u"a"_s, u"b"_s, u"c"_s}, 12, 10, 5, {u"a"_s, u"b"_s}, false},
        {"a listed path without an entry subtracts nothing", {u"x"_s, u"a"_s, u"b"_s}, 7, 10, 4, {u"x"_s, u"a"_s}, false},
        {"a total that drifted below the sizes is reset", {u"a"_s, u"b"_s, u"c"_s}, 5, 1, 100, {u"a"_s, u"b"_s}, true},
        {"a lone entry over the byte limit goes too", {u"c"_s}, 5, 10, 4, {u"c"_s}, false},
        {"an empty order plans nothing", {}, 50, 0, 0, {}, false},
    };
    for (const Case& c : kCases) {
        const MediaPreloadTrimPlan plan = plannedMediaPreloadTrim(c.order, cache, c.bytes, c.maximumEntries, c.maximumBytes);
        EXPECT_EQ(plan.forgetPaths, c.forget) << c.name;
        EXPECT_EQ(plan.resetCachedBytes, c.reset) << c.name;
    }
}

TEST(FillerKaraokeStart, AudibleDecksFadeOut)
{
    struct Case {
        const char* name;
        QString a, b;
        QString wantA, wantB;
    };
    const Case kCases[] = {
        {"playing and idle", QStringLiteral("playing"), QStringLiteral("idle"), QStringLiteral("fadingOut"), QStringLiteral("idle")},
        {"fading in and paused", QStringLiteral("paused"), QStringLiteral("fadingIn"), QStringLiteral("paused"), QStringLiteral("fadingOut")},
        {"both playing", QStringLiteral("playing"), QStringLiteral("playing"), QStringLiteral("fadingOut"), QStringLiteral("fadingOut")},
        {"already fading out stays", QStringLiteral("fadingOut"), QStringLiteral("stopped"), QStringLiteral("fadingOut"), QStringLiteral("stopped")},
        {"case counts", QStringLiteral("Playing"), QStringLiteral("FADINGIN"), QStringLiteral("Playing"), QStringLiteral("FADINGIN")},
    };
    for (const Case& c : kCases) {
        const FenkFillerDeckStatuses got = plannedFillerDecksFadeOutForKaraokeStart(c.a, c.b);
        EXPECT_EQ(got.deckA, c.wantA) << c.name;
        EXPECT_EQ(got.deckB, c.wantB) << c.name;
    }
}

} // namespace
} // namespace fenk::qtquick
