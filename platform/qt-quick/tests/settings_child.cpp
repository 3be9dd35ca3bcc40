#include "platform/qt-quick/tests/settings_test_support.h"

#include "platform/qt-quick/hotkeys.h"
#include "platform/qt-quick/lyric_selection_settings.h"
#include "platform/qt-quick/portable_settings.h"
#include "platform/qt-quick/remote_access.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/settings_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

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

// Saves a large document over and over until killed: whenever the kill
// comes, the file must hold one complete document.
int portableWriteLoop()
{
    const QString path = qEnvironmentVariable("FENK_PORTABLE_SETTINGS_PATH");
    print(QStringLiteral("writing"));
    std::fflush(stdout);
    for (int round = 0;; ++round) {
        QJsonObject bulk;
        for (int i = 0; i < 1000; ++i)
            bulk.insert(QStringLiteral("member%1").arg(i), QStringLiteral("round %1 value %2").arg(round).arg(i));
        const QJsonObject document{{QStringLiteral("version"), 1}, {QStringLiteral("bulk"), bulk},
                                   {QStringLiteral("round"), round}};
        const std::lock_guard<std::mutex> lock(portableSettingsWriteMutex());
        if (!writePortableSettingsFile(path, document).value(QStringLiteral("ok")).toBool())
            return 3;
    }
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
    // ---- Portable settings document
    if (action == QLatin1String("portable-write-loop"))
        return portableWriteLoop();
    // ---- end portable settings document
    FenkQtQuickOperatorState state;
    // ---- Portable settings document
    if (action == QLatin1String("portable-change-and-quit")) {
        // The start-up write has landed; the change's own background write
        // is still in the queue when the state goes.
        if (!QTest::qWaitFor([&] { return FenkOperatorStateTestAccess::portableWritesPending(state) == 0; }, 10000))
            return 4;
        state.setSafetyMode(false);
        state.setSettingsPaneIndex(9);
        return 0;
    }
    if (action == QLatin1String("portable-print-lyrics")) {
        QSettings settings;
        const QStringList keys = fenkCaptureLyricSelections(settings).keys();
        for (const QString& key : keys)
            print(key);
        return 0;
    }
    if (action == QLatin1String("portable-print")) {
        print(QStringLiteral("safetyMode=%1").arg(state.safetyMode() ? QStringLiteral("true") : QStringLiteral("false")));
        print(QStringLiteral("settingsPaneIndex=%1").arg(state.settingsPaneIndex()));
        return 0;
    }
    // ---- end portable settings document
    if (action == QLatin1String("filler-print")) {
        for (const QString& line : fillerSettingsLines(FenkOperatorStateTestAccess::captureFillerSettings(state), false))
            print(line);
        print(QStringLiteral("deckBIndex=%1").arg(state.fillerDeckBIndex()));
        return 0;
    }
    if (action == QLatin1String("appearance-print")) {
        for (const QString& line :
             appearanceSettingsLines(FenkOperatorStateTestAccess::captureAppearanceSettings(state)))
            print(line);
        print(QStringLiteral("canvasColor=") + state.canvasColor());
        return 0;
    }
    if (action == QLatin1String("theme-presets-print")) {
        print(QStringLiteral("options=") + state.skinPresetOptions().join(QLatin1Char(',')));
        const QStringList ids = qEnvironmentVariable("FENK_TEST_PRESET_IDS").split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& id : ids) {
            const QVariantMap colors = FenkOperatorStateTestAccess::defaultSkinColors(state, id);
            print(id + QLatin1Char('=') +
                  QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(colors)).toJson(QJsonDocument::Compact)));
        }
        return 0;
    }
    if (action == QLatin1String("audience-print")) {
        for (const QString& line :
             audienceSettingsLines(FenkOperatorStateTestAccess::captureAudienceSettings(state), false))
            print(line);
        return 0;
    }
    if (action == QLatin1String("remote-print")) {
        const auto* access = qobject_cast<FenkRemoteAccess*>(state.remoteAccess());
        print(QStringLiteral("enabled=%1").arg(state.remoteQueueEnabled() ? QStringLiteral("true") : QStringLiteral("false")));
        print(QStringLiteral("port=%1").arg(state.remoteQueuePort()));
        print(QStringLiteral("access=") +
              QString::fromUtf8(QJsonDocument(access ? access->settings() : QJsonObject()).toJson(QJsonDocument::Compact)));
        return 0;
    }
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
    if (action == QLatin1String("profiles-save")) {
        // The hotkey proves that the save ran for every other group.
        state.setHotkeySequence(QStringLiteral("openSearch"), QStringLiteral("Ctrl+Shift+K"));
        const bool stored = state.persistQtSettings(true);
        print(QStringLiteral("locked=%1").arg(state.profileSecurityLocked() ? QStringLiteral("true") : QStringLiteral("false")));
        print(QStringLiteral("status=") + state.profileSecurityStatus());
        print(QStringLiteral("stored=%1").arg(stored ? QStringLiteral("true") : QStringLiteral("false")));
        return 0;
    }
    std::fprintf(stderr, "unknown child action\n");
    return 2;
}

} // namespace fenk::qtquick::test
