import QtQuick 2.15
import QtQuick.Window 2.15
import ZrbQuick 1.0
import VM.BrandGuide 1.0

Window {
    width: 400
    height: 300
    visible: true
    color: "black"

    ImageView {
        id: view
        objectName: "view"
        anchors.fill: parent
        image: controller
        uploadMode: UploadMode.Viewport

        ImageLabel {
            objectName: "label"
            imageView: view
            imageX: 20
            imageY: 10
            labelScale: LabelScale.On
            width: 10
            height: 10

            Rectangle {
                anchors.fill: parent
                color: BrandGuide.coolLime
            }
        }
    }
}
