#include "platform/qt-quick/hotkeys.h"

#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/settings_test_support.h"

#include <QJSEngine>
#include <QJSValue>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QKeySequence>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

QStringList hotbarLabels(const QVariantList& rows)
{
    QStringList labels;
    for (const QVariant& row : rows)
        labels << row.toMap().value(u"label"_s).toString();
    return labels;
}

std::map<QString, QString> childValues(const QStringList& lines)
{
    std::map<QString, QString> values;
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            values[line.left(equals)] = line.mid(equals + 1);
    }
    return values;
}

// ---- the rows

TEST(Hotkeys, DefaultAssignmentsGiveTheFullHotbarAndEveryRow)
{
    State state;
    EXPECT_EQ(hotbarLabels(state.functionKeyHotbarRows()),
              (QStringList{u"F1 ^^ Singer"_s, u"F2 vv Singer"_s, u"F3 ^^ Queue"_s, u"F4 vv Queue"_s, u"F5 Media"_s,
                           u"F6 Library"_s, u"F7 Play/EQ/Remote"_s, u"F8 Music"_s, u"F9 SB / History"_s,
                           u"F10 Profiles"_s, u"F11 Fullscreen"_s, u"F12 Settings"_s}));
    const QVariantList rows = state.hotkeyRows();
    ASSERT_EQ(rows.size(), 45);
    EXPECT_EQ(rows.front().toMap(), (QVariantMap{{u"id"_s, u"addSinger"_s}, {u"title"_s, u"Add singer"_s},
                                                 {u"scope"_s, u"Global"_s},
                                                 {u"detail"_s, u"Focus the add singer entry. Esc toggles entry when no "
                                                               "dialog or search is open; playback continues."_s},
                                                 {u"sequence"_s, u"Ctrl+N"_s}}));
    EXPECT_EQ(rows.at(19).toMap().value(u"id"_s), u"toggleThemeEditor"_s);
    EXPECT_EQ(rows.at(19).toMap().value(u"sequence"_s), u"Ctrl+Shift+T"_s);
    EXPECT_EQ(rows.back().toMap().value(u"id"_s), u"searchDeleteCharacter"_s);
    const QHash<QString, QString> defaults = defaultHotkeys();
    ASSERT_EQ(defaults.size(), 45);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QVariantMap row = rows.at(i).toMap();
        EXPECT_EQ(QString::fromLatin1(hotkeyCatalogue()[std::size_t(i)].id), row.value(u"id"_s)) << i;
        EXPECT_EQ(defaults.value(row.value(u"id"_s).toString()), row.value(u"sequence"_s)) << i;
    }
    const QVariantMap f1 = state.functionKeyHotbarRows().front().toMap();
    EXPECT_EQ(f1, (QVariantMap{{u"id"_s, u"selectPreviousSingerAlt"_s}, {u"key"_s, u"F1"_s},
                               {u"label"_s, u"F1 ^^ Singer"_s}, {u"title"_s, u"Previous singer"_s}}));
}

TEST(Hotkeys, AnActionWithoutAHotbarLabelShowsItsTitleInKeyOrder)
{
    State state;
    state.setHotkeySequence(u"selectPreviousQueueSong"_s, QString());
    state.setHotkeySequence(u"showQueueTab"_s, u"F3"_s);
    const QStringList labels = hotbarLabels(state.functionKeyHotbarRows());
    ASSERT_GE(labels.size(), 4);
    EXPECT_EQ(labels.mid(1, 3), (QStringList{u"F2 vv Singer"_s, u"F3 Show queue"_s, u"F4 vv Queue"_s}));
}

// ---- editing

