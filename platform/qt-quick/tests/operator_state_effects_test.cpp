// The voice effects on the operator state: settings routed to the three deck
// processors, patterns recorded with the tap keys through a real offscreen
// window, tap tempo and beat detection from a filler deck's meters.

#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/audio_processor.h"
#include "platform/qt-quick/tests/audio_processor_test_access.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <mutex>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

fenk::audio::EffectsControls routedEffects(FenkQtQuickAudioProcessor* processor)
{
    const auto handoff = AudioProcessorTestAccess::handoff(*processor);
    std::lock_guard lock(handoff->mutex);
    return handoff->controls.effects;
}

bool waitFor(const std::function<bool()>& done, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// A window of the application that has the focus, as the operator's has.
class KeyWindow {
public:
    // Past the start-up profile gate, which holds Escape for itself.
    explicit KeyWindow(State& state)
    {
        Access::profiles(state).startupProfileSelectionRequired = false;
        m_window.resize(200, 100);
        m_window.show();
        m_window.requestActivate();
        QTest::qWait(20);
    }
    void press(Qt::Key key) { QTest::keyClick(&m_window, key); }

private:
    QWindow m_window;
};

TEST(EffectControls, SettingsAreAdmittedRoutedAndAnnouncedOnce)
{
    State state;
    QSignalSpy effects(&state, &State::effectsChanged);
    EXPECT_DOUBLE_EQ(state.echoDelayMilliseconds(), 320);
    EXPECT_DOUBLE_EQ(state.echoFeedback(), 0.22);
    EXPECT_DOUBLE_EQ(state.chorusRateHz(), 0.8);
    struct Case {
        const char* name;
        std::function<void()> set;
        std::function<double()> read;
        double stored;
        int notifications;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case kCases[] = {
        {"echo 0.5 stores 0.28", [&] { state.setEchoMix(0.5); }, [&] { return state.echoMix(); }, 0.28, 1},
        {"the same again emits nothing", [&] { state.setEchoMix(0.28); }, [&] { return state.echoMix(); }, 0.28, 0},
        {"chorus rate NaN stores 0.8", [&] {
             state.setChorusRateHz(2);
             effects.clear();
             state.setChorusRateHz(nan);
         }, [&] { return state.chorusRateHz(); }, 0.8, 1},
        {"delay 5000 ms is 2000", [&] { state.setEchoDelayMilliseconds(5000); },
         [&] { return state.echoDelayMilliseconds(); }, 2000, 1},
        {"feedback -1 is 0", [&] { state.setEchoFeedback(-1); }, [&] { return state.echoFeedback(); }, 0, 1},
        {"reverb 0.1", [&] { state.setReverbMix(0.1); }, [&] { return state.reverbMix(); }, 0.1, 1},
        {"room 2 is 0.75", [&] { state.setReverbRoomSize(2); }, [&] { return state.reverbRoomSize(); }, 0.75, 1},
        {"chorus 0.1", [&] { state.setChorusMix(0.1); }, [&] { return state.chorusMix(); }, 0.1, 1},
        {"depth 30 is 12", [&] { state.setChorusDepthMilliseconds(30); },
         [&] { return state.chorusDepthMilliseconds(); }, 12, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        effects.clear();
        c.set();
        EXPECT_DOUBLE_EQ(c.read(), c.stored);
        EXPECT_EQ(effects.count(), c.notifications);
    }
    // Heard: 1.3 x the settings, held to the maxima; the same record on all three decks.
    const fenk::audio::EffectsControls heard = state.effectiveEffectsControls();
    EXPECT_NEAR(heard.echoMix, 0.28, 1e-12);
    EXPECT_NEAR(heard.reverbMix, 0.13, 1e-12);
    EXPECT_NEAR(heard.chorusMix, 0.13, 1e-12);
    EXPECT_DOUBLE_EQ(heard.echoDelayMilliseconds, 2000);
    EXPECT_DOUBLE_EQ(heard.echoDamping, 0.35);
    for (FenkQtQuickAudioProcessor* processor : {Access::mainAudioProcessor(state), Access::fillerAudioProcessorA(state),
                                                 Access::fillerAudioProcessorB(state)}) {
        const fenk::audio::EffectsControls routed = routedEffects(processor);
        EXPECT_NEAR(routed.echoMix, 0.28, 1e-12);
        EXPECT_NEAR(routed.chorusMix, 0.13, 1e-12);
        EXPECT_DOUBLE_EQ(routed.chorusDepthMilliseconds, 12);
    }
    state.setEchoMix(0.1);
    EXPECT_NEAR(routedEffects(Access::mainAudioProcessor(state)).echoMix, 0.13, 1e-12);

    // The reset routes the defaults at once, and ends patterns and tapping.
    state.armEffectPattern(u"reverb"_s);
    state.tapEffectsTempo();
    effects.clear();
    state.resetEffects();
    EXPECT_GE(effects.count(), 1);
    EXPECT_TRUE(state.armedEffectPattern().isEmpty());
    EXPECT_FALSE(state.effectsTapOverrideActive());
    EXPECT_EQ(state.effectsTapCount(), 0);
    EXPECT_DOUBLE_EQ(state.echoDelayMilliseconds(), 320);
    const fenk::audio::EffectsControls reset = routedEffects(Access::fillerAudioProcessorB(state));
    EXPECT_EQ(reset.echoMix, 0.0);
    EXPECT_EQ(reset.reverbMix, 0.0);
    EXPECT_EQ(reset.chorusMix, 0.0);
    EXPECT_DOUBLE_EQ(reset.chorusRateHz, 0.8);
}

TEST(EffectPatterns, RecordedWithTheTapKeysAndLooped)
{
    State state;
    KeyWindow window(state);
    QTimer* timer = Access::effectPatternTimer(state);
    FenkEffectsState& fx = Access::effects(state);

    state.armEffectPattern(u"flanger"_s);
    EXPECT_TRUE(state.armedEffectPattern().isEmpty());
    state.armEffectPattern(u"Echo"_s);
    EXPECT_EQ(state.armedEffectPattern(), u"echo"_s);
    EXPECT_TRUE(timer->isActive());

    // Return, Enter and Space each tap; an auto-repeat does nothing.
    window.press(Qt::Key_Return);
    QTest::qWait(400);
    window.press(Qt::Key_Space);
    QTest::qWait(400);
    window.press(Qt::Key_Enter);
    EXPECT_EQ(state.effectPatternTapPulse(), 3);
    ASSERT_EQ(fx.effectPatternTaps.size(), 3);
    EXPECT_EQ(fx.effectPatternTaps.at(0), 0);
    EXPECT_NEAR(double(fx.effectPatternTaps.at(1)), 400, 60);
    EXPECT_NEAR(double(fx.effectPatternTaps.at(2)), 800, 120);

    state.finishArmedEffectPattern();
    EXPECT_TRUE(state.armedEffectPattern().isEmpty());
    EXPECT_EQ(state.activeEffectPattern(), u"echo"_s);
    EXPECT_EQ(fx.effectPatternLengthMilliseconds, fx.effectPatternTaps.at(2) + 3000);

    // Playing: the echo sounds around the first tap of each loop, not between taps.
    state.setEchoMix(0.1);
    fx.effectPatternPlaybackStartedAt = QDateTime::currentMSecsSinceEpoch();
    EXPECT_NEAR(state.effectiveEffectsControls().echoMix, 0.13, 1e-12);
    fx.effectPatternPlaybackStartedAt = QDateTime::currentMSecsSinceEpoch() - 2000;
    EXPECT_EQ(state.effectiveEffectsControls().echoMix, 0.0);

    // Arming again drops the playing pattern; finishing without a tap clears.
    state.armEffectPattern(u"chorus"_s);
    EXPECT_TRUE(state.activeEffectPattern().isEmpty());
    EXPECT_TRUE(fx.effectPatternTaps.isEmpty());
    state.finishArmedEffectPattern();
    EXPECT_TRUE(state.armedEffectPattern().isEmpty());
    EXPECT_FALSE(timer->isActive());

    // One tap loops in 3000 ms, and the recording finishes by itself 3 s later.
    state.armEffectPattern(u"reverb"_s);
    state.tapArmedEffectPattern();
    EXPECT_TRUE(waitFor([&] { return !state.activeEffectPattern().isEmpty(); }, 4000));
    EXPECT_EQ(state.activeEffectPattern(), u"reverb"_s);
    EXPECT_EQ(fx.effectPatternLengthMilliseconds, 3000);
    EXPECT_GE(QDateTime::currentMSecsSinceEpoch() - fx.effectPatternLastTapAt, 3000);
    EXPECT_TRUE(timer->isActive()) << "a playing pattern keeps the timer";

    // Escape with the tap override off clears the pattern.
    state.armEffectPattern(u"echo"_s);
    window.press(Qt::Key_Escape);
    EXPECT_TRUE(state.armedEffectPattern().isEmpty());
    EXPECT_FALSE(timer->isActive());
}

TEST(EffectPatterns, TheTimerStopsItselfWithNothingToDo)
{
    State state;
    QTimer* timer = Access::effectPatternTimer(state);
    state.startEffectsTapOverride();
    EXPECT_TRUE(timer->isActive());
    // No beat is valid at a confidence of 0.35 without a tempo.
    EXPECT_TRUE(waitFor([&] { return !timer->isActive(); }, 500));
}

TEST(EffectTapTempo, TapsSetTheTempoTheEchoAndTheChorus)
{
    State state;
    KeyWindow window(state);
    QSignalSpy beat(&state, &State::effectsBeatChanged);
    state.tapEffectsTempo();
    EXPECT_TRUE(state.effectsTapOverrideActive());
    EXPECT_EQ(state.effectsBeatSource(), u"Tap"_s);
    EXPECT_EQ(state.effectsTapCount(), 1);
    EXPECT_DOUBLE_EQ(state.effectsBeatConfidence(), 0.35);
    EXPECT_DOUBLE_EQ(state.effectsBeatLevel(), 1.0);
    EXPECT_DOUBLE_EQ(state.echoDelayMilliseconds(), 320) << "one tap routes nothing";
    // Ctrl taps while the override lasts.
    for (int i = 0; i < 3; ++i) {
        QTest::qWait(500);
        window.press(Qt::Key_Control);
    }
    EXPECT_EQ(state.effectsTapCount(), 4);
    // The mean interval of the taps as they landed, about 500 ms.
    const QList<qint64>& taps = Access::effects(state).effectsTapTimes;
    const double interval = double(taps.last() - taps.first()) / 3.0;
    EXPECT_NEAR(interval, 500, 40);
    EXPECT_DOUBLE_EQ(state.effectsTapBpm(), 60000.0 / interval);
    EXPECT_DOUBLE_EQ(state.effectsBeatBpm(), 60000.0 / interval);
    EXPECT_DOUBLE_EQ(state.effectsBeatConfidence(), 1.0);
    EXPECT_DOUBLE_EQ(state.echoDelayMilliseconds(), interval);
    EXPECT_DOUBLE_EQ(state.chorusRateHz(), 1000.0 / interval);
    EXPECT_NEAR(routedEffects(Access::mainAudioProcessor(state)).echoDelayMilliseconds,
                state.echoDelayMilliseconds(), 1e-9);
    EXPECT_EQ(state.effectsBeatPulse(), 5) << "the override's start and four taps";

    // Escape during the override resets the tap tempo, not an armed pattern.
    state.armEffectPattern(u"echo"_s);
    window.press(Qt::Key_Escape);
    EXPECT_FALSE(state.effectsTapOverrideActive());
    EXPECT_EQ(state.effectsTapCount(), 0);
    EXPECT_EQ(state.effectsBeatBpm(), 0.0);
    EXPECT_TRUE(state.effectsBeatSource().isEmpty());
    EXPECT_EQ(state.armedEffectPattern(), u"echo"_s);
}

TEST(EffectBeatDetection, MeterUpdatesOfAnAudibleDeckFindTheBeat)
{
    State state;
    QSignalSpy beat(&state, &State::effectsBeatChanged);
    state.updateEffectsBeatFromMeters(QVariantList(15, 0.0), 0.5, u"Deck A"_s);
    EXPECT_EQ(beat.count(), 1);
    const double level = state.effectsBeatLevel();
    // At once, not after a wait: a loaded machine can stretch a short wait
    // past the spacing the row is about.
    state.updateEffectsBeatFromMeters(QVariantList(15, 0.0), 1.0, u"Deck B"_s);
    EXPECT_EQ(beat.count(), 1) << "an update within the spacing changes nothing";
    EXPECT_EQ(state.effectsBeatLevel(), level);
    EXPECT_EQ(state.effectsBeatSource(), u"Deck A"_s);

    // Detection comes back after a tap override is reset: a kick every
    // 500 ms over a quiet bed, fed as the deck's meter listener does.
    state.startEffectsTapOverride();
    state.resetEffectsTapTempo();
    Access::filler(state).fillerDeckAStatus = u"playing"_s;
    QElapsedTimer clock;
    clock.start();
    qint64 nextKick = 500;
    while (clock.elapsed() < 8000 && state.effectsBeatConfidence() < 0.5) {
        const bool kick = clock.elapsed() >= nextKick;
        if (kick)
            nextKick += 500;
        state.storeMeterLevels(FenkMeterDeck::FillerDeckA, QVariantList(15, kick ? 0.6 : 0.02), kick ? 0.9 : 0.05);
        QTest::qWait(50);
    }
    EXPECT_EQ(state.effectsBeatSource(), u"Deck A"_s);
    EXPECT_NEAR(state.effectsBeatBpm(), 120, 6);
    EXPECT_GE(state.effectsBeatConfidence(), 0.5);
    EXPECT_TRUE(Access::effectPatternTimer(state)->isActive()) << "a known beat keeps the mixes moving";

    state.clearEffectsBeat();
    EXPECT_EQ(state.effectsBeatBpm(), 0.0);
    EXPECT_TRUE(state.effectsBeatSource().isEmpty());
    beat.clear();
    state.clearEffectsBeat();
    EXPECT_EQ(beat.count(), 0) << "nothing known: nothing to announce";
}

} // namespace
} // namespace fenk::qtquick
