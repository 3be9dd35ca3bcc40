#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

class QSettings;

namespace fenk::qtquick {

// The operator shell group: the operator window's font and control sizes,
// how it opens, where dialogs open, which tool windows open at start-up, the
// last settings pane and the command label modes of six areas.
struct FenkOperatorShellSettingsState {
    int applicationFontSize = 15;
    int interfacePanelControlFontSize = 14;
    int interfaceCompactControlFontSize = 14;
    int interfaceControlHeight = 40;
    double interfaceControlWidthScale = 1.2;
    QString operatorWindowOpenMode = QStringLiteral("maximized");
    // -1: chosen automatically.
    int dialogScreenIndex = -1;
    QVariantMap startupOpenWindows;
    // 0..14, the settings dialog's panes.
    int settingsPaneIndex = 0;
    QString commandLabelMode = QStringLiteral("both");
    QString toolbarCommandLabelMode = QStringLiteral("both");
    QString singerCommandLabelMode = QStringLiteral("both");
    QString playbackCommandLabelMode = QStringLiteral("both");
    QString fillerCommandLabelMode = QStringLiteral("both");
    QString libraryCommandLabelMode = QStringLiteral("both");
};

// Pure; any thread. -1 up to the last of `screenCount` screens; -1 without screens.
int fenkNormalizedDialogScreenIndex(int index, int screenCount);
// Pure; any thread. 0..14.
int fenkNormalizedSettingsPaneIndex(int index);

// GUI thread only (the store); the portable functions are pure.
FenkOperatorShellSettingsState fenkLoadOperatorShellSettings(QSettings& settings,
                                                             const FenkOperatorShellSettingsState& defaults,
                                                             int screenCount);
void fenkSaveOperatorShellSettings(QSettings& settings, const FenkOperatorShellSettingsState& state);
// The shell's six members of "application".
QJsonObject fenkPortableOperatorApplicationSettings(const FenkOperatorShellSettingsState& state);
// The "interface" section.
QJsonObject fenkPortableOperatorInterfaceSettings(const FenkOperatorShellSettingsState& state);
// Reads "application" and "interface" of the whole document. The settings
// pane is not carried, and a document without a "startupOpenWindows" object
// keeps the current start-up windows.
FenkOperatorShellSettingsState fenkLoadPortableOperatorShellSettings(const QJsonObject& root,
                                                                     const FenkOperatorShellSettingsState& defaults,
                                                                     int screenCount);

} // namespace fenk::qtquick
