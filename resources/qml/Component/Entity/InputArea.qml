import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import Quorvel.Common 1.0

// Multi-line InputField that grows with its text.
TextArea {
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
    // Tall enough for every line between the floating label and the line below.
    function grow() {
        height = Math.max(64, topPadding + bottomPadding + metrics.lineSpacing * Math.max(1, lineCount))
    }

    implicitWidth: 280
    // The floating label is the field's name for screen readers.
    Accessible.name: labelText.length > 0 ? labelText : placeholderText
    Accessible.description: errorText.length > 0 && inputState === "ValidateError" ? errorText : helpText
    height: Math.max(64, topPadding + bottomPadding + metrics.lineSpacing)
    leftPadding: 12
    rightPadding: 12
    topPadding: 20
    bottomPadding: 30
    selectByMouse: true
    mouseSelectionMode: TextEdit.SelectWords
    textFormat: TextEdit.PlainText
    // Tab leaves the text for the next control; Ctrl+Tab would type nothing either.
    Keys.onTabPressed: {
        var next = nextItemInFocusChain(true)
        if (next)
            next.forceActiveFocus(Qt.TabFocusReason)
    }
    Keys.onBacktabPressed: {
        var previous = nextItemInFocusChain(false)
        if (previous)
            previous.forceActiveFocus(Qt.BacktabFocusReason)
    }
    wrapMode: TextEdit.WrapAnywhere
    font.pixelSize: fontMainSize
    color: fontColor
    selectionColor: Colours.accent
    selectedTextColor: Colours.onAccent
    placeholderTextColor: Colours.textMuted
    onTextChanged: grow()
    onLineCountChanged: grow()
    onPressAndHold: {
        if (event.source === Qt.MouseEventNotSynthesized)
            menu.openAt(event.x, event.y)
    }

    background: InputFrame {
        id: frame
        field: field
    }

    FontMetrics {
        id: metrics
        font: field.font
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
