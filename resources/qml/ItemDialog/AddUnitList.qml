import QtQuick 2.12
import "../Component" as Quorvel
import "../Component/Delegate"
import "../AdminMenu" as AdminMenu

// Picks units: the links of the ticked rows.
Item {
    id: picker

    property var array: []

    function clear() {
        array = []
        tree.model = null
        tree.model = Presenter.unitModel
    }

    AdminMenu.UnitTree {
        id: tree
        anchors.fill: parent
        canErase: false
        itemDelegate: OneLineCheckDelegate {
            text: tree.model.data(styleData.index, 257) || ""
            icon.source: Quorvel.QuorvelStyle.icon.ou
            onSelected: picker.array.push(tree.model.data(styleData.index, 259))
            onUnselected: {
                var link = tree.model.data(styleData.index, 259)
                var index = picker.array.indexOf(link)
                if (index >= 0)
                    picker.array.splice(index, 1)
            }
        }
    }
}
