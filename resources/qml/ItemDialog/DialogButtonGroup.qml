import QtQuick 2.12

// Add and remove buttons under a table.
Item {
    id: group

    signal append(var mouse)
    signal remove(var mouse)

    // Where a click on the icon would be, for the keyboard's press.
    function centreOf(icon) {
        return Qt.point(icon.x + icon.width / 2, icon.y + icon.height / 2)
    }
    function isPressKey(event) {
        return !event.isAutoRepeat
               && (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
    }

    Image {
        id: addIcon
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: dp(48)
        height: dp(48)
        fillMode: Image.Pad
        source: "qrc:/style/newStyle/pics/administration/add_icon.png"
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Добавить")
        Accessible.onPressAction: group.append(group.centreOf(addIcon))
        Keys.onPressed: {
            if (group.isPressKey(event)) {
                event.accepted = true
                group.append(group.centreOf(addIcon))
            }
        }
        MouseArea {
            objectName: "appendArea"
            anchors.fill: parent
            onClicked: group.append(mouse)
        }
    }

    Image {
        id: removeIcon
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: dp(48)
        height: dp(48)
        fillMode: Image.Pad
        source: "qrc:/style/newStyle/pics/administration/delete_icon.png"
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Удалить")
        Accessible.onPressAction: group.remove(group.centreOf(removeIcon))
        Keys.onPressed: {
            if (group.isPressKey(event)) {
                event.accepted = true
                group.remove(group.centreOf(removeIcon))
            }
        }
        MouseArea {
            objectName: "removeArea"
            anchors.fill: parent
            onClicked: group.remove(mouse)
        }
    }
}
