import QtQuick 2.12
import "../Entity"
import Quorvel.Common 1.0

// Row with an icon and a name that the page can switch into an editor.
BaseListDelegate {
    id: delegate

    property string text
    property alias icon: icon
    property alias iconAnchors: icon.anchors
    property bool isEditable: true

    signal rename(string text)

    height: 48 * 0.7
    state: "Normal"
    Accessible.name: delegate.text

    Image {
        id: icon
        anchors.left: parent.left
        anchors.leftMargin: 8 * 0.7
        anchors.verticalCenter: parent.verticalCenter
    }

    RegularText {
        id: name
        anchors.left: icon.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 48
        anchors.baseline: parent.verticalCenter
        anchors.baselineOffset: 4
        text: delegate.text
        font.pixelSize: TextScale.px(14)
        color: delegate.isSelect ? Colours.onAccent : (delegate.isEditable ? Colours.text : Colours.textMuted)
    }

    // The name's editor, made while the row is renamed.
    Loader {
        id: editor
        objectName: "nameEditor"
        anchors.left: icon.right
        anchors.leftMargin: 24
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        active: false
        sourceComponent: InputField {
            text: delegate.text
            maximumLength: 20
            onAccepted: delegate.rename(text)
            onActiveFocusChanged: {
                if (!activeFocus)
                    delegate.state = "Normal"
            }
        }
    }

    states: [
        State {
            name: "Normal"
        },
        State {
            name: "Edit"
            PropertyChanges {
                target: name
                visible: false
            }
            PropertyChanges {
                target: delegate.background
                visible: false
            }
            PropertyChanges {
                target: editor
                active: true
            }
            StateChangeScript {
                script: editor.item.forceActiveFocus()
            }
        }
    ]
}
