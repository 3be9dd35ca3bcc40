import QtQuick
import QtQuick.Layouts
import FenkQtQuick

// The text of every operator label: shown whole, wrapping where the width is
// short (paths included), in the operator's typography.
Text {
    property bool heading: font.bold && font.pixelSize >= 16

    elide: Text.ElideNone
    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
    font.family: heading ? FenkThemeLibrary.titleFont : FenkThemeLibrary.bodyFont
    font.pixelSize: FenkThemeLibrary.bodyPixelSize
    Layout.minimumHeight: Math.max(implicitHeight, contentHeight)
}
