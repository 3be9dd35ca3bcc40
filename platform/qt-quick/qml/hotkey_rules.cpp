#include "platform/qt-quick/qml/hotkey_rules.h"

#include "platform/qt-quick/hotkey_dispatch_plans.h"

namespace fenk::qtquick {

namespace {

std::string text(const QString& value)
{
    return value.toStdString();
}

QString qtext(const std::string& value)
{
    return QString::fromStdString(value);
}

QStringList qlist(const std::vector<std::string>& values)
{
    QStringList list;
    for (const std::string& value : values)
        list.append(qtext(value));
    return list;
}

std::vector<std::string> slist(const QStringList& values)
{
    std::vector<std::string> list;
    for (const QString& value : values)
        list.push_back(text(value));
    return list;
}

FenkWorkspaceKey workspaceKeyOf(int key)
{
    switch (key) {
    case Qt::Key_Escape: return FenkWorkspaceKey::Escape;
    case Qt::Key_Up: return FenkWorkspaceKey::Up;
    case Qt::Key_Down: return FenkWorkspaceKey::Down;
    case Qt::Key_Home: return FenkWorkspaceKey::Home;
    case Qt::Key_End: return FenkWorkspaceKey::End;
    case Qt::Key_Return: return FenkWorkspaceKey::Return;
    case Qt::Key_Enter: return FenkWorkspaceKey::Enter;
    case Qt::Key_Delete: return FenkWorkspaceKey::Delete;
    case Qt::Key_Space: return FenkWorkspaceKey::Space;
    default: return FenkWorkspaceKey::Other;
    }
}

QVariantMap drawerMap(const FenkDrawerPlan& plan)
{
    return {{QStringLiteral("themeEditorVisible"), plan.themeEditorVisible},
            {QStringLiteral("themeEditorFullscreen"), plan.themeEditorFullscreen},
            {QStringLiteral("singerDrawerOpen"), plan.singerDrawerOpen},
            {QStringLiteral("focusWorkspace"), plan.focusWorkspace}};
}

} // namespace

FenkHotkeyRules::FenkHotkeyRules(QObject* parent)
    : QObject(parent)
{
}

bool FenkHotkeyRules::hotkeyAllowedWhileEditing(const QString& actionId) const
{
    return fenk::qtquick::hotkeyAllowedWhileEditing(text(actionId));
}

QVariantMap FenkHotkeyRules::dispatch(const QString& actionId, bool profileGateVisible, bool typing) const
{
    const FenkHotkeyDispatch plan = plannedHotkeyDispatch(text(actionId), profileGateVisible, typing);
    return {{QStringLiteral("command"), qtext(plan.command)},
            {QStringLiteral("delta"), plan.delta},
            {QStringLiteral("dialog"), qtext(plan.dialog)}};
}

double FenkHotkeyRules::playbackVolume(double volume, bool up) const
{
    return plannedPlaybackVolume(volume, up);
}

int FenkHotkeyRules::defaultApplicationFontSize() const
{
    return kDefaultApplicationFontSize;
}

QString FenkHotkeyRules::menuShortcutForHotkey(const QString& hotkey) const
{
    return qtext(fenk::qtquick::menuShortcutForHotkey(text(hotkey)));
}

bool FenkHotkeyRules::typeToSearchText(const QVariant& value) const
{
    // An absent text is no text; anything but a string is not typed text.
    if (value.typeId() != QMetaType::QString)
        return false;
    return fenk::qtquick::typeToSearchText(text(value.toString()));
}

QStringList FenkHotkeyRules::shortcutEntries(const QString& rowName, const QString& hotkey) const
{
    return qlist(plannedShortcutEntries(text(rowName), text(hotkey)));
}

bool FenkHotkeyRules::shortcutEnabled(const QString& rowName, const QVariantMap& state) const
{
    FenkShortcutState s;
    s.profileGateVisible = state.value(QStringLiteral("profileGateVisible")).toBool();
    s.operatorDialogOpen = state.value(QStringLiteral("operatorDialogOpen")).toBool();
    s.typing = state.value(QStringLiteral("typing")).toBool();
    s.searchVisible = state.value(QStringLiteral("searchVisible")).toBool();
    s.addEntryVisible = state.value(QStringLiteral("addEntryVisible")).toBool();
    s.tapOverrideActive = state.value(QStringLiteral("tapOverrideActive")).toBool();
    s.mainWindowActive = state.value(QStringLiteral("mainWindowActive"), true).toBool();
    s.venuesAvailable = state.value(QStringLiteral("venuesAvailable")).toBool();
    s.macPlatform = state.value(QStringLiteral("macPlatform")).toBool();
    s.actionKeyLearning = state.value(QStringLiteral("actionKeyLearning")).toBool();
    return plannedShortcutEnabled(text(rowName), s);
}

bool FenkHotkeyRules::aliasShortcutEnabled(bool actionEnabled, bool profileGateVisible, bool quitAction) const
{
    return plannedAliasShortcutEnabled(actionEnabled, profileGateVisible, quitAction);
}

bool FenkHotkeyRules::menuKeyHeldByShortcut(const QStringList& actionSequences,
                                            const QStringList& shortcutSequences) const
{
    return fenk::qtquick::menuKeyHeldByShortcut(slist(actionSequences), slist(shortcutSequences));
}

bool FenkHotkeyRules::startupWindowsOpen(bool profileGateVisible) const
{
    return plannedStartupWindowsOpen(profileGateVisible);
}

QVariantMap FenkHotkeyRules::workspaceKey(int key, int modifiers, const QString& keyText, const QString& platform,
                                          bool tapOverrideActive, bool searchVisible, bool typing,
                                          int selectedSingerIndex, int singerCount) const
{
    FenkWorkspaceKeyInput input;
    input.key = workspaceKeyOf(key);
    input.modifiers.shift = modifiers & Qt::ShiftModifier;
    input.modifiers.control = modifiers & Qt::ControlModifier;
    input.modifiers.alt = modifiers & Qt::AltModifier;
    input.modifiers.meta = modifiers & Qt::MetaModifier;
    input.text = text(keyText);
    input.platform = text(platform);
    input.tapOverrideActive = tapOverrideActive;
    input.searchVisible = searchVisible;
    input.typing = typing;
    input.selectedSingerIndex = selectedSingerIndex;
    input.singerCount = singerCount;
    const FenkWorkspaceKeyPlan plan = plannedWorkspaceKey(input);
    return {{QStringLiteral("action"), qtext(plan.action)},   {QStringLiteral("taken"), plan.taken},
            {QStringLiteral("delta"), plan.delta},            {QStringLiteral("index"), plan.index},
            {QStringLiteral("playNow"), plan.playNow},        {QStringLiteral("searchText"), qtext(plan.searchText)}};
}

QString FenkHotkeyRules::toggleMenuText(const QString& noun, bool shown) const
{
    return qtext(plannedToggleMenuText(text(noun), shown));
}

QString FenkHotkeyRules::fullscreenMenuText(bool operatorFullscreen) const
{
    return qtext(plannedFullscreenMenuText(operatorFullscreen));
}

QString FenkHotkeyRules::audienceMenuText(bool audienceVisible) const
{
    return qtext(plannedAudienceMenuText(audienceVisible));
}

QString FenkHotkeyRules::themeEditorMenuText(bool themeEditorVisible) const
{
    return qtext(plannedThemeEditorMenuText(themeEditorVisible));
}

QString FenkHotkeyRules::updateMenuText(bool updateAvailable) const
{
    return qtext(plannedUpdateMenuText(updateAvailable));
}

QString FenkHotkeyRules::assistBarMenuText(const QString& assistBarMode) const
{
    return qtext(plannedAssistBarMenuText(text(assistBarMode)));
}

QString FenkHotkeyRules::venueInfoText(const QString& venueName) const
{
    return qtext(plannedVenueInfoText(text(venueName)));
}

QStringList FenkHotkeyRules::venueRowTexts(const QVariantList& rows) const
{
    std::vector<FenkVenueRow> venues;
    for (const QVariant& row : rows) {
        const QVariantMap map = row.toMap();
        venues.push_back({text(map.value(QStringLiteral("name")).toString()),
                          map.value(QStringLiteral("isSelected")).toBool()});
    }
    return qlist(plannedVenueRowTexts(venues));
}

double FenkHotkeyRules::themeEditorWidth(double windowWidth, bool fullscreen) const
{
    return plannedThemeEditorWidth(windowWidth, fullscreen);
}

QVariantMap FenkHotkeyRules::themeEditorToggle(bool themeEditorVisible, bool themeEditorFullscreen,
                                               bool singerDrawerOpen) const
{
    return drawerMap(plannedThemeEditorToggle(themeEditorVisible, themeEditorFullscreen, singerDrawerOpen));
}

QVariantMap FenkHotkeyRules::themeEditorFullscreen() const
{
    return drawerMap(plannedThemeEditorFullscreen());
}

QVariantMap FenkHotkeyRules::singerDrawerToggle(bool themeEditorVisible, bool themeEditorFullscreen,
                                                bool singerDrawerOpen) const
{
    return drawerMap(plannedSingerDrawerToggle(themeEditorVisible, themeEditorFullscreen, singerDrawerOpen));
}

QString FenkHotkeyRules::dialogToggle(bool visible, bool windowExists, bool windowIsFocusWindow, bool windowActive,
                                      const QVariant& activeOverride, bool lazy) const
{
    FenkDialogToggleInput input;
    input.visible = visible;
    input.windowExists = windowExists;
    input.windowIsFocusWindow = windowIsFocusWindow;
    input.windowActive = windowActive;
    input.hasActiveOverride = activeOverride.isValid() && !activeOverride.isNull();
    input.activeOverride = activeOverride.toBool();
    input.lazy = lazy;
    return QString::fromLatin1(dialogToggleName(plannedDialogToggle(input)));
}

bool FenkHotkeyRules::focusReturn(bool searchVisible, bool operatorDialogOpen, bool typing) const
{
    return plannedFocusReturn(searchVisible, operatorDialogOpen, typing);
}

QString FenkHotkeyRules::contextMenuDismissal(bool queueMenuVisible, bool singersMenuVisible,
                                              bool pointInsideMenu) const
{
    return qtext(plannedContextMenuDismissal(queueMenuVisible, singersMenuVisible, pointInsideMenu));
}

QVariantMap FenkHotkeyRules::adminGateTexts(bool passwordSet) const
{
    const FenkAdminGateTexts texts = plannedAdminGateTexts(passwordSet);
    return {{QStringLiteral("height"), texts.height},
            {QStringLiteral("explanation"), qtext(texts.explanation)},
            {QStringLiteral("placeholder"), qtext(texts.placeholder)}};
}

} // namespace fenk::qtquick
