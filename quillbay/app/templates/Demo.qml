import QtQuick 2.3
import QtQuick.Layouts 1.3
import ZrbQuick 1.0
import VM.BrandGuide 1.0

// The results full screen below a title band; Escape or Q quits.
Rectangle {
    id: root
    color: BrandGuide.deepBlue
    focus: true

    Keys.onPressed: {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Q) {
            event.accepted = true;
            Qt.quit();
        }
    }

    Item {
        id: title
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 150

        Text {
            anchors.left: parent.left
            anchors.leftMargin: 40
            anchors.verticalCenter: parent.verticalCenter
            text: "ZRB Vision Kit Demo"
            font.family: BrandGuide.fontFamily
            font.pointSize: 32
            color: BrandGuide.offWhite
        }
        Image {
            anchors.right: parent.right
            anchors.rightMargin: 40
            anchors.verticalCenter: parent.verticalCenter
            width: 254
            height: 100
            source: "qrc:/VELMAR-Logo.png"
            fillMode: Image.PreserveAspectFit
        }
    }

    GridLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: title.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 40
        columns: 3
        rowSpacing: 10
        columnSpacing: 10

        Repeater {
            model: processingResultModel

            ImageView {
                id: view
                property int row: index

                Layout.fillWidth: true
                Layout.fillHeight: true
                image: model.image
                uploadMode: UploadMode.Viewport
                onHoverPositionChanged: processingResultModel.setHoverData(view.hoverPosition, view.hoverPixel, view.row)

                Repeater {
                    model: scResultModel
                    BoundingBox {
                        imageView: view
                        imageX: boundingBox.x
                        imageY: boundingBox.y
                        boxWidth: boundingBox.width
                        boxHeight: boundingBox.height
                    }
                }
                Repeater {
                    model: scResultModel
                    InfoLabel {
                        imageView: view
                        imageX: position.x
                        imageY: position.y
                        text: label
                    }
                }
            }
        }
    }
}
