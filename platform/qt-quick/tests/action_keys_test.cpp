#include "platform/qt-quick/action_keys.h"

#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/settings_test_support.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

// The interface's stand-in: the focused item counts every press that reaches it.
class KeyCounter : public QQuickItem {
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        keys << event->key();
        event->accept();
    }
};

// An offscreen window with a focused item, created before the state so the
// state's filter sits on it as on a window of the real program. Presses go
// through the window-system interface, as real ones do.
class Desk {
public:
    Desk()
    {
        window.resize(200, 100);
        counter = std::make_unique<KeyCounter>();
        counter->setParentItem(window.contentItem());
        counter->setFlag(QQuickItem::ItemIsFocusScope);
        window.show();
        window.requestActivate();
        ready = QTest::qWaitForWindowActive(&window);
        counter->forceActiveFocus();
        state = std::make_unique<State>();
    }
    ~Desk() { state.reset(); }
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    // Presses `key` (after its modifier keys) and tells whether the interface saw it.
    bool press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const qsizetype before = counter->keys.count(key);
        // Media and launch keys have no text; QTest's text lookup knows none of them.
        QTest::sendKeyEvent(QTest::Press, &window, key, QString(), modifiers);
        QTest::sendKeyEvent(QTest::Release, &window, key, QString(), modifiers);
        return counter->keys.count(key) > before;
    }
    bool pressRepeated(Qt::Key key)
    {
        const qsizetype before = counter->keys.count(key);
        QTest::simulateEvent(&window, true, key, Qt::NoModifier, QString(), true);
        return counter->keys.count(key) > before;
    }

    QQuickWindow window;
    // Only a visual child of the window: it goes before the window does.
    std::unique_ptr<KeyCounter> counter;
    bool ready = false;
    std::unique_ptr<State> state;
};

QStringList storedAliasKeys()
{
    QSettings settings;
    settings.beginGroup(u"actionKeyAliases"_s);
    return settings.childKeys();
}

TEST(ActionKeys, APromptForAnUnknownActionKeyAndItsReplacement)
{
    Desk desk;
    ASSERT_TRUE(desk.ready);
    State& state = *desk.state;
    QSignalSpy calibration(&state, &State::actionKeyCalibrationChanged);
    EXPECT_FALSE(desk.press(Qt::Key_VolumeUp)) << "the first press is taken";
    EXPECT_TRUE(state.actionKeyCalibrationVisible());
    EXPECT_EQ(state.actionKeyCalibrationSequence(), u"Volume Up"_s);
    EXPECT_EQ(state.actionKeyCalibrationLabel(), u"Volume Up"_s);
    EXPECT_EQ(state.status(), u"Action key detected"_s);
    EXPECT_EQ(calibration.count(), 1) << "one press acts once";

    EXPECT_TRUE(desk.press(Qt::Key_VolumeUp)) << "the same key again passes";
    EXPECT_EQ(calibration.count(), 1);
    EXPECT_FALSE(desk.press(Qt::Key_Display));
    EXPECT_EQ(state.actionKeyCalibrationSequence(), u"Display"_s);
    EXPECT_EQ(state.actionKeyCalibrationLabel(), u"Display Switch"_s);
    EXPECT_EQ(calibration.count(), 2);
    EXPECT_TRUE(desk.press(Qt::Key_A)) << "other keys are the interface's";
}

TEST(ActionKeys, AnsweringThePrompt)
{
    struct Case {
        const char* name;
        const char* answer;
        bool accepted;
    };
    const Case kCases[] = {
        {"beyond F12", "F13", false},
        {"a modifier", "Shift+F1", false},
        {"not a key", "Volume Up", false},
        {"lower case with blanks", " f7 ", true},
    };
    Desk desk;
    ASSERT_TRUE(desk.ready);
    State& state = *desk.state;
    ASSERT_FALSE(desk.press(Qt::Key_VolumeUp));
    for (const Case& c : kCases) {
        state.assignActionKeyAlias(QString::fromUtf8(c.answer), true);
        if (!c.accepted) {
            EXPECT_EQ(state.status(), u"Choose a function key from F1 to F12"_s) << c.name;
            EXPECT_TRUE(state.actionKeyCalibrationVisible()) << c.name;
            EXPECT_TRUE(storedAliasKeys().isEmpty()) << c.name;
            continue;
        }
        EXPECT_EQ(state.status(), u"Volume Up will act like F7"_s) << c.name;
        EXPECT_FALSE(state.actionKeyCalibrationVisible()) << c.name;
    }
    EXPECT_EQ(state.actionKeyAliasCount(), 1);
    EXPECT_EQ(storedAliasKeys(), QStringList{u"Volume%20Up"_s});
    EXPECT_EQ(QSettings().value(u"actionKeyAliases/Volume%20Up"_s).toString(), u"F7"_s);
    EXPECT_TRUE(test::storeFile().bytes.contains("[actionKeyAliases]"));

    Access::status(state).status = u"before"_s;
    state.assignActionKeyAlias(u"F3"_s, true);
    EXPECT_EQ(state.status(), u"before"_s) << "no prompt pending";
}

