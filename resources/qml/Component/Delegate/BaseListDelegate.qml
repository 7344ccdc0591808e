import QtQuick 2.12
import ".."
import "../Entity"

// List row with a selection background, hover overlay and ripple.
FocusScope {
    id: delegate

    property bool isSelect: false
    property bool isEntered: false
    property alias background: background

    signal clicked()
    signal doubleClicked()
    signal rightClicked()

    // A row of a list for screen readers: the list is the Tab stop, the
    // arrow keys move between rows, the press action is a click.
    Accessible.role: Accessible.ListItem
    Accessible.selectable: true
    Accessible.selected: delegate.isSelect
    Accessible.onPressAction: delegate.clicked()

    Rectangle {
        id: background
        anchors.fill: parent
        color: QuorvelStyle.primaryColor
        opacity: delegate.isSelect ? 1.0 : (delegate.isEntered ? overlayHover(QuorvelStyle.darkTheme) : 0)
    }

    RippleMouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        color: QuorvelStyle.primaryColor
        overlay: overlayPressed(QuorvelStyle.darkTheme)
        onEntered: delegate.isEntered = true
        onExited: delegate.isEntered = false
        onClicked: {
            if (mouse.button === Qt.RightButton)
                delegate.rightClicked()
            else
                delegate.clicked()
        }
        onDoubleClicked: delegate.doubleClicked()
    }
}
