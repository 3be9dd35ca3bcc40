import QtQuick
import QtQuick.Controls.Basic

// A menu entry that is always listed and follows its action's enabled state.
MenuItem {
    visible: true
    enabled: action === null || action.enabled
}