TEST(Hotkeys, EditsAreValidatedAndReported)
{
    struct Case {
        const char* name;
        const char* action;
        const char* sequence;
        const char* status; // nullptr: silent
        const char* want;   // the action's text afterwards
    };
    const Case kCases[] = {
        {"Quit in lower case with blanks", "openSearch", "  ctrl+q ", "Shortcut is reserved for Quit", "Ctrl+F"},
        {"Meta+Q is Quit too", "openSearch", "Meta+Q", "Shortcut is reserved for Quit", "Ctrl+F"},
        {"a collision by keys, not by text", "openSearch", "ctrl+shift+t", "Shortcut is already assigned", "Ctrl+F"},
        {"a text that is no key", "openSearch", "Ctrl+Bogus", "Invalid keyboard shortcut", "Ctrl+F"},
        {"the same keys in other letters", "openSearch", "ctrl+f", nullptr, "Ctrl+F"},
        {"a new key in canonical form", "openSearch", "ctrl+shift+k", "Shortcut updated", "Ctrl+Shift+K"},
        {"an unknown action", "playPause", "Ctrl+Q", nullptr, ""},
    };
    for (const Case& c : kCases) {
        State state;
        test::RecordingSeam seam(state);
        Access::status(state).status = u"before"_s;
        QSignalSpy changed(&state, &State::changed);
        const QString action = QString::fromUtf8(c.action);
        state.setHotkeySequence(action, QString::fromUtf8(c.sequence));
        EXPECT_EQ(state.hotkeySequence(action), QString::fromUtf8(c.want)) << c.name;
        EXPECT_EQ(state.status(), c.status ? QString::fromUtf8(c.status) : u"before"_s) << c.name;
        EXPECT_EQ(changed.count(), c.status ? 1 : 0) << c.name;
        const bool applied = c.status && QByteArray(c.status) == "Shortcut updated";
        EXPECT_EQ(seam.saves, applied ? 1 : 0) << c.name;
    }
}

TEST(Hotkeys, ClearingStoresTheEmptyTextAndASecondClearIsSilent)
{
    State state;
    state.setHotkeySequence(u"showLibraryDialog"_s, u"  "_s);
    EXPECT_EQ(state.status(), u"Shortcut cleared"_s);
    EXPECT_EQ(state.hotkeySequence(u"showLibraryDialog"_s), QString());
    EXPECT_FALSE(hotbarLabels(state.functionKeyHotbarRows()).contains(u"F6 Library"_s));
    EXPECT_EQ(hotbarLabels(state.functionKeyHotbarRows()).size(), 11);
    {
        QSettings settings;
        ASSERT_TRUE(settings.contains(u"shortcuts/showLibraryDialog"_s));
        EXPECT_EQ(settings.value(u"shortcuts/showLibraryDialog"_s).toString(), QString());
    }
    Access::status(state).status = u"before"_s;
    QSignalSpy changed(&state, &State::changed);
    test::RecordingSeam seam(state);
    state.setHotkeySequence(u"showLibraryDialog"_s, QString());
    EXPECT_EQ(state.status(), u"before"_s);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(seam.saves, 0);
}

