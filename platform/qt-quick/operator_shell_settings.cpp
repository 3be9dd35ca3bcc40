#include "platform/qt-quick/operator_shell_settings.h"

#include "platform/qt-quick/interface_settings_normalizers.h"
#include "platform/qt-quick/settings_store.h"
#include "platform/qt-quick/startup_windows.h"
#include "core/api/fenk_api.h"

#include <QJsonValue>
#include <QSettings>

#include <algorithm>

namespace fenk::qtquick {

namespace {

QVariant value(QSettings& settings, const char* key, const QVariant& fallback)
{
    return settings.value(QLatin1String(key), fallback);
}

QJsonObject windowsObject(const QVariantMap& windows)
{
    QJsonObject object;
    const QVariantMap normalized = normalizedStartupOpenWindows(windows);
    for (auto it = normalized.cbegin(); it != normalized.cend(); ++it)
        object.insert(it.key(), it.value().toBool());
    return object;
}

} // namespace

int fenkNormalizedDialogScreenIndex(int index, int screenCount)
{
    const int last = screenCount > 0 ? screenCount - 1 : -1;
    if (index < 0)
        return -1;
    return std::min(index, last);
}

int fenkNormalizedSettingsPaneIndex(int index)
{
    return std::clamp(index, 0, 14);
}

FenkOperatorShellSettingsState fenkLoadOperatorShellSettings(QSettings& settings,
                                                             const FenkOperatorShellSettingsState& defaults,
                                                             int screenCount)
{
    FenkOperatorShellSettingsState r = defaults;
    r.applicationFontSize =
        fenk_normalized_application_font_size(value(settings, "application/fontSize", r.applicationFontSize).toInt());
    r.interfacePanelControlFontSize = normalizedInterfaceControlFontSize(
        value(settings, "interface/panelControlFontSize", r.interfacePanelControlFontSize).toInt());
    r.interfaceCompactControlFontSize = normalizedInterfaceControlFontSize(
        value(settings, "interface/compactControlFontSize", r.interfaceCompactControlFontSize).toInt());
    r.interfaceControlHeight =
        normalizedInterfaceControlHeight(value(settings, "interface/controlHeight", r.interfaceControlHeight).toInt());
    r.interfaceControlWidthScale = normalizedInterfaceControlWidthScale(
        value(settings, "interface/controlWidthScale", r.interfaceControlWidthScale).toDouble());
    r.operatorWindowOpenMode =
        fenkNormalizedOperatorWindowOpenMode(value(settings, "application/windowOpenMode", r.operatorWindowOpenMode).toString());
    r.dialogScreenIndex = fenkNormalizedDialogScreenIndex(
        value(settings, "application/dialogScreenIndex", r.dialogScreenIndex).toInt(), screenCount);
    r.startupOpenWindows =
        normalizedStartupOpenWindows(value(settings, "application/startupOpenWindows", r.startupOpenWindows).toMap());
    r.settingsPaneIndex =
        fenkNormalizedSettingsPaneIndex(value(settings, "application/settingsPaneIndex", r.settingsPaneIndex).toInt());
    r.commandLabelMode =
        fenkNormalizedCommandLabelMode(value(settings, "application/commandLabelMode", r.commandLabelMode).toString());
    // An area without a mode of its own follows the general one.
    const auto area = [&](const char* key) {
        return fenkNormalizedCommandLabelMode(value(settings, key, r.commandLabelMode).toString());
    };
    r.toolbarCommandLabelMode = area("application/toolbarCommandLabelMode");
    r.singerCommandLabelMode = area("application/singerCommandLabelMode");
    r.playbackCommandLabelMode = area("application/playbackCommandLabelMode");
    r.fillerCommandLabelMode = area("application/fillerCommandLabelMode");
    r.libraryCommandLabelMode = area("application/libraryCommandLabelMode");
    return r;
}

void fenkSaveOperatorShellSettings(QSettings& settings, const FenkOperatorShellSettingsState& state)
{
    const auto set = [&settings](const char* key, const QVariant& value) {
        setSettingValue(settings, QLatin1String(key), value);
    };
    set("application/fontSize", state.applicationFontSize);
    set("interface/panelControlFontSize", state.interfacePanelControlFontSize);
    set("interface/compactControlFontSize", state.interfaceCompactControlFontSize);
    set("interface/controlHeight", state.interfaceControlHeight);
    set("interface/controlWidthScale", state.interfaceControlWidthScale);
    set("application/windowOpenMode", state.operatorWindowOpenMode);
    set("application/dialogScreenIndex", state.dialogScreenIndex);
    set("application/startupOpenWindows", state.startupOpenWindows);
    set("application/settingsPaneIndex", state.settingsPaneIndex);
    set("application/commandLabelMode", state.commandLabelMode);
    set("application/toolbarCommandLabelMode", state.toolbarCommandLabelMode);
    set("application/singerCommandLabelMode", state.singerCommandLabelMode);
    set("application/playbackCommandLabelMode", state.playbackCommandLabelMode);
    set("application/fillerCommandLabelMode", state.fillerCommandLabelMode);
    set("application/libraryCommandLabelMode", state.libraryCommandLabelMode);
}

QJsonObject fenkPortableOperatorApplicationSettings(const FenkOperatorShellSettingsState& state)
{
    return QJsonObject{
        {QStringLiteral("fontSize"), state.applicationFontSize},
        {QStringLiteral("windowOpenMode"), state.operatorWindowOpenMode},
        {QStringLiteral("dialogScreenIndex"), state.dialogScreenIndex},
        {QStringLiteral("startupOpenWindows"), windowsObject(state.startupOpenWindows)},
        {QStringLiteral("commandLabels"), state.commandLabelMode},
        {QStringLiteral("commandLabelAreas"),
         QJsonObject{
             {QStringLiteral("toolbar"), state.toolbarCommandLabelMode},
             {QStringLiteral("singers"), state.singerCommandLabelMode},
             {QStringLiteral("playback"), state.playbackCommandLabelMode},
             {QStringLiteral("filler"), state.fillerCommandLabelMode},
             {QStringLiteral("library"), state.libraryCommandLabelMode},
         }},
    };
}

QJsonObject fenkPortableOperatorInterfaceSettings(const FenkOperatorShellSettingsState& state)
{
    return QJsonObject{
        {QStringLiteral("panelControlFontSize"), state.interfacePanelControlFontSize},
        {QStringLiteral("compactControlFontSize"), state.interfaceCompactControlFontSize},
        {QStringLiteral("controlHeight"), state.interfaceControlHeight},
        {QStringLiteral("controlWidthScale"), state.interfaceControlWidthScale},
    };
}

FenkOperatorShellSettingsState fenkLoadPortableOperatorShellSettings(const QJsonObject& root,
                                                                     const FenkOperatorShellSettingsState& defaults,
                                                                     int screenCount)
{
    const QJsonObject application = object(root, QStringLiteral("application"));
    const QJsonObject interface = object(root, QStringLiteral("interface"));
    FenkOperatorShellSettingsState r = defaults;
    r.applicationFontSize =
        fenk_normalized_application_font_size(integer(application, QStringLiteral("fontSize"), r.applicationFontSize));
    r.interfacePanelControlFontSize = normalizedInterfaceControlFontSize(
        integer(interface, QStringLiteral("panelControlFontSize"), r.interfacePanelControlFontSize));
    r.interfaceCompactControlFontSize = normalizedInterfaceControlFontSize(
        integer(interface, QStringLiteral("compactControlFontSize"), r.interfaceCompactControlFontSize));
    r.interfaceControlHeight =
        normalizedInterfaceControlHeight(integer(interface, QStringLiteral("controlHeight"), r.interfaceControlHeight));
    r.interfaceControlWidthScale = normalizedInterfaceControlWidthScale(
        number(interface, QStringLiteral("controlWidthScale"), r.interfaceControlWidthScale));
    r.operatorWindowOpenMode = fenkNormalizedOperatorWindowOpenMode(
        string(application, QStringLiteral("windowOpenMode"), r.operatorWindowOpenMode));
    r.dialogScreenIndex = fenkNormalizedDialogScreenIndex(
        integer(application, QStringLiteral("dialogScreenIndex"), r.dialogScreenIndex), screenCount);
    // Like every other member, a missing one keeps what the operator chose.
    const QJsonValue windows = application.value(QStringLiteral("startupOpenWindows"));
    if (windows.isObject())
        r.startupOpenWindows = normalizedStartupOpenWindows(windows.toObject().toVariantMap());
    r.commandLabelMode =
        fenkNormalizedCommandLabelMode(string(application, QStringLiteral("commandLabels"), r.commandLabelMode));
    const QJsonObject areas = object(application, QStringLiteral("commandLabelAreas"));
    const auto area = [&](const char* name) {
        return fenkNormalizedCommandLabelMode(string(areas, QLatin1String(name), r.commandLabelMode));
    };
    r.toolbarCommandLabelMode = area("toolbar");
    r.singerCommandLabelMode = area("singers");
    r.playbackCommandLabelMode = area("playback");
    r.fillerCommandLabelMode = area("filler");
    r.libraryCommandLabelMode = area("library");
    return r;
}

} // namespace fenk::qtquick
