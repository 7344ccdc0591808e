import QtQuick 2.12
import ".."

UserDelegate {
    id: delegate

    property bool canErase: true

    signal openItem()
    signal deleteItem()

    onDoubleClicked: openItem()

    // Made while the row may erase: a list of users that never erases keeps
    // no zone in each row.
    Loader {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: height
        active: delegate.isSelect && delegate.canErase
        sourceComponent: EraseZone {
            active: true
            source: QuorvelStyle.icon.erase
            onErase: delegate.deleteItem()
        }
    }
}
