import QtQuick 2.12
import Quorvel.Common 1.0

// Search bar; every change of its text is a new filter.
Rectangle {
    id: search

    signal changedFilter(string filter)

    function clearFilter() {
        input.text = ""
    }

    implicitHeight: dp(56)
    color: QuorvelStyle.paperColor

    Rectangle {
        id: box
        anchors.fill: parent
        anchors.topMargin: dp(12)
        anchors.leftMargin: dp(12)
        anchors.rightMargin: dp(12)
        anchors.bottomMargin: dp(20)
        radius: dp(3)
        color: Colours.panel
    }
    // The line under the field shows where it is, in every scheme.
    Rectangle {
        anchors.left: box.left
        anchors.right: box.right
        anchors.bottom: box.bottom
        height: 1
        color: Colours.fieldLine
    }

    Image {
        id: magnifier
        objectName: "magnifier"
        anchors.left: parent.left
        anchors.leftMargin: dp(16)
        anchors.top: parent.top
        anchors.topMargin: dp(14)
        anchors.bottom: parent.bottom
        anchors.bottomMargin: dp(22)
        width: height
        fillMode: Image.PreserveAspectFit
        source: QuorvelStyle.tinted("qrc:/style/newStyle/pics/administration/search.png", Colours.textMuted)
    }

    TextInput {
        id: input
        objectName: "searchInput"
        anchors.top: box.top
        anchors.bottom: box.bottom
        anchors.right: box.right
        // Clear of the magnifier by more than the focus mark drawn around the
        // field (5 px), so that the mark never covers it.
        anchors.left: magnifier.right
        anchors.leftMargin: dp(6)
        verticalAlignment: TextInput.AlignVCenter
        clip: true
        selectByMouse: true
        activeFocusOnTab: true
        Accessible.role: Accessible.EditableText
        Accessible.name: qsTr("Поиск")
        font.pixelSize: QuorvelStyle.searchFontPixelSize
        color: QuorvelStyle.searchFontColor
        onTextChanged: search.changedFilter(text)
    }
}
