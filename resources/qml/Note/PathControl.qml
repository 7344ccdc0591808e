import QtQuick 2.12
import "../Component/Entity"
import Quorvel.Common 1.0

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
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Корневая папка")
        Accessible.onPressAction: control.homeFolder()
        Keys.onPressed: {
            if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                event.accepted = true
                if (!event.isAutoRepeat)
                    control.homeFolder()
            }
        }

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
        font.pixelSize: TextScale.px(14)
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        text: Director.nodeModel.currentFolder ? Director.nodeModel.currentFolder.fullPath() : ""
    }
}
