import QtQuick 2.12
import QtQuick.Controls 2.12 as Controls
import "Entity"
import Quorvel.Common 1.0

// Text field bound to a value object (value, isEmpty(text), canEmpty(), isValid(text)):
// validates on leaving and shows the outcome in its help line.
FocusScope {
    id: field

    property var object
    property string dataText: object ? object.value : ""
    property string labelText
    property string helpText
    property string errorText
    property string emptyText
    property int echoMode: TextInput.Normal
    // What a screen reader calls the field; the label's text unless a page names it.
    property string accessibleName: labelText
    property bool validateOnFocusChange: true
    property bool isChange: false
    property bool isValid: true
    property color primaryColor: QuorvelStyle.accentTextColor
    property color textColor: QuorvelStyle.fontColor
    property color backgroundColor: QuorvelStyle.paperColor
    property color labelColor: Colours.textMuted
    property color errorColor: Colours.error
    property int textSize: TextScale.px(14)
    property int helpSize: TextScale.px(10)
    property alias leftPadding: input.leftPadding
    property alias rightPadding: input.rightPadding
    // Room kept free at the right end of the text (for an icon over the
    // field): the text is cut before it, never drawn under it.
    property real trailingSpace: 0
    // The text of the help line: the help text or the current error.
    property string currentError: helpText
    property bool contextMenuEnabled: true
    // The help line wraps at the field's width (a long message); the field
    // then takes helpBottom as its height where its page lets it.
    property bool helpWraps: false
    readonly property real helpBottom: help.visible ? help.y + help.height : baseLine.y + baseLine.height
    // The height the label above the text, the text, its line and one line
    // of help take at the text size of now: a page gives the field at least
    // this much, so that nothing in it runs into the next (large text).
    readonly property real naturalHeight: input.y + input.height + 1 + 4 + Math.ceil(helpMetrics.height)
    // Where the text is drawn, for what a page lays over the field.
    readonly property real textTop: input.y
    readonly property real textHeight: input.height

    function isEmptyText() {
        return !object || object.isEmpty(dataText)
    }

    function validate() {
        if (isEmptyText()) {
            if (object && object.canEmpty())
                return accept()
            setError(emptyText)
            return false
        }
        if (!object.isValid(dataText)) {
            setError(errorText)
            return false
        }
        return accept()
    }

    function accept() {
        currentError = helpText
        isValid = true
        return true
    }

    function setError(text) {
        currentError = text
        isValid = false
        state = "Error"
    }

    function save() {
        if (object)
            object.value = dataText
    }

    function restState() {
        return isEmptyText() ? "Inactive" : "Activated"
    }

    function leave() {
        if (validateOnFocusChange && !validate())
            return
        state = restState()
    }

    implicitWidth: 280 * 0.7
    implicitHeight: 60 * 0.7
    Component.onCompleted: {
        input.text = dataText
        state = enabled ? restState() : "Disabled"
    }
    onEnabledChanged: state = enabled ? restState() : "Disabled"

    Rectangle {
        anchors.fill: parent
        color: field.backgroundColor
    }

    FontMetrics {
        id: helpMetrics
        font.pixelSize: field.helpSize
    }

    Text {
        id: label
        textFormat: Text.PlainText
        x: input.leftPadding
        y: (field.height - height) / 2
        // Never under what a page lays over the field's end (the eye).
        width: Math.min(implicitWidth, Math.max(0, field.width - x - field.trailingSpace))
        elide: Text.ElideRight
        text: field.labelText
        color: field.labelColor
        font.pixelSize: field.textSize
    }

    TextInput {
        id: input
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.rightMargin: field.trailingSpace
        // Below the label drawn small above the text, however large the text.
        y: Math.max(12, Math.ceil(helpMetrics.height))
        height: field.textSize + 6
        focus: true
        clip: true
        selectByMouse: true
        echoMode: field.echoMode
        Accessible.role: Accessible.EditableText
        Accessible.name: field.accessibleName
        // The error under the field is what a screen reader says after its name.
        Accessible.description: field.state === "Error" ? field.currentError : ""
        Accessible.focusable: true
        color: field.textColor
        font.pixelSize: field.textSize
        verticalAlignment: TextInput.AlignVCenter
        onTextEdited: {
            field.isChange = true
            field.currentError = field.helpText
            field.dataText = text
            field.state = "Focused"
        }
        onActiveFocusChanged: {
            if (activeFocus) {
                if (field.state !== "Error")
                    field.state = "Focused"
            } else if (!menu.visible) {
                field.leave()
            }
        }
    }

    Rectangle {
        id: baseLine
        anchors.left: parent.left
        anchors.right: parent.right
        y: input.y + input.height + 1
        height: 1
        // Where the field is: 3:1 against the page in every scheme.
        color: field.enabled ? Colours.fieldLine : Colours.disabled
    }

    Rectangle {
        id: underline
        anchors.horizontalCenter: parent.horizontalCenter
        y: baseLine.y - 1
        height: 2
        width: 0
        color: field.primaryColor
    }

    Text {
        id: help
        textFormat: Text.PlainText
        x: input.leftPadding
        y: underline.y + 4
        text: field.currentError
        color: field.labelColor
        font.pixelSize: field.helpSize
        width: field.helpWraps ? field.width - x : implicitWidth
        wrapMode: field.helpWraps ? Text.Wrap : Text.NoWrap
        visible: false
    }

    // An error that appears is spoken: a notification coming into view is
    // what a screen reader (Orca) says; nothing is drawn.
    Item {
        objectName: "errorNotice"
        width: 1
        height: 1
        visible: field.state === "Error" && field.currentError.length > 0
        Accessible.role: Accessible.Notification
        Accessible.name: field.currentError
    }

    MouseArea {
        anchors.fill: input
        enabled: field.contextMenuEnabled
        acceptedButtons: Qt.RightButton
        onClicked: {
            menu.selectionStart = input.selectionStart
            menu.selectionEnd = input.selectionEnd
            menu.popup()
        }
    }

    Controls.Menu {
        id: menu

        property int selectionStart: 0
        property int selectionEnd: 0

        onOpened: input.select(selectionStart, selectionEnd)
        onClosed: input.forceActiveFocus()

        Controls.MenuItem {
            text: "Cut"
            onTriggered: input.cut()
        }
        Controls.MenuItem {
            text: "Copy"
            onTriggered: input.copy()
        }
        Controls.MenuItem {
            text: "Paste"
            onTriggered: input.paste()
        }
    }

    states: [
        State {
            name: "Inactive"
        },
        State {
            name: "Focused"
            PropertyChanges {
                target: underline
                width: field.width
                color: field.primaryColor
            }
            PropertyChanges {
                target: label
                y: 0
                font.pixelSize: field.helpSize
                color: field.primaryColor
            }
            PropertyChanges {
                target: help
                visible: true
            }
        },
        State {
            name: "Activated"
            PropertyChanges {
                target: label
                y: 0
                font.pixelSize: field.helpSize
            }
        },
        State {
            name: "Hover"
        },
        State {
            name: "Disabled"
            // A disabled field that holds a text shows its label above the
            // text, as an activated one does, not over it.
            PropertyChanges {
                target: label
                y: field.isEmptyText() ? (field.height - label.height) / 2 : 0
                font.pixelSize: field.isEmptyText() ? field.textSize : field.helpSize
            }
        },
        State {
            name: "Error"
            PropertyChanges {
                target: underline
                width: field.width
                color: field.errorColor
            }
            PropertyChanges {
                target: label
                y: 0
                font.pixelSize: field.helpSize
                color: field.errorColor
            }
            PropertyChanges {
                target: help
                visible: true
                color: field.errorColor
            }
        }
    ]

    transitions: Transition {
        NumberAnimation {
            properties: "y,width,font.pixelSize"
            duration: 125
        }
        ColorAnimation {
            duration: 125
        }
    }
}
