import QtQuick 2.12
import "../Component" as Quorvel
import "../Component/Entity"
import Quorvel.Common 1.0

// The unit an object belongs to: its path, a picker on click and an erase icon.
Rectangle {
    id: field

    property var unit
    property bool isChange: false
    property bool canErase: true
    property string label: qsTr("Родительский отдел:")
    property int labelSize: TextScale.px(10)
    property int nameSize: TextScale.px(14)
    property color color: Quorvel.QuorvelStyle.accentTextColor

    // The path is read when the unit changes (units do not notify it).
    property string unitPath

    function clear() {
        unit = Director.rootUnit
    }
    function openPicker(x, y) {
        picker.startX = x
        picker.startY = y
        picker.open()
        picker.openTree()
    }
    function erase() {
        field.isChange = true
        field.clear()
    }
    function isPressKey(event) {
        return !event.isAutoRepeat
               && (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
    }

    onUnitChanged: unitPath = unit ? unit.path : ""

    height: 48
    clip: true
    border.width: 1
    border.color: field.color
    activeFocusOnTab: enabled && visible
    Accessible.role: Accessible.Button
    Accessible.name: field.label + " " + field.unitPath
    Accessible.onPressAction: field.openPicker(field.width / 2, field.height / 2)
    Keys.onPressed: {
        if (field.isPressKey(event)) {
            event.accepted = true
            field.openPicker(field.width / 2, field.height / 2)
        } else if (event.key === Qt.Key_Delete && field.canErase) {
            event.accepted = true
            field.erase()
        }
    }

    RegularText {
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.top: parent.top
        anchors.topMargin: 2
        font.pixelSize: field.labelSize
        color: field.color
        text: field.label
    }

    TextEdit {
        textFormat: TextEdit.PlainText
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: 48
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 6
        readOnly: true
        selectByMouse: true
        font.pixelSize: field.nameSize
        text: field.unitPath
    }

    MouseArea {
        anchors.fill: parent
        onClicked: field.openPicker(mouse.x, mouse.y)
    }

    Image {
        visible: field.canErase
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        source: Quorvel.QuorvelStyle.icon.erase
        width: 20
        height: 20
        activeFocusOnTab: field.canErase && field.enabled
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Очистить")
        Accessible.onPressAction: if (field.canErase) field.erase()
        Keys.onPressed: {
            if (field.isPressKey(event) && field.canErase) {
                event.accepted = true
                field.erase()
            }
        }

        MouseArea {
            anchors.centerIn: parent
            width: field.height
            height: field.height
            enabled: field.canErase
            onClicked: field.erase()
        }
    }

    UnitPopup {
        id: picker
        parent: field.parent
        title: qsTr("Отдел")
        onAccepted: {
            if (selectUnit && selectUnit !== field.unit) {
                field.unit = selectUnit
                field.isChange = true
            }
        }
    }
}
