import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import Quorvel.Common 1.0

// Single-line Material text field with a floating label and a help line.
TextField {
    id: field

    property string labelText
    property string helpText
    property string errorText
    property string emptyText
    property bool emptyValidate: false
    property int fontMainSize: TextScale.px(16)
    property int fontHelpSize: TextScale.px(12)
    property color primaryColor: Colours.accentText
    property color fontColor: Colours.text
    property color errorColor: Material.color(Material.Red, Material.Shade500)
    property bool useBackgroundColor: false
    readonly property alias inputState: frame.state

    function emptyValidateFunction(text) {
        return emptyValidate && text.length === 0
    }
    function validateFunction(text) {
        return true
    }
    function isEmpty() {
        return text.length === 0
    }

    implicitWidth: 280
    // The floating label is the field's name for screen readers (also read
    // from here while the field hides what is typed: Qt Quick then drops
    // the Accessible name).
    property string accessibleName: labelText.length > 0 ? labelText : placeholderText
    Accessible.name: accessibleName
    Accessible.description: errorText.length > 0 && inputState === "ValidateError" ? errorText : helpText
    // Tall enough for a line of text between the floating label and the line below.
    implicitHeight: Math.max(64, topPadding + bottomPadding + contentHeight)
    leftPadding: 12
    rightPadding: 12
    topPadding: 24
    bottomPadding: 30
    selectByMouse: true
    font.pixelSize: fontMainSize
    color: fontColor
    selectionColor: Colours.accent
    selectedTextColor: Colours.onAccent
    placeholderTextColor: Colours.textMuted
    onPressAndHold: {
        if (event.source === Qt.MouseEventNotSynthesized)
            menu.openAt(event.x, event.y)
    }

    background: InputFrame {
        id: frame
        field: field
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: menu.openAt(mouse.x, mouse.y)
    }

    InputMenu {
        id: menu
        field: field
    }
}
