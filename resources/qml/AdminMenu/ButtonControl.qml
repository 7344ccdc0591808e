import QtQuick 2.12
import Quorvel.Common 1.0
import "../Component"
import "../Component/Entity"

// Selectable action row: icon and caption; hovering draws the icon in the accent until clicked.
Rectangle {
    id: control

    property string image_normal
    property string image_select
    property string text

    signal click()

    function unSelect() {
        state = "normal"
    }
    // What a click does, for the keyboard and the press action too.
    function press() {
        if (!control.enabled)
            return
        control.state = "select"
        control.click()
    }

    color: QuorvelStyle.paperColor
    state: "normal"
    activeFocusOnTab: visible && enabled
    Accessible.role: Accessible.Button
    Accessible.name: control.text
    Accessible.onPressAction: control.press()
    Keys.onPressed: {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true
            if (!event.isAutoRepeat)
                control.press()
        }
    }

    Image {
        id: icon
        objectName: "icon"
        anchors.left: parent.left
        anchors.leftMargin: dp(16)
        anchors.verticalCenter: parent.verticalCenter
        source: QuorvelStyle.tinted(control.image_normal,
                                    !control.enabled ? Colours.disabled
                                    : control.state === "normal" && area.containsMouse ? Colours.accentText
                                    : Colours.textMuted)
    }

    BoldText {
        anchors.left: icon.right
        anchors.leftMargin: dp(16)
        anchors.verticalCenter: parent.verticalCenter
        text: control.text
        font.pixelSize: QuorvelStyle.controlButtonFontPixelSize
        font.bold: true
        color: QuorvelStyle.controlButtonFontColor
    }

    RippleMouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        color: QuorvelStyle.primaryColor
        onClicked: control.press()
    }

    states: [
        State {
            name: "normal"
        },
        State {
            name: "select"
        }
    ]
}
