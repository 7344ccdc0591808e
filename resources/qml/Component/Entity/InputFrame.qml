import QtQuick 2.12
import Quorvel.Common 1.0

// Background of InputField and InputArea: the floating label, the underline, the
// help line and the validation states of the field it decorates.
Item {
    id: frame

    property Item field
    // What the bindings read: the field, or neutral values while there is none.
    readonly property var host: field ? field : detached

    function leave() {
        if (!host.enabled)
            state = "Disabled"
        else if (field && field.emptyValidateFunction(field.text))
            state = "EmptyError"
        else if (field && !field.validateFunction(field.text))
            state = "ValidateError"
        else
            state = "Inactive"
    }

    readonly property bool fieldEnabled: host.enabled

    state: "Inactive"
    onFieldEnabledChanged: {
        if (fieldEnabled)
            leave()
        else
            state = "Disabled"
    }
    Component.onCompleted: {
        if (!host.enabled)
            state = "Disabled"
    }

    QtObject {
        id: detached
        property string text
        property string labelText
        property string helpText
        property string errorText
        property string emptyText
        property int fontMainSize: TextScale.px(16)
        property int fontHelpSize: TextScale.px(12)
        property real leftPadding: 0
        property real rightPadding: 0
        property color primaryColor: Colours.text
        property color fontColor: Colours.text
        property color errorColor: Colours.error
        property bool useBackgroundColor: false
        property bool enabled: true
        property real opacity: 1
    }

    Connections {
        target: frame.field
        function onActiveFocusChanged() {
            if (frame.host.activeFocus)
                frame.state = "Focused"
            else
                frame.leave()
        }
    }

    Rectangle {
        id: area
        anchors.fill: parent
        anchors.bottomMargin: 22
        color: frame.host.primaryColor
        opacity: 0.12
        visible: frame.host.useBackgroundColor
    }

    Indicator {
        id: indicator
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 22
        primaryColor: frame.host.primaryColor
    }

    // The line under the field shows where it is, in every scheme.
    Rectangle {
        anchors.left: area.left
        anchors.right: area.right
        anchors.bottom: area.bottom
        height: 1
        color: Colours.fieldLine
    }

    RegularText {
        id: label
        x: frame.host.leftPadding
        width: parent.width - frame.host.leftPadding - frame.host.rightPadding
        y: frame.host.text.length === 0 ? (parent.height - 22 - height) / 2 : 16 - height / 2
        text: frame.host.labelText
        color: Colours.textMuted
        font.pixelSize: frame.host.text.length === 0 ? frame.host.fontMainSize : frame.host.fontHelpSize
    }

    RegularText {
        id: help
        x: frame.host.leftPadding
        width: parent.width - frame.host.leftPadding - frame.host.rightPadding
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 4
        text: frame.host.helpText
        color: Colours.textMuted
        font.pixelSize: frame.host.fontHelpSize
    }

    states: [
        State {
            name: "Inactive"
            PropertyChanges {
                target: indicator
                state: "Close"
            }
        },
        State {
            name: "Focused"
            PropertyChanges {
                target: indicator
                state: "Open"
            }
            PropertyChanges {
                target: label
                y: 16 - label.height / 2
                font.pixelSize: frame.host.fontHelpSize
                color: frame.host.primaryColor
                opacity: 1
            }
        },
        State {
            name: "EmptyError"
            PropertyChanges {
                target: indicator
                state: "Close"
            }
            PropertyChanges {
                target: label
                text: frame.host.labelText + "*"
                color: frame.host.errorColor
            }
            PropertyChanges {
                target: help
                text: frame.host.emptyText
                color: frame.host.errorColor
            }
            PropertyChanges {
                target: area
                color: frame.host.errorColor
            }
        },
        State {
            name: "ValidateError"
            extend: "EmptyError"
            PropertyChanges {
                target: help
                text: frame.host.errorText
            }
        },
        State {
            name: "Disabled"
            PropertyChanges {
                target: indicator
                state: "Disable"
            }
            PropertyChanges {
                target: label
                opacity: 0.7
            }
            PropertyChanges {
                target: frame.host
                opacity: 0.32
            }
        }
    ]

    transitions: Transition {
        NumberAnimation {
            properties: "y,opacity,font.pixelSize"
            duration: 125
        }
        ColorAnimation {
            duration: 125
        }
    }
}
