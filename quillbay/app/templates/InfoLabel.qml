import QtQuick 2.3
import ZrbQuick 1.0

// The text of a finding, pinned to its image position at a constant size.
ImageLabel {
    property string text: ""

    width: caption.implicitWidth + 8
    height: caption.implicitHeight + 6
    rotation: -45
    transformOrigin: Item.TopLeft
    opacity: 0.65

    Rectangle {
        anchors.fill: parent
        color: "red"
        border.color: "black"
        border.width: 1

        Text {
            id: caption
            x: 4
            y: 3
            text: parent.parent.text
            font.pointSize: 10
        }
    }
}