TEST(ActionKeys, ARememberedAliasActsAsItsFunctionKeyWhileAnActionHoldsIt)
{
    {
        QSettings settings;
        settings.setValue(u"actionKeyAliases/Launch%20%285%29"_s, u"f5"_s);
    }
    Desk desk;
    ASSERT_TRUE(desk.ready);
    State& state = *desk.state;
    ASSERT_EQ(state.hotkeySequence(u"showMediaSettings"_s), u"F5"_s);
    QSignalSpy activated(&state, &State::actionKeyAliasActivated);
    EXPECT_FALSE(desk.press(Qt::Key_Launch5));
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.front().front().toString(), u"showMediaSettings"_s);
    EXPECT_EQ(state.shortcutSequences(QVariant(u"F5"_s)), (QStringList{u"F5"_s, u"Launch (5)"_s}));

    state.setHotkeySequence(u"showMediaSettings"_s, QString());
    EXPECT_TRUE(desk.press(Qt::Key_Launch5)) << "no action holds F5 now";
    EXPECT_EQ(activated.count(), 1);
    EXPECT_FALSE(state.actionKeyCalibrationVisible());
}

TEST(ActionKeys, LearningTheFunctionRow)
{
    Desk desk;
    ASSERT_TRUE(desk.ready);
    State& state = *desk.state;
    state.startActionKeyLearning();
    EXPECT_EQ(state.status(), u"Press F1"_s);
    EXPECT_EQ(state.actionKeyLearningTarget(), u"F1"_s);
    EXPECT_EQ(state.actionKeyLearningProgress(), u"1 of 12"_s);
    QSignalSpy learning(&state, &State::actionKeyLearningChanged);
    EXPECT_FALSE(desk.press(Qt::Key_F1));
    EXPECT_EQ(state.status(), u"Press F2"_s);
    EXPECT_EQ(learning.count(), 1) << "one press acts once";
    EXPECT_FALSE(desk.press(Qt::Key_Launch2));
    EXPECT_EQ(state.status(), u"Press F3"_s);
    EXPECT_FALSE(desk.press(Qt::Key_F4));
    EXPECT_EQ(state.status(), u"Press F3 to continue learning the function row"_s);
    EXPECT_EQ(state.actionKeyLearningTarget(), u"F3"_s);
    EXPECT_FALSE(desk.press(Qt::Key_F3, Qt::ShiftModifier));
    EXPECT_EQ(state.actionKeyLearningTarget(), u"F3"_s) << "a modifier held is not the key";
    EXPECT_TRUE(desk.press(Qt::Key_A)) << "other keys pass";
    EXPECT_EQ(Access::hotkeys(state).rememberedActionKeyAliases.value(u"Launch (2)"_s), u"F2"_s);
    EXPECT_EQ(QSettings().value(u"actionKeyAliases/Launch%20%282%29"_s).toString(), u"F2"_s);
    for (int key = Qt::Key_F3; key <= Qt::Key_F12; ++key)
        EXPECT_FALSE(desk.press(static_cast<Qt::Key>(key)));
    EXPECT_EQ(state.status(), u"Function row learned"_s);
    EXPECT_FALSE(state.actionKeyLearningVisible());
    EXPECT_EQ(state.actionKeyLearningProgress(), QString());
}