TEST(Hotkeys, ResettingMayDuplicateAndResettingAllForgetsAliases)
{
    State state;
    state.setHotkeySequence(u"showLibraryDialog"_s, QString());
    state.setHotkeySequence(u"showQueueTab"_s, u"F6"_s);
    ASSERT_EQ(state.hotkeySequence(u"showQueueTab"_s), u"F6"_s);
    state.resetHotkeySequence(u"showLibraryDialog"_s);
    EXPECT_EQ(state.status(), u"Shortcut reset"_s);
    EXPECT_EQ(state.hotkeySequence(u"showLibraryDialog"_s), u"F6"_s) << "a duplicate is accepted";
    EXPECT_EQ(state.hotkeySequence(u"showQueueTab"_s), u"F6"_s);

    Access::status(state).status = u"before"_s;
    state.resetHotkeySequence(u"playPause"_s);
    EXPECT_EQ(state.status(), u"before"_s) << "an unknown action";

    Access::hotkeys(state).rememberedActionKeyAliases.insert(u"Volume Up"_s, u"F6"_s);
    Access::hotkeys(state).temporaryActionKeyAliases.insert(u"Display"_s, u"F6"_s);
    Access::hotkeys(state).answeredActionKeySequences.insert(u"Media Play"_s);
    Access::hotkeys(state).actionKeyCalibrationSequence = u"Bluetooth"_s;
    Access::hotkeys(state).actionKeyLearningTargetIndex = 3;
    QSignalSpy calibration(&state, &State::actionKeyCalibrationChanged);
    QSignalSpy learning(&state, &State::actionKeyLearningChanged);
    state.resetAllHotkeys();
    EXPECT_EQ(state.status(), u"All shortcuts reset"_s);
    EXPECT_EQ(state.hotkeySequence(u"showQueueTab"_s), u"Alt+Q"_s);
    EXPECT_EQ(state.actionKeyAliasCount(), 0);
    EXPECT_TRUE(Access::hotkeys(state).answeredActionKeySequences.isEmpty());
    EXPECT_FALSE(state.actionKeyCalibrationVisible());
    EXPECT_FALSE(state.actionKeyLearningVisible());
    EXPECT_EQ(calibration.count(), 1);
    EXPECT_EQ(learning.count(), 1);
}

TEST(Hotkeys, TheShortcutsDialogFlag)
{
    State state;
    EXPECT_FALSE(state.shortcutsDialogVisible());
    state.showShortcutsDialog();
    EXPECT_TRUE(state.shortcutsDialogVisible());
    EXPECT_EQ(state.status(), u"Keyboard shortcuts visible"_s);
    state.hideShortcutsDialog();
    EXPECT_FALSE(state.shortcutsDialogVisible());
    EXPECT_EQ(state.status(), u"Keyboard shortcuts hidden"_s);
}

TEST(Hotkeys, ChangedRowsAreAnnouncedOnce)
{
    State state;
    QSignalSpy hotkeys(&state, &State::hotkeysChanged);
    state.showShortcutsDialog();
    EXPECT_EQ(hotkeys.count(), 0) << "nothing in the rows changed";
    state.setHotkeySequence(u"openSearch"_s, u"Ctrl+Shift+K"_s);
    EXPECT_EQ(hotkeys.count(), 1);
}

// ---- expanding hotkey values for the interface

TEST(Hotkeys, ShortcutSequencesFromRealQml)
{
    State state;
    QQmlEngine qml;
    qml.rootContext()->setContextProperty(u"operatorState"_s, &state);
    QQmlComponent component(&qml);
    component.setData("import QtQml\n"
                      "QtObject { property var result: operatorState.shortcutSequences(['Ctrl+F', 'Ctrl+F', '']) }",
                      QUrl());
    const std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("result").toStringList(), QStringList{u"Ctrl+F"_s});
}

TEST(Hotkeys, ShortcutSequencesFromRealScript)
{
    State state;
    QJSEngine engine;
    QJSEngine::setObjectOwnership(&state, QJSEngine::CppOwnership);
    engine.globalObject().setProperty(u"operatorState"_s, engine.newQObject(&state));
    const QJSValue fromScript =
        engine.evaluate(u"operatorState.shortcutSequences(['Ctrl+F', 'Ctrl+F', ''])"_s);
    ASSERT_FALSE(fromScript.isError()) << fromScript.toString().toStdString();
    EXPECT_EQ(fromScript.toVariant().toStringList(), QStringList{u"Ctrl+F"_s});
    const QJSValue array = engine.evaluate(u"['Ctrl+F', 'Ctrl+F', '']"_s);
    EXPECT_EQ(state.shortcutSequences(QVariant::fromValue(array)), QStringList{u"Ctrl+F"_s}) << "a QJSValue";
}

