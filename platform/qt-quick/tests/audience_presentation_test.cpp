#include "platform/qt-quick/audience_presentation.h"

#include <gtest/gtest.h>

namespace fenk::qtquick {
namespace {

TEST(AudienceUpNextLine, NamesTheFirstQueuedEntry)
{
    struct Case {
        const char* name;
        QList<FenkAudienceQueueItem> items;
        QString want;
    };
    const Case kCases[] = {
        {"an empty queue", {}, QStringLiteral("No queued songs")},
        {"one entry", {{4, QStringLiteral("Ann"), QStringLiteral("Yesterday")}}, QStringLiteral("Up next: Ann - Yesterday")},
        {"only the first entry counts",
         {{4, QStringLiteral("Ann & Bo"), QStringLiteral("Jolene")}, {5, QStringLiteral("Cy"), QStringLiteral("Hello")}},
         QStringLiteral("Up next: Ann & Bo - Jolene")},
        {"empty singer and title", {{4, QString(), QString()}}, QStringLiteral("Up next: Singer - Untitled")},
        {"empty title only", {{4, QStringLiteral("Ann"), QString()}}, QStringLiteral("Up next: Ann - Untitled")},
        {"blanks are kept, not trimmed", {{4, QStringLiteral(" "), QStringLiteral(" Song ")}}, QStringLiteral("Up next:   -  Song ")},
        {"a placeholder in a singer name stays text",
         {{4, QStringLiteral("Ann %1"), QStringLiteral("Hello")}}, QStringLiteral("Up next: Ann %1 - Hello")},
        {"a placeholder in a title stays text",
         {{4, QStringLiteral("Ann"), QStringLiteral("100%2 %1")}}, QStringLiteral("Up next: Ann - 100%2 %1")},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(fenkAudienceUpNextLine(c.items), c.want) << c.name;
}

TEST(AudienceNowPlayingLine, TitleThenSingers)
{
    struct Case {
        const char* name;
        QString title;
        QString singers;
        QString want;
    };
    const Case kCases[] = {
        {"nothing plays", QString(), QString(), QStringLiteral("Ready for the next singer")},
        {"singers without a title", QString(), QStringLiteral("Ann"), QStringLiteral("Ready for the next singer")},
        {"title and singers", QStringLiteral("Yesterday"), QStringLiteral("Ann & Bo"), QStringLiteral("Yesterday - Ann & Bo")},
        {"title alone", QStringLiteral("Yesterday"), QString(), QStringLiteral("Yesterday")},
        {"a placeholder in the title stays text", QStringLiteral("50%1 Hits"), QStringLiteral("Ann"),
         QStringLiteral("50%1 Hits - Ann")},
        {"a placeholder in the singers stays text", QStringLiteral("Hello"), QStringLiteral("Ann %2"),
         QStringLiteral("Hello - Ann %2")},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(fenkAudienceNowPlayingLine(c.title, c.singers), c.want) << c.name;
}

TEST(AudienceScreenIndex, RestoredIndexFallsBackToTheFirstDisplay)
{
    struct Case {
        const char* name;
        int index;
        int count;
        int want;
    };
    const Case kCases[] = {
        {"a display that is gone resets to the first, not the last", 5, 3, 0},
        {"the last display is kept", 2, 3, 2},
        {"the first display is kept", 0, 3, 0},
        {"one past the last", 3, 3, 0},
        {"negative", -1, 3, 0},
        {"no displays", 0, 0, 0},
        {"no displays and a saved index", 1, 0, 0},
        {"a negative count", 1, -2, 0},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(fenkRestoredAudienceScreenIndex(c.index, c.count), c.want) << c.name;
}

} // namespace
} // namespace fenk::qtquick
