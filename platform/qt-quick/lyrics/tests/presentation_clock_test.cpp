#include "platform/qt-quick/lyrics/presentation_clock.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Wall time since `timer` started, read before and after a sample, so that
// checks hold on a busy machine however late the sleep returns.
struct Window {
    double lowMs;
    double highMs;
};

Window sampleTimed(FenkPresentationClock& clock, const QElapsedTimer& timer)
{
    const double low = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    clock.sample();
    return {low, static_cast<double>(timer.nsecsElapsed()) / 1e6};
}

} // namespace

TEST(PresentationClock, ProjectionRules)
{
    struct Case {
        const char* name;
        double position, rate;
        bool advancing;
        double duration, elapsed, want;
    };
    const Case kCases[] = {
        {"standing keeps the position", 1000, 1, false, 0, 500, 1000},
        {"advancing adds rate times elapsed", 1000, 1, true, 0, 100, 1100},
        {"the look-ahead stops at 250 ms", 1000, 1, true, 0, 1000, 1250},
        {"at rate 1.5 the cap is 250 ms of wall time", 1000, 1.5, true, 0, 1000, 1375},
        {"a non-positive rate counts as 1", 1000, 0, true, 0, 100, 1100},
        {"a NaN rate counts as 1", 1000, kNaN, true, 0, 100, 1100},
        {"a negative elapsed time counts as 0", 1000, 1, true, 0, -5, 1000},
        {"an infinite elapsed time counts as 0", 1000, 1, true, 0, kInf, 1000},
        {"a negative position becomes 0", -50, 1, false, 0, 0, 0},
        {"a NaN position becomes 0", kNaN, 1, false, 0, 0, 0},
        {"the duration bounds the value", 9000, 1, false, 5000, 0, 5000},
        {"a NaN duration removes the bound", 9000, 1, false, kNaN, 0, 9000},
        {"a negative duration removes the bound", 9000, 1, false, -1, 0, 9000},
    };
    for (const Case& c : kCases)
        EXPECT_DOUBLE_EQ(FenkPresentationClock::projected(c.position, c.rate, c.advancing, c.duration, c.elapsed), c.want)
            << c.name;
}

TEST(PresentationClock, AnchorsWhileStanding)
{
    struct Case {
        const char* name;
        double position;
        double duration;
        double want;
    };
    const Case kCases[] = {
        {"publishes the anchored position", 1000, 0, 1000},
        {"an anchor at -50 anchors at 0", -50, 0, 0},
        {"an anchor at NaN anchors at 0", kNaN, 0, 0},
        {"the duration bounds the anchor", 9000, 5000, 5000},
    };
    for (const Case& c : kCases) {
        FenkPresentationClock clock;
        clock.anchor(500, 1, false, 0);
        QSignalSpy advancing(&clock, &FenkPresentationClock::advancingChanged);
        clock.anchor(c.position, 1, false, c.duration);
        EXPECT_DOUBLE_EQ(clock.sourceTime(), c.want) << c.name;
        QTest::qSleep(20);
        clock.sample();
        EXPECT_DOUBLE_EQ(clock.sourceTime(), c.want) << c.name << ": sampling a standing clock keeps it";
        EXPECT_EQ(advancing.count(), 0) << c.name << ": two standing anchors emit no state change";
    }
}

TEST(PresentationClock, FreshClock)
{
    FenkPresentationClock clock;
    QSignalSpy time(&clock, &FenkPresentationClock::sourceTimeChanged);
    EXPECT_EQ(clock.sourceTime(), 0);
    EXPECT_FALSE(clock.advancing());
    clock.sample();
    EXPECT_EQ(clock.sourceTime(), 0);
    EXPECT_EQ(time.count(), 0);
}

TEST(PresentationClock, AdvancingLooksAheadAtMost250Ms)
{
    FenkPresentationClock clock;
    QSignalSpy advancing(&clock, &FenkPresentationClock::advancingChanged);
    QSignalSpy time(&clock, &FenkPresentationClock::sourceTimeChanged);
    QElapsedTimer sinceAnchor;
    sinceAnchor.start();
    clock.anchor(1000, 1, true, 0);
    EXPECT_EQ(advancing.count(), 1);
    EXPECT_EQ(time.count(), 0) << "starting publishes nothing";
    EXPECT_EQ(clock.sourceTime(), 0);
    QTest::qSleep(100);
    const Window window = sampleTimed(clock, sinceAnchor);
    EXPECT_GE(clock.sourceTime(), 1000 + std::min(window.lowMs, 250.0) - 1);
    EXPECT_LE(clock.sourceTime(), 1000 + std::min(window.highMs, 250.0));
    QTest::qSleep(900);
    clock.sample();
    EXPECT_DOUBLE_EQ(clock.sourceTime(), 1250) << "held after 250 ms, not 2000";

    clock.reset(3000);
    EXPECT_DOUBLE_EQ(clock.sourceTime(), 3000);
    EXPECT_TRUE(clock.advancing());
    QTest::qSleep(50);
    clock.sample();
    EXPECT_GT(clock.sourceTime(), 3040) << "reset keeps advancing from the new position";
    EXPECT_EQ(advancing.count(), 1) << "reset does not change the state";

    clock.anchor(4000, 1, false, 0);
    EXPECT_DOUBLE_EQ(clock.sourceTime(), 4000);
    EXPECT_FALSE(clock.advancing());
    clock.anchor(4000, 1, false, 0);
    EXPECT_EQ(advancing.count(), 2) << "two stops in a row emit once";
}

TEST(PresentationClock, RateOneAndAHalfIsCappedInWallTime)
{
    FenkPresentationClock clock;
    clock.anchor(1000, 1.5, true, 0);
    QTest::qSleep(400);
    clock.sample();
    EXPECT_DOUBLE_EQ(clock.sourceTime(), 1375);
}

TEST(PresentationClock, SmallCorrectionsFadeLargeOnesJump)
{
    struct Case {
        const char* name;
        double offset; // the new anchor against the time shown
        bool absorbed;
    };
    const Case kCases[] = {
        {"20 ms behind is absorbed", -20, true},
        {"60 ms behind jumps", -60, false},
        {"60 ms ahead jumps", 60, false},
    };
    for (const Case& c : kCases) {
        FenkPresentationClock clock;
        clock.anchor(1000, 1, true, 0);
        QTest::qSleep(50);
        QElapsedTimer sinceShown;
        sinceShown.start();
        clock.sample();
        const double shown = clock.sourceTime();
        const double anchored = shown + c.offset;
        clock.anchor(anchored, 1, true, 0);
        QElapsedTimer sinceAnchor;
        sinceAnchor.start();
        clock.sample();
        const double next = clock.sourceTime();
        const double slackMs = static_cast<double>(sinceShown.nsecsElapsed()) / 1e6 + 1;
        if (c.absorbed) {
            EXPECT_GE(next, shown) << c.name << ": the published time keeps rising";
            EXPECT_LE(next, shown + slackMs) << c.name << ": no jump back";
        } else {
            EXPECT_GE(next, anchored) << c.name << ": the next sample takes the new position";
            EXPECT_LE(next, anchored + slackMs) << c.name;
        }
        QTest::qSleep(110);
        const Window window = sampleTimed(clock, sinceAnchor);
        EXPECT_GE(clock.sourceTime(), anchored + std::min(window.lowMs, 250.0) - 1) << c.name << ": on the new track after 100 ms";
        EXPECT_LE(clock.sourceTime(), anchored + std::min(window.highMs, 250.0) + 1) << c.name;
    }
}
