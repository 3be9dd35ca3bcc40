// Test-only operator window that cannot be created: it names a property the
// window type does not have, as a scene written for another Qt release would.
import QtQuick
import QtQuick.Window

Window {
    popupType: 1
}
