import QtQuick 2.12
import Quorvel.Common 1.0

// A check box's mark in the palette's colours: an edge that stands out from
// the page (3:1), filled with the accent and ticked when checked.
Rectangle {
    id: mark

    property bool checked: false

    radius: 3
    border.width: 2
    border.color: !enabled ? Colours.disabled : (checked ? Colours.accentText : Colours.fieldLine)
    color: checked ? Colours.accent : Colours.paper

    Image {
        anchors.centerIn: parent
        width: parent.width - 4
        height: parent.height - 4
        sourceSize: Qt.size(width, height)
        visible: mark.checked
        source: "qrc:/style/newStyle/pics/form/tick.svg"
    }
}
