#include "platform/qt-quick/audience_presentation.h"

#include <gtest/gtest.h>

#include <algorithm>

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

TEST(SunkenSurface, TheCanvasMixedTowardBlackOnALightLookAndTowardWhiteOnADarkOne)
{
    struct Case {
        const char* name;
        const char* canvas;
        const char* mode;
        const char* want;
    };
    const Case kCases[] = {
        {"dark canvas, dark look: toward white", "#15171B", "dark", "#3F4144"},
        {"dark canvas, system look: toward white", "#15171B", "system", "#3F4144"},
        {"dark canvas, light look: toward black", "#15171B", "light", "#111316"},
        {"white canvas, system look: toward black", "#FFFFFF", "system", "#D1D1D1"},
        {"white canvas, dark look: stays white", "#FFFFFF", "dark", "#FFFFFF"},
        {"mid grey just under the luminance step: toward white", "#757575", "system", "#8E8E8E"},
        {"mid grey at the luminance step: toward black", "#767676", "system", "#616161"},
        {"lower-case input gives upper-case output", "#f4f4f4", "system", "#C8C8C8"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(fenkSunkenSurfaceColor(QString::fromLatin1(c.canvas), QString::fromLatin1(c.mode)),
                  QString::fromLatin1(c.want))
            << c.name;
}

TEST(Contrast, RatiosTextColoursAndTheNearestColourThatReachesAMinimum)
{
    EXPECT_NEAR(fenkContrastRatio(QStringLiteral("#000000"), QStringLiteral("#FFFFFF")), 21.0, 1e-9);
    EXPECT_NEAR(fenkContrastRatio(QStringLiteral("#FFFFFF"), QStringLiteral("#000000")), 21.0, 1e-9) << "order does not matter";
    EXPECT_NEAR(fenkContrastRatio(QStringLiteral("#777777"), QStringLiteral("#777777")), 1.0, 1e-9);
    EXPECT_NEAR(fenkContrastRatio(QStringLiteral("#767676"), QStringLiteral("#FFFFFF")), 4.54, 0.01);

    EXPECT_EQ(fenkSurfaceTextColor(QStringLiteral("#1B1D22")), QStringLiteral("#FFFFFF"));
    EXPECT_EQ(fenkSurfaceTextColor(QStringLiteral("#F4F4F4")), QStringLiteral("#000000"));
    // Mid grey where black wins by a little: white only when strictly better.
    EXPECT_EQ(fenkSurfaceTextColor(QStringLiteral("#777777")), QStringLiteral("#000000"));

    struct Case {
        const char* name;
        const char* preferred;
        const char* background;
        double minimum;
        const char* want;
    };
    const Case kCases[] = {
        {"already legible: unchanged, lower-case", "#F4F5F7", "#1B1D22", 4.55, "#f4f5f7"},
        {"dark text on a dark panel is lightened", "#202020", "#1B1D22", 4.55, "#878787"},
        {"light text on a light panel is darkened", "#E0E0E0", "#FFFFFF", 4.55, "#747474"},
        {"a minimum above 21 is clamped to 21: the best seen, black", "#808080", "#808080", 30, "#000000"},
        {"a minimum below 1 is clamped: unchanged", "#808080", "#808080", 0, "#808080"},
    };
    for (const Case& c : kCases) {
        const QString got = fenkContrastColor(QString::fromLatin1(c.preferred), QString::fromLatin1(c.background), c.minimum);
        EXPECT_EQ(got, QString::fromLatin1(c.want)) << c.name;
        if (c.minimum >= 1 && c.minimum <= 21) {
            EXPECT_GE(fenkContrastRatio(got, QString::fromLatin1(c.background)), c.minimum) << c.name;
        }
    }
}

TEST(Contrast, ThemeTextReadsOnEveryOperatorSurfaceAtOnce)
{
    struct Palette {
        const char* canvas;
        const char* surface;
        const char* raised;
        const char* selection;
    };
    const Palette kDark{"#15171B", "#1B1D22", "#23262D", "#252D3A"};
    const Palette kLight{"#FFFFFF", "#F3F3F3", "#E8E8E8", "#CCE4FF"};
    // White-ish surfaces with one dark one: no grey reaches 5.15 on all.
    const Palette kSplit{"#FFFFFF", "#F0F0F0", "#E0E0E0", "#202020"};
    struct Case {
        const char* name;
        const char* preferred;
        Palette palette;
        const char* want;
        bool reaches;
    };
    const Case kCases[] = {
        {"primary text on the default palette is kept", "#F4F5F7", kDark, "#f4f5f7", true},
        {"an accent legible on all four is kept", "#40C8E0", kDark, "#40c8e0", true},
        {"blue short of 5.15 on the raised and selection surfaces is lightened", "#3f8cff", kDark, "#5e9eff", true},
        {"dark text on dark surfaces turns light grey", "#202020", kDark, "#9f9f9f", true},
        {"light text on a light palette is darkened", "#F4F5F7", kLight, "#5a5b5b", true},
        {"blue on a light palette is darkened", "#3f8cff", kLight, "#285aa3", true},
        {"the worst surface counts: the best ratio seen", "#808080", kSplit, "#747474", false},
    };
    for (const Case& c : kCases) {
        const QString canvas = QString::fromLatin1(c.palette.canvas);
        const QString surface = QString::fromLatin1(c.palette.surface);
        const QString raised = QString::fromLatin1(c.palette.raised);
        const QString selection = QString::fromLatin1(c.palette.selection);
        const QString got = fenkThemeTextColor(QString::fromLatin1(c.preferred), canvas, surface, raised, selection);
        EXPECT_EQ(got, QString::fromLatin1(c.want)) << c.name;
        double worst = 21;
        for (const QString& background : {canvas, surface, raised, selection})
            worst = std::min(worst, fenkContrastRatio(got, background));
        EXPECT_EQ(worst >= kFenkThemeTextContrast, c.reaches) << c.name << ": worst ratio " << worst;
    }
    // Against one white surface alone the same grey would need less.
    EXPECT_EQ(fenkContrastColor(QStringLiteral("#808080"), QStringLiteral("#FFFFFF"), kFenkThemeTextContrast),
              QStringLiteral("#6d6d6d"));
}

} // namespace
} // namespace fenk::qtquick
