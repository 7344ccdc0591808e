import QtQuick 2.12
import QtQuick.Controls 2.12 as Controls
import "../Component"
import "../Component/Entity"
import "../Utils"
import Quorvel.Common 1.0

// The frame of the QML sign-in pages: white paper, the corner pictures and the
// version text whose tooltip names the stored session. Children go above the
// version text.
MainItem {
    id: frame

    property string session
    default property alias content: body.data

    Rectangle {
        anchors.fill: parent
        color: QuorvelStyle.paperColor
    }

    Image {
        anchors.top: parent.top
        anchors.left: parent.left
        source: "qrc:/style/newStyle/pics/wnd/topleft.png"
    }

    Image {
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        source: "qrc:/style/newStyle/pics/wnd/bottomright.png"
    }

    Item {
        id: body
        anchors.fill: parent
        anchors.bottomMargin: version.height + 40
    }

    RegularText {
        id: version
        objectName: "versionText"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        text: Qt.application.version
        font.pixelSize: TextScale.px(12)

        MouseArea {
            id: versionArea
            anchors.fill: parent
            hoverEnabled: true
        }

        Controls.ToolTip.visible: versionArea.containsMouse
        Controls.ToolTip.delay: 1000
        Controls.ToolTip.text: frame.session
    }
}