TEST(Hotkeys, ShortcutSequencesOfStandardKeysAndAliases)
{
    State state;
    QStringList undo;
    for (const QKeySequence& binding : QKeySequence::keyBindings(QKeySequence::Undo))
        undo << binding.toString(QKeySequence::PortableText);
    ASSERT_FALSE(undo.isEmpty());
    EXPECT_EQ(state.shortcutSequences(QVariant(int(QKeySequence::Undo))), undo);
    EXPECT_EQ(state.shortcutSequences(QVariant(u"F5"_s), true), QStringList()) << "no alias";
    EXPECT_EQ(state.shortcutSequences(QVariant::fromValue(QKeySequence(u"Ctrl+P"_s))), QStringList{u"Ctrl+P"_s});

    Access::hotkeys(state).rememberedActionKeyAliases.insert(u"Launch (5)"_s, u"F5"_s);
    Access::hotkeys(state).temporaryActionKeyAliases.insert(u"Display"_s, u"F5"_s);
    EXPECT_EQ(state.shortcutSequences(QVariant(u"F5"_s), true), (QStringList{u"Launch (5)"_s, u"Display"_s}));
    EXPECT_EQ(state.shortcutSequences(QVariantList{u"F5"_s, u"F5"_s}),
              (QStringList{u"F5"_s, u"Launch (5)"_s, u"Display"_s}));
}

// ---- loading and saving

// A store written by an earlier layout: no layout version.
void writeEarlierLayout(const QHash<QString, QString>& assignments)
{
    QSettings settings;
    for (auto it = assignments.cbegin(); it != assignments.cend(); ++it)
        settings.setValue(u"shortcuts/"_s + it.key(), it.value());
}

QHash<QString, QString> loadedHotkeys()
{
    QSettings settings;
    return fenkLoadHotkeySettings(settings, defaultHotkeys());
}

TEST(HotkeySettings, AnEarlierLayoutIsRepairedOnce)
{
    struct Case {
        const char* name;
        QHash<QString, QString> stored;
        QHash<QString, QString> want; // only the ids named
    };
    const Case kCases[] = {
        {"former defaults and known collisions",
         {{u"toggleThemeEditor"_s, u"F5"_s}, {u"showQueueTab"_s, u"Ctrl+Q"_s},
          {u"showRemoteSingerManagement"_s, u""_s}},
         {{u"toggleThemeEditor"_s, u"Ctrl+Shift+T"_s}, {u"showQueueTab"_s, u"Alt+Q"_s},
          {u"showRemoteSingerManagement"_s, u"Shift+F7"_s}}},
        {"a function key held twice restores the row",
         {{u"selectPreviousSingerAlt"_s, u"F9"_s}, {u"showHistoryTab"_s, u"F9"_s}, {u"openSearch"_s, u"Ctrl+K"_s}},
         {{u"selectPreviousSingerAlt"_s, u"F1"_s}, {u"showHistoryTab"_s, u"F9"_s}, {u"openSearch"_s, u"Ctrl+K"_s}}},
        {"another theme editor key restores the row",
         {{u"toggleThemeEditor"_s, u"Ctrl+Shift+E"_s}, {u"showLibraryDialog"_s, u""_s}},
         {{u"toggleThemeEditor"_s, u"Ctrl+Shift+T"_s}, {u"showLibraryDialog"_s, u"F6"_s}}},
        {"the drawer and media both cleared",
         {{u"toggleSingerDrawer"_s, u""_s}, {u"showMediaSettings"_s, u""_s}},
         {{u"toggleSingerDrawer"_s, u"Ctrl+S"_s}, {u"showMediaSettings"_s, u""_s}}},
        {"a cleared search stays cleared", {{u"openSearch"_s, u""_s}}, {{u"openSearch"_s, u""_s}}},
    };
    for (const Case& c : kCases) {
        QSettings().clear();
        writeEarlierLayout(c.stored);
        const QHash<QString, QString> loaded = loadedHotkeys();
        EXPECT_EQ(loaded.size(), 45) << c.name;
        for (auto it = c.want.cbegin(); it != c.want.cend(); ++it)
            EXPECT_EQ(loaded.value(it.key()), it.value()) << c.name << " / " << it.key().toStdString();
    }
}

