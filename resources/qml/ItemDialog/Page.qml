import QtQuick 2.12
import "../Utils" as Utils
import "../Component/Label"

// A page of an administration dialog: a caption and a change flag.
Utils.MainItem {
    id: page

    property bool isChange: false
    property alias caption: captionLabel.text

    function clear() {
    }

    PageCaptionLabel {
        id: captionLabel
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        anchors.top: parent.top
        anchors.topMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
    }
}
