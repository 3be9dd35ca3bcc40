import QtQuick
import FenkQtQuick

// The band at the bottom of the operator window. Its rows arrive with the
// status content; the band keeps its least height until then.
OperatorSurface {
    tone: "sunken"
    cornerRadius: 5
    drawMaterial: false
    implicitHeight: layout.bottomStatusStripHeight
}
