import QtQuick 2.3
import QtQuick.Layouts 1.3
import ZrbQuick 1.0

// The script's output images side by side with their boxes and labels, and
// an information bar with the acquisition statistics and the pixel under
// the mouse.
Item {
    id: root

    function pixelText(values) {
        var parts = [];
        for (var i = 0; i < values.length; ++i)
            parts.push(Math.round(values[i]));
        return "Pixel: (" + parts.join(", ") + ")";
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        GridLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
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

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 20
            color: "#202020"

            Text {
                objectName: "statistics"
                anchors.left: parent.left
                anchors.leftMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                color: "white"
                text: processingResultModel.acquisitionActive
                      ? "Frames: " + processingResultModel.imageCount
                        + " @ " + processingResultModel.fpsSample.toFixed(2) + " fps"
                        + " (" + (processingResultModel.dataRateSample / (1024 * 1024)).toFixed(1)
                        + " MBytes/s)"
                      : ""
            }
            Text {
                objectName: "hover"
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                color: "white"
                text: {
                    var position = processingResultModel.hoverPosition;
                    var line = "Position (" + Math.trunc(position.x) + ", " + Math.trunc(position.y) + ")";
                    var pixel = processingResultModel.hoverPixelProcessed;
                    if (!processingResultModel.acquisitionActive && pixel.length > 0)
                        line += " " + root.pixelText(pixel);
                    return line;
                }
            }
        }
    }
}
