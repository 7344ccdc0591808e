import QtQuick 2.12
import "../Component" as Quorvel
import "../Component/Delegate"
import "../AdminMenu" as AdminMenu

// Picks one unit of the tree.
BasePopup {
    id: popup

    property var selectUnit

    function openTree() {
        tree.open()
    }

    AdminMenu.UnitTree {
        id: tree
        anchors.fill: parent
        canErase: false
        onSelect: popup.selectUnit = unit
    }
}
