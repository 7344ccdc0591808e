import QtQuick 2.12
import "../Entity"
import "../../Utils" as Utils
import Quorvel.Common 1.0

// Flat button with hover overlay and ripple; its click area is never smaller than 48 × 48.
Utils.MainItem {
    id: button

    property string text
    property real radius: 0
    property bool dark: true
    property bool changeCase: true
    property color textColor: Colours.text
    property color mainColor: "blue"
    property color borderColor: textColor
    property bool backgroundVisible: true
    property alias font: caption.font
    readonly property bool hovered: area.containsMouse

    signal clicked()

    implicitHeight: 36
    implicitWidth: caption.implicitWidth + 32

    // A button for screen readers; Space, Enter or Return press it once it has focus.
    Accessible.role: Accessible.Button
    Accessible.name: button.text
    Accessible.onPressAction: if (button.enabled) button.clicked()
    Keys.onPressed: {
        // Any other key (Tab above all) goes on to the page.
        event.accepted = event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter
        if (event.accepted && button.enabled && !event.isAutoRepeat)
            button.clicked()
    }

    Rectangle {
        anchors.fill: parent
        visible: button.backgroundVisible
        radius: button.radius
        color: button.enabled ? button.mainColor : Colours.disabled
        border.width: 1
        border.color: button.borderColor
    }

    Rectangle {
        anchors.fill: parent
        radius: button.radius
        color: button.textColor
        opacity: button.hovered ? button.overlayHover(button.dark) : button.overlayEnable(button.dark)
    }

    RippleSurface {
        id: ripple
        anchors.fill: parent
        radius: button.radius
        color: button.textColor
        overlay: button.overlayPressed(button.dark)
    }

    BoldText {
        id: caption
        anchors.centerIn: parent
        text: button.changeCase && Qt.platform.os !== "ios" && Qt.platform.os !== "osx" ? button.text.toUpperCase()
                                                                                          : button.text
        color: button.textColor
        font.pixelSize: TextScale.px(16)
    }

    MouseArea {
        id: area
        anchors.centerIn: parent
        width: Math.max(button.width, 48)
        height: Math.max(button.height, 48)
        hoverEnabled: true
        onPressed: ripple.tap(mouse.x - (width - button.width) / 2, mouse.y - (height - button.height) / 2)
        onReleased: ripple.clear()
        onCanceled: ripple.clear()
        onClicked: button.clicked()
    }
}
