import QtQuick
import QtTest
import FenkQtQuick

// Run as two processes sharing one settings folder: the first stores a role
// size, the second, started afresh, must read it back from the file.
TestCase {
    name: "TypographyStore"

    function test_store() {
        operatorState.applicationFontSize = 15
        FenkThemeLibrary.setRoleSize("title", 27)
        FenkThemeLibrary.appearance.monospaceFamily = "Liberation Mono"
        compare(FenkThemeLibrary.titlePixelSize, 27)
    }

    function test_restore() {
        operatorState.applicationFontSize = 15
        compare(FenkThemeLibrary.titlePixelSize, 27)
        compare(FenkThemeLibrary.monospaceFont, "Liberation Mono")
        const stored = settingsProbe.storedValue("appearance/roleOffsets")
        compare(stored.title, 12)
        verify(settingsProbe.settingsFileName().endsWith(".conf"), settingsProbe.settingsFileName())
    }
}
