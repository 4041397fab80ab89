pragma Singleton
import QtQuick 2.15

// The colours and fonts the script lab's views share.
QtObject {
    readonly property color primary: "#0b5cad"
    readonly property color secondary: "#f29100"
    readonly property color background: "#1e1e1e"
    readonly property color surface: "#2b2b2b"
    readonly property color text: "#f0f0f0"
    readonly property color textMuted: "#a0a0a0"
    readonly property color labelBackground: "#cc0b5cad"
    readonly property color labelText: "#ffffff"
    readonly property color boxOk: "#2fb344"
    readonly property color boxFail: "#d63939"
    readonly property color hover: "#ffd500"
    readonly property string fontFamily: "Sans Serif"
    readonly property int fontSize: 12
    readonly property int labelFontSize: 10
    readonly property int spacing: 6
}
