import QtQuick 2.12
import ".."

UserDelegate {
    id: delegate

    property bool canErase: true

    signal openItem()
    signal deleteItem()

    onDoubleClicked: openItem()

    EraseZone {
        active: delegate.isSelect && delegate.canErase
        source: QuorvelStyle.icon.erase
        onErase: delegate.deleteItem()
    }
}