TEST(HotkeySettings, TextThatDoesNotParseGivesTheDefaultInEveryLayout)
{
    for (const bool current : {false, true}) {
        QSettings().clear();
        {
            QSettings settings;
            settings.setValue(u"shortcuts/openSearch"_s, u"Ctrl+Bogus"_s);
            settings.setValue(u"shortcuts/jogForward"_s, u" ctrl+shift+right "_s);
            if (current)
                settings.setValue(u"shortcuts/layoutVersion"_s, kFenkHotkeyLayoutVersion);
        }
        const QHash<QString, QString> loaded = loadedHotkeys();
        EXPECT_EQ(loaded.value(u"openSearch"_s), u"Ctrl+F"_s) << current;
        EXPECT_EQ(loaded.value(u"jogForward"_s), u"Ctrl+Shift+Right"_s) << current;
    }
}

TEST(HotkeySettings, TheFirstSaveWritesEveryKeyAndTheLayout)
{
    {
        QSettings settings;
        fenkSaveHotkeySettings(settings, defaultHotkeys());
    }
    QSettings settings;
    settings.beginGroup(u"shortcuts"_s);
    EXPECT_EQ(settings.childKeys().size(), 46);
    EXPECT_EQ(settings.value(u"openSearch"_s).toString(), u"Ctrl+F"_s);
    EXPECT_EQ(settings.value(u"layoutVersion"_s).toInt(), kFenkHotkeyLayoutVersion);
}

TEST(HotkeySettings, AfterTheMigrationTheOperatorsChoicesSurviveARestart)
{
    writeEarlierLayout({{u"toggleThemeEditor"_s, u"F5"_s},
                        {u"showQueueTab"_s, u"Ctrl+Q"_s},
                        {u"showRemoteSingerManagement"_s, u""_s}});
    bool ok = false;
    std::map<QString, QString> first = childValues(test::runSettingsChild("print-hotkeys", ok));
    ASSERT_TRUE(ok);
    EXPECT_EQ(first[u"toggleThemeEditor"_s], u"Ctrl+Shift+T"_s);
    EXPECT_EQ(first[u"showQueueTab"_s], u"Alt+Q"_s);
    EXPECT_EQ(first[u"showRemoteSingerManagement"_s], u"Shift+F7"_s);

    test::runSettingsChild("edit-hotkeys", ok);
    ASSERT_TRUE(ok);
    std::map<QString, QString> again = childValues(test::runSettingsChild("print-hotkeys", ok));
    ASSERT_TRUE(ok);
    EXPECT_EQ(again[u"toggleThemeEditor"_s], u"Ctrl+Shift+E"_s);
    EXPECT_EQ(again[u"showHistoryDialog"_s], QString());
    EXPECT_EQ(again[u"showLibraryDialog"_s], QString()) << "the function row is left as the operator set it";
    EXPECT_EQ(again[u"showRemoteSingerManagement"_s], QString());
    EXPECT_EQ(again[u"showMediaSettings"_s], u"F5"_s);
    EXPECT_EQ(again[u"showQueueTab"_s], u"Alt+Q"_s);
}

TEST(HotkeySettings, FormerDefaultsAreMigratedOnlyForTheirOwnAction)
{
    struct Case {
        const char* action;
        const char* stored;
        const char* want;
    };
    const Case kCases[] = {
        {"toggleThemeEditor", "F5", "NEW"},
        {"showMediaSettings", "Ctrl+Shift+L", "NEW"},
        {"showMediaSettings", "ctrl+shift+l", "ctrl+shift+l"},
        {"openSearch", "F5", "F5"},
        {"showStatisticsDialog", "F10", "NEW"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(migratedFunctionKeySequence(QString::fromUtf8(c.action), QString::fromUtf8(c.stored), u"NEW"_s),
                  QString::fromUtf8(c.want))
            << c.action << " " << c.stored;
    }
}

} // namespace
} // namespace fenk::qtquick
