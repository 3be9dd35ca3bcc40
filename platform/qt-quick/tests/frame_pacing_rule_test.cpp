#include "platform/qt-quick/frame_pacing_rule.h"

#include <gtest/gtest.h>

namespace fenk::qtquick {
namespace {

TEST(FramePacingRule, ActiveWhileSomethingPlaysOrFades)
{
    struct Case {
        const char* name;
        const char* playback;
        const char* deckA;
        const char* deckB;
        bool want;
    };
    const Case kCases[] = {
        {"deck A fading out alone", "idle", "fadingOut", "idle", true},
        {"deck B fading in alone", "stopped", "stopped", "fadingIn", true},
        {"karaoke playing", "playing", "idle", "idle", true},
        {"deck A playing", "paused", "playing", "paused", true},
        {"deck B playing", "idle", "idle", "playing", true},
        {"every status idle", "idle", "idle", "idle", false},
        {"every status stopped", "stopped", "stopped", "stopped", false},
        {"every status paused", "paused", "paused", "paused", false},
        {"karaoke fading does not count", "fadingOut", "idle", "idle", false},
        {"the fading prefix is case-sensitive", "idle", "FadingOut", "idle", false},
        {"playing is case-sensitive", "Playing", "idle", "idle", false},
        {"empty statuses", "", "", "", false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(framePacingActive(QString::fromUtf8(c.playback), QString::fromUtf8(c.deckA),
                                    QString::fromUtf8(c.deckB)),
                  c.want)
            << c.name;
    }
}

} // namespace
} // namespace fenk::qtquick
