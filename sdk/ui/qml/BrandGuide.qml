pragma Singleton
import QtQuick 2.15

// The brand's colours and font, shared by the script lab's views.
QtObject {
    readonly property color deepBlue: "#253447"
    readonly property color spaceBlue: "#345089"
    readonly property color velmarRed: "#E30613"
    readonly property color spaceBlack: "#000000"
    readonly property color coolLime: "#69AF44"
    readonly property color offWhite: "#FFFFFF"
    readonly property string fontFamily: "Segoe UI"
}
