import QtQuick 2.12
import "../Component/Delegate"

// One row of the list: icon, name, erase icon and a context menu.
OneLineEraseDelegate {
    id: delegate

    function showMenu() {
        menu.popup(delegate, 16, delegate.height / 2)
    }

    iconAnchors.leftMargin: 16
    onRightClicked: menu.popup()

    EditNodeMenu {
        id: menu
        onRenameRequested: delegate.state = "Edit"
        onDeleteRequested: delegate.deleteItem()
    }
}
