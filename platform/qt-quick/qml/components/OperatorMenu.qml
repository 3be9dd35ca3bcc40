import QtQuick
import QtQuick.Controls.Basic

// A menu that keeps in its item list only the entries to show. Native
// pop-ups do not honour an entry's visibility, so redundant marked
// separators are taken out of the list instead of hidden, and return when
// the entries around them make them useful again.
Menu {
    id: menu

    // The operator palette in place of the Basic style's light one, for the
    // menu and every entry in it; the text colour reads on each surface an
    // entry can stand on. The palette is named in the text binding so that
    // the colour follows it: the operation itself notifies nothing.
    palette.window: operatorState.raisedColor
    palette.dark: operatorState.borderColor
    palette.mid: operatorState.borderColor
    palette.light: operatorState.selectionColor
    palette.midlight: operatorState.selectionColor
    palette.windowText: (operatorState.canvasColor, operatorState.surfaceColor, operatorState.raisedColor,
                         operatorState.selectionColor,
                         operatorState.themeTextColor(operatorState.textPrimaryColor))

    // As wide as its widest entry, so no entry is cut short; never narrower
    // than the style's own menu.
    implicitWidth: {
        let widest = 200
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i)
            if (entry)
                widest = Math.max(widest, entry.implicitWidth)
        }
        return widest + leftPadding + rightPadding
    }

    property var registeredItems: []
    property bool synchronizing: false

    Component.onCompleted: Qt.callLater(synchronizeItems)
    onAboutToShow: synchronizeItems()

    function menuEntries() {
        const entries = []
        for (let i = 0; i < count; ++i)
            entries.push(itemAt(i))
        return entries
    }

    function isMarkedSeparator(entry) {
        return !!entry && entry.menuSeparator === true
    }

    function synchronizeItems() {
        if (synchronizing)
            return
        synchronizing = true
        const current = menuEntries()
        // A destroyed entry has left the menu, and its wrapper reads no
        // properties any more; only separators taken out by an earlier run
        // are registered without being in the menu.
        const registered = registeredItems.filter(
            entry => entry && (current.indexOf(entry) >= 0 || isMarkedSeparator(entry)))
        for (let i = 0; i < current.length; ++i) {
            const entry = current[i]
            if (registered.indexOf(entry) >= 0)
                continue
            let before = -1
            for (let j = i + 1; j < current.length && before < 0; ++j)
                before = registered.indexOf(current[j])
            if (before < 0)
                registered.push(entry)
            else
                registered.splice(before, 0, entry)
        }
        registeredItems = registered

        const wanted = []
        for (const entry of registered) {
            if (isMarkedSeparator(entry)
                    && (wanted.length === 0 || isMarkedSeparator(wanted[wanted.length - 1])))
                continue
            wanted.push(entry)
        }
        if (wanted.length > 0 && isMarkedSeparator(wanted[wanted.length - 1]))
            wanted.pop()

        for (let i = count - 1; i >= 0; --i) {
            if (wanted.indexOf(itemAt(i)) < 0)
                takeItem(i)
        }
        for (let i = 0; i < wanted.length; ++i) {
            if (itemAt(i) === wanted[i])
                continue
            for (let j = 0; j < count; ++j) {
                if (itemAt(j) === wanted[i]) {
                    takeItem(j)
                    break
                }
            }
            insertItem(i, wanted[i])
        }
        synchronizing = false
    }
}
