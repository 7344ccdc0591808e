import QtQuick 2.12
import "../Utils" as Utils
import "../Component/Label"

// A page of an administration dialog: a caption and a change flag.
Utils.MainItem {
    id: page

    property bool isChange: false
    property alias caption: captionLabel.text
    // Where what is below the caption may start.
    readonly property real captionBottom: captionLabel.y + captionLabel.height

    function clear() {
    }

    PageCaptionLabel {
        id: captionLabel
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        anchors.top: parent.top
        anchors.topMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        // One line as wide as its text; wrapped in a pane narrower than it
        // (a large text size).
        width: Math.min(implicitWidth, parent.width - 32)
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
    }
}
