#include "platform/qt-quick/tests/settings_test_support.h"

#include "platform/qt-quick/hotkeys.h"
#include "platform/qt-quick/settings_store.h"

#include <QTemporaryDir>

#include <cstdio>

// The second process of the restart tests: it starts the way the program
// starts (reading the store the test prepared), acts, prints what it found
// and ends the way the program ends (the destructor saves).

namespace fenk::qtquick::test {

namespace {

void print(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
}

void printHotkeys(FenkQtQuickOperatorState& state)
{
    for (const FenkHotkeyCatalogueEntry& entry : hotkeyCatalogue()) {
        const QString id = QString::fromLatin1(entry.id);
        print(id + QLatin1Char('=') + state.hotkeySequence(id));
    }
    print(QStringLiteral("aliases=%1").arg(state.actionKeyAliasCount()));
}

} // namespace

int settingsChildMain(const QString& action)
{
    // The event lock and the saved event of this run stay with this run.
    QTemporaryDir dataRoot;
    qputenv("FENK_UI_SMOKE_DATA_ROOT", dataRoot.path().toUtf8());
    if (action == QLatin1String("save-typed")) {
        QSettings settings;
        writeTypedSettings(settings, 5);
        return 0;
    }
    FenkQtQuickOperatorState state;
    if (action == QLatin1String("restart")) {
        return 0;
    }
    if (action == QLatin1String("print-hotkeys")) {
        printHotkeys(state);
        return 0;
    }
    if (action == QLatin1String("edit-hotkeys")) {
        state.setHotkeySequence(QStringLiteral("toggleThemeEditor"), QStringLiteral("Ctrl+Shift+E"));
        state.setHotkeySequence(QStringLiteral("showHistoryDialog"), QString());
        state.setHotkeySequence(QStringLiteral("showLibraryDialog"), QString());
        state.setHotkeySequence(QStringLiteral("showRemoteSingerManagement"), QString());
        printHotkeys(state);
        return 0;
    }
    if (action == QLatin1String("unwritable-save")) {
        state.setHotkeySequence(QStringLiteral("openSearch"), QStringLiteral("Ctrl+Shift+K"));
        const bool stored = state.persistQtSettings(true);
        print(QStringLiteral("stored=%1").arg(stored ? QStringLiteral("true") : QStringLiteral("false")));
        print(QStringLiteral("openSearch=") + state.hotkeySequence(QStringLiteral("openSearch")));
        return 0;
    }
    std::fprintf(stderr, "unknown child action\n");
    return 2;
}

} // namespace fenk::qtquick::test
