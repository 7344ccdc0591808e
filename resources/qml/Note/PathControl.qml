import QtQuick 2.12
import "../Component/Entity"

// The home button and the path of the folder on show.
Item {
    id: control

    signal homeFolder()

    Image {
        id: home
        objectName: "homeButton"
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: parent.height
        height: parent.height
        source: "qrc:/style/newStyle/pics/note/home_folder.png"

        MouseArea {
            anchors.fill: parent
            onClicked: control.homeFolder()
        }
    }

    RegularText {
        objectName: "pathText"
        anchors.left: home.right
        anchors.leftMargin: 16
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        font.pixelSize: 14
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: Director.nodeModel.currentFolder ? Director.nodeModel.currentFolder.fullPath() : ""
    }
}
