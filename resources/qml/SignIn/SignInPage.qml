import QtQuick 2.12
import QtQuick.Controls 2.12 as Controls
import QtQuick.Window 2.12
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

    // The page's own content and the version below it; it scrolls when the
    // window is lower than they are, and follows the keyboard's focus.
    Flickable {
        id: scroller
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: Math.max(height, frame.contentNeeds + version.height + 40)

        Item {
            id: body
            width: scroller.width
            height: scroller.contentHeight - version.height - 40
        }

        RegularText {
            id: version
            objectName: "versionText"
            anchors.horizontalCenter: parent.horizontalCenter
            y: scroller.contentHeight - height - 20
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

    // The height the page's content asks for.
    readonly property real contentNeeds: {
        var needed = 0
        for (var i = 0; i < body.children.length; ++i)
            needed = Math.max(needed, body.children[i].implicitHeight)
        return needed
    }

    readonly property Item focusedItem: Window.activeFocusItem
    onFocusedItemChanged: {
        var item = focusedItem
        if (!item || scroller.contentHeight <= scroller.height)
            return
        var area = item.mapToItem(scroller.contentItem, 0, 0, item.width, item.height)
        if (area.y < scroller.contentY)
            scroller.contentY = Math.max(0, area.y - 10)
        else if (area.y + area.height > scroller.contentY + scroller.height)
            scroller.contentY = Math.min(scroller.contentHeight - scroller.height,
                                         area.y + area.height - scroller.height + 10)
    }
}
