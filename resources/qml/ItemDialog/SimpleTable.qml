import QtQuick 2.12
import QtQuick.Controls 2.12
import "../Component" as Quorvel
import "../Component/Entity"
import Quorvel.Common 1.0

// A captioned, searchable two-column grid.
Item {
    id: table

    property alias caption: captionText.text
    property alias view: grid
    property alias model: grid.model
    property alias delegate: grid.delegate
    property alias search: searchField
    signal changedFilter(string filter)

    function clearFilter() {
        changedFilter("")
    }

    BoldText {
        id: captionText
        z: 1
        anchors.top: parent.top
        anchors.left: parent.left
        font.pixelSize: Quorvel.QuorvelStyle.dialogList.titleFontPixelSize
        color: Quorvel.QuorvelStyle.dialogList.titleFontColor
    }

    Quorvel.SearchField {
        id: searchField
        anchors.top: captionText.bottom
        anchors.topMargin: -8
        anchors.left: parent.left
        anchors.right: parent.right
        onChangedFilter: table.changedFilter(filter)
    }

    Rectangle {
        anchors.top: searchField.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 48
        color: Colours.paper
        border.color: Quorvel.QuorvelStyle.dialogList.borderColor
        border.width: Quorvel.QuorvelStyle.dialogList.borderWidth

        GridView {
            id: grid
            anchors.fill: parent
            anchors.margins: 1
            clip: true
            cellWidth: width / 2
            cellHeight: dp(30)
            ScrollBar.vertical: ScrollBar {
            Accessible.ignored: true
        }
        }
    }
}
