import QtQuick 2.12

// Delete picture at the right end of a selected row, with a square hot zone.
Item {
    id: zone

    property bool active: false
    property alias source: picture.source

    signal erase()

    anchors.right: parent.right
    anchors.top: parent.top
    anchors.bottom: parent.bottom
    width: height
    visible: active
    // An icon button: Tab reaches it on the chosen row, Space or Return erases.
    activeFocusOnTab: active
    // Coming back into the row, Tab lands on the row, not here.
    onActiveFocusChanged: if (!activeFocus) focus = false
    Accessible.role: Accessible.Button
    Accessible.name: qsTr("Удалить")
    Accessible.onPressAction: if (zone.active) zone.erase()
    Keys.onPressed: {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true
            if (zone.active && !event.isAutoRepeat)
                zone.erase()
        }
    }

    Image {
        id: picture
        anchors.right: parent.right
        anchors.rightMargin: 8 * 0.7
        anchors.verticalCenter: parent.verticalCenter
    }

    MouseArea {
        anchors.fill: parent
        enabled: zone.active
        onClicked: zone.erase()
    }
}
