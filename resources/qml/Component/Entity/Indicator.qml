import QtQuick 2.12
import ".."
import Quorvel.Common 1.0

// Underline of an input: a thin background line and a primary line growing from the centre.
Item {
    id: indicator

    property color primaryColor: QuorvelStyle.accentTextColor
    property color backgroundColor: Colours.disabled

    implicitHeight: 2
    state: "Close"

    Rectangle {
        id: backgroundLine
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: indicator.backgroundColor
    }

    Rectangle {
        id: primaryLine
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        height: 2
        width: 0
        color: indicator.primaryColor

        Behavior on width {
            NumberAnimation {
                duration: 75
            }
        }
    }

    states: [
        State {
            name: "Open"
            PropertyChanges {
                target: primaryLine
                width: indicator.width
            }
        },
        State {
            name: "Close"
            PropertyChanges {
                target: primaryLine
                width: 0
            }
        },
        State {
            name: "Disable"
            PropertyChanges {
                target: primaryLine
                width: 0
            }
            PropertyChanges {
                target: backgroundLine
                visible: false
            }
        }
    ]
}
