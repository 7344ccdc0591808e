import QtQuick 2.12
import "../Component/Delegate"

// One row of the list: icon, name, erase icon and a context menu. The menu
// is made when the row first shows it: most rows never do.
OneLineEraseDelegate {
    id: nodeRow

    function showMenu() {
        menu.active = true
        menu.item.popup(nodeRow, 16, nodeRow.height / 2)
    }

    iconAnchors.leftMargin: 16
    onRightClicked: {
        menu.active = true
        menu.item.popup()
    }

    Loader {
        id: menu
        objectName: "rowMenu"
        active: false
        sourceComponent: EditNodeMenu {
            parent: nodeRow
            onRenameRequested: nodeRow.state = "Edit"
            onDeleteRequested: nodeRow.deleteItem()
        }
    }
}
