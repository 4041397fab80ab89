import QtQuick 2.3
import ZrbQuick 1.0

// A box around a finding, in image pixels: it grows and shrinks with the zoom.
ImageLabel {
    property real boxWidth: 10
    property real boxHeight: 10

    labelScale: LabelScale.On
    width: boxWidth
    height: boxHeight

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.color: "green"
        border.width: 1
    }
}