TEST(ActionKeys, AutoRepeatIsNeverLearnedPromptedOrAliased)
{
    {
        QSettings settings;
        settings.setValue(u"actionKeyAliases/Launch%20%285%29"_s, u"F5"_s);
    }
    Desk desk;
    ASSERT_TRUE(desk.ready);
    State& state = *desk.state;
    QSignalSpy activated(&state, &State::actionKeyAliasActivated);
    EXPECT_TRUE(desk.pressRepeated(Qt::Key_VolumeUp));
    EXPECT_FALSE(state.actionKeyCalibrationVisible()) << "not prompted";
    EXPECT_TRUE(desk.pressRepeated(Qt::Key_Launch5));
    EXPECT_EQ(activated.count(), 0) << "not aliased";
    state.startActionKeyLearning();
    EXPECT_TRUE(desk.pressRepeated(Qt::Key_F1));
    EXPECT_EQ(state.actionKeyLearningTarget(), u"F1"_s) << "not learned";
}

TEST(ActionKeys, AnAliasWithAModifierWorksForTheRunOnly)
{
    {
        Desk desk;
        ASSERT_TRUE(desk.ready);
        State& state = *desk.state;
        state.startActionKeyLearning();
        EXPECT_FALSE(desk.press(Qt::Key_VolumeUp, Qt::ShiftModifier));
        state.cancelActionKeyLearning();
        EXPECT_EQ(state.status(), u"Function row learning cancelled"_s);
        QSignalSpy activated(&state, &State::actionKeyAliasActivated);
        EXPECT_FALSE(desk.press(Qt::Key_VolumeUp, Qt::ShiftModifier));
        ASSERT_EQ(activated.count(), 1);
        EXPECT_EQ(activated.front().front().toString(), u"selectPreviousSingerAlt"_s);
        EXPECT_TRUE(storedAliasKeys().isEmpty());
    }
    bool ok = false;
    const QStringList lines = test::runSettingsChild("print-hotkeys", ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(lines.contains(u"aliases=0"_s));
}

TEST(ActionKeys, EscapeAndTheProfileGateWhileAProfileMustBeChosen)
{
    QWindow gate;
    gate.setObjectName(u"profileLoginPanel"_s);
    gate.resize(100, 100);
    gate.show();
    Desk desk;
    ASSERT_TRUE(desk.ready);
    State& state = *desk.state;
    Access::profiles(state).startupProfileSelectionRequired = false;
    EXPECT_TRUE(desk.press(Qt::Key_Escape)) << "no profile is required";
    Access::profiles(state).startupProfileSelectionRequired = true;
    EXPECT_FALSE(desk.press(Qt::Key_Escape));
    EXPECT_FALSE(gate.close());
    EXPECT_TRUE(gate.isVisible());
    gate.hide();
    QTRY_VERIFY_WITH_TIMEOUT(gate.isVisible(), 2000);
    Access::profiles(state).startupProfileSelectionRequired = false;
    EXPECT_TRUE(gate.close());
}

TEST(ActionKeys, PersistableTextsAreQtsOwnNamesForTheirKeys)
{
    const Qt::Key kKeys[] = {
        Qt::Key_VolumeDown, Qt::Key_VolumeMute, Qt::Key_VolumeUp, Qt::Key_MediaPlay, Qt::Key_MediaStop,
        Qt::Key_MediaPrevious, Qt::Key_MediaNext, Qt::Key_MediaRecord, Qt::Key_MediaPause,
        Qt::Key_MediaTogglePlayPause, Qt::Key_LaunchMail, Qt::Key_LaunchMedia, Qt::Key_Launch0, Qt::Key_Launch1,
        Qt::Key_Launch2, Qt::Key_Launch3, Qt::Key_Launch4, Qt::Key_Launch5, Qt::Key_Launch6, Qt::Key_Launch7,
        Qt::Key_Launch8, Qt::Key_Launch9, Qt::Key_LaunchA, Qt::Key_LaunchB, Qt::Key_LaunchC, Qt::Key_LaunchD,
        Qt::Key_LaunchE, Qt::Key_LaunchF, Qt::Key_LaunchG, Qt::Key_LaunchH, Qt::Key_MonBrightnessUp,
        Qt::Key_MonBrightnessDown, Qt::Key_KeyboardBrightnessUp, Qt::Key_KeyboardBrightnessDown, Qt::Key_Display,
        Qt::Key_Bluetooth, Qt::Key_WLAN, Qt::Key_TouchpadToggle, Qt::Key_TouchpadOn, Qt::Key_TouchpadOff,
        Qt::Key_KeyboardLightOnOff,
    };
    QStringList fromQt;
    for (const Qt::Key key : kKeys) {
        fromQt << QKeySequence(key).toString(QKeySequence::PortableText);
        EXPECT_EQ(isActionRowKey(key), key != Qt::Key_KeyboardLightOnOff) << fromQt.back().toStdString();
    }
    EXPECT_EQ(persistableActionKeySequences(), fromQt);
    EXPECT_FALSE(isPersistableActionKeySequence(u"volume up"_s));
    EXPECT_FALSE(isPersistableActionKeySequence(u"Shift+Volume Up"_s));
}

TEST(ActionKeyAliasSettings, OnlyStorableEntriesLoadAndSave)
{
    {
        QSettings settings;
        settings.beginGroup(u"actionKeyAliases"_s);
        settings.setValue(u"Media%20Play"_s, u" f9 "_s);
        settings.setValue(u"Volume%20Down"_s, u"F13"_s);
        settings.setValue(u"Keyboard%20Light"_s, u"F2"_s);
        settings.setValue(u"Toggle%20Media%20Play%2FPause"_s, u"F5"_s);
    }
    QSettings settings;
    const QHash<QString, QString> loaded = fenkLoadActionKeyAliasSettings(settings);
    EXPECT_EQ(loaded, (QHash<QString, QString>{{u"Media Play"_s, u"F9"_s}, {u"Toggle Media Play/Pause"_s, u"F5"_s}}));

    fenkSaveActionKeyAliasSettings(settings, {{u"Toggle Media Play/Pause"_s, u"F5"_s},
                                              {u"Shift+Volume Up"_s, u"F1"_s},
                                              {u"Wireless"_s, u"f12"_s}});
    settings.beginGroup(u"actionKeyAliases"_s);
    QStringList keys = settings.childKeys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{u"Toggle%20Media%20Play%2FPause"_s, u"Wireless"_s}));
    EXPECT_EQ(settings.value(u"Wireless"_s).toString(), u"F12"_s);
}

