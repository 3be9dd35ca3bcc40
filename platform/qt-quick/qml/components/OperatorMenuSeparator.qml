import QtQuick
import QtQuick.Controls.Basic

// A separator that an operator menu takes out while it would lead, trail or
// double another one.
MenuSeparator {
    readonly property bool menuSeparator: true
}
