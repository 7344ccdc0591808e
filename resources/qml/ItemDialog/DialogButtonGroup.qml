import QtQuick 2.12

// Add and remove buttons under a table.
Item {
    id: group

    signal append(var mouse)
    signal remove(var mouse)

    Image {
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: dp(48)
        height: dp(48)
        fillMode: Image.Pad
        source: "qrc:/style/newStyle/pics/administration/add_icon.png"
        MouseArea {
            objectName: "appendArea"
            anchors.fill: parent
            onClicked: group.append(mouse)
        }
    }

    Image {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: dp(48)
        height: dp(48)
        fillMode: Image.Pad
        source: "qrc:/style/newStyle/pics/administration/delete_icon.png"
        MouseArea {
            objectName: "removeArea"
            anchors.fill: parent
            onClicked: group.remove(mouse)
        }
    }
}