TEST(ActionKeys, LabelsAndChoices)
{
    EXPECT_EQ(actionKeyLabelForSequence(u"Toggle Media Play/Pause"_s), u"Media Play/Pause"_s);
    EXPECT_EQ(actionKeyLabelForSequence(u"Wireless"_s), u"Wi-Fi"_s) << "Qt's name of the WLAN key";
    EXPECT_EQ(actionKeyLabelForSequence(u"Keyboard Light On/Off"_s), u"Keyboard Light"_s);
    EXPECT_EQ(actionKeyLabelForSequence(u"Launch (5)"_s), u"Launch (5)"_s);
    EXPECT_EQ(actionKeyLearningTargetForIndex(-1), QString());
    EXPECT_EQ(actionKeyLearningTargetForIndex(11), u"F12"_s);
    EXPECT_EQ(actionKeyLearningTargetForIndex(12), QString());
    State state;
    const QStringList choices = state.functionKeyCalibrationChoices();
    ASSERT_EQ(choices.size(), 12);
    EXPECT_EQ(choices.front(), u"F1"_s);
    EXPECT_EQ(choices.back(), u"F12"_s);
}

TEST(ActionKeys, DismissingAndClearing)
{
    Desk desk;
    ASSERT_TRUE(desk.ready);
    State& state = *desk.state;
    ASSERT_FALSE(desk.press(Qt::Key_MediaPlay));
    state.dismissActionKeyCalibration();
    EXPECT_FALSE(state.actionKeyCalibrationVisible());
    EXPECT_TRUE(desk.press(Qt::Key_MediaPlay)) << "a dismissed key never prompts again";
    Access::status(state).status = u"before"_s;
    state.clearActionKeyAliases();
    EXPECT_EQ(state.status(), u"before"_s) << "without aliases clearing does nothing";
    EXPECT_TRUE(desk.press(Qt::Key_MediaPlay)) << "and the dismissal stands";

    ASSERT_FALSE(desk.press(Qt::Key_MediaStop));
    state.assignActionKeyAlias(u"F4"_s, false);
    EXPECT_TRUE(storedAliasKeys().isEmpty()) << "not remembered";
    EXPECT_EQ(state.actionKeyAliasCount(), 1);
    state.clearActionKeyAliases();
    EXPECT_EQ(state.status(), u"Learned action-key overrides cleared"_s);
    EXPECT_EQ(state.actionKeyAliasCount(), 0);
    EXPECT_FALSE(desk.press(Qt::Key_MediaPlay)) << "answers are forgotten with the aliases";
}

} // namespace
} // namespace fenk::qtquick
