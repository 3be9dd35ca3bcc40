#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace fenk::qtquick {

// The operator window's keyboard, menu and dialog rules for QML: each call
// hands its inputs to one pure plan and returns it as plain values.
// Stateless; GUI thread.
class FenkHotkeyRules : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(FenkHotkeyRules)
    QML_SINGLETON

public:
    explicit FenkHotkeyRules(QObject* parent = nullptr);

    Q_INVOKABLE bool hotkeyAllowedWhileEditing(const QString& actionId) const;
    // {command, delta, dialog}; command "" for nothing.
    Q_INVOKABLE QVariantMap dispatch(const QString& actionId, bool profileGateVisible, bool typing) const;
    Q_INVOKABLE double playbackVolume(double volume, bool up) const;
    Q_INVOKABLE int defaultApplicationFontSize() const;
    Q_INVOKABLE QString menuShortcutForHotkey(const QString& hotkey) const;
    Q_INVOKABLE bool typeToSearchText(const QVariant& text) const;

    Q_INVOKABLE QStringList shortcutEntries(const QString& rowName, const QString& hotkey) const;
    // `state` carries the fields of the shortcut state by name.
    Q_INVOKABLE bool shortcutEnabled(const QString& rowName, const QVariantMap& state) const;
    Q_INVOKABLE bool aliasShortcutEnabled(bool actionEnabled, bool profileGateVisible, bool quitAction) const;
    Q_INVOKABLE bool menuKeyHeldByShortcut(const QStringList& actionSequences,
                                           const QStringList& shortcutSequences) const;
    Q_INVOKABLE bool startupWindowsOpen(bool profileGateVisible) const;

    // {action, taken, delta, index, playNow, searchText}; `key` a Qt::Key,
    // `modifiers` Qt::KeyboardModifiers (the keypad flag ignored).
    Q_INVOKABLE QVariantMap workspaceKey(int key, int modifiers, const QString& text, const QString& platform,
                                         bool tapOverrideActive, bool searchVisible, bool typing,
                                         int selectedSingerIndex, int singerCount) const;

    Q_INVOKABLE QString toggleMenuText(const QString& noun, bool shown) const;
    Q_INVOKABLE QString fullscreenMenuText(bool operatorFullscreen) const;
    Q_INVOKABLE QString audienceMenuText(bool audienceVisible) const;
    Q_INVOKABLE QString themeEditorMenuText(bool themeEditorVisible) const;
    Q_INVOKABLE QString updateMenuText(bool updateAvailable) const;
    Q_INVOKABLE QString assistBarMenuText(const QString& assistBarMode) const;
    Q_INVOKABLE QString venueInfoText(const QString& venueName) const;
    // Rows are maps with `name` and `isSelected`.
    Q_INVOKABLE QStringList venueRowTexts(const QVariantList& rows) const;

    Q_INVOKABLE double themeEditorWidth(double windowWidth, bool fullscreen) const;
    // {themeEditorVisible, themeEditorFullscreen, singerDrawerOpen, focusWorkspace}
    Q_INVOKABLE QVariantMap themeEditorToggle(bool themeEditorVisible, bool themeEditorFullscreen,
                                              bool singerDrawerOpen) const;
    Q_INVOKABLE QVariantMap themeEditorFullscreen() const;
    Q_INVOKABLE QVariantMap singerDrawerToggle(bool themeEditorVisible, bool themeEditorFullscreen,
                                               bool singerDrawerOpen) const;
    // "hide", "showAndRaise" or "showPendingFocus"; `activeOverride`
    // undefined when the caller gave none.
    Q_INVOKABLE QString dialogToggle(bool visible, bool windowExists, bool windowIsFocusWindow, bool windowActive,
                                     const QVariant& activeOverride, bool lazy) const;
    Q_INVOKABLE bool focusReturn(bool searchVisible, bool operatorDialogOpen, bool typing) const;
    Q_INVOKABLE QString contextMenuDismissal(bool queueMenuVisible, bool singersMenuVisible,
                                             bool pointInsideMenu) const;
    // {height, explanation, placeholder}
    Q_INVOKABLE QVariantMap adminGateTexts(bool passwordSet) const;
};

} // namespace fenk::qtquick
