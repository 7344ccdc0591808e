import QtQuick 2.12
import "../Component" as Quorvel
import "../Component/Delegate"

// The organisation's security groups.
Quorvel.ListView {
    id: list

    signal select(var group)
    signal deleteItem(var group)

    function unSelect() {
        currentIndex = -1
    }

    model: Presenter.groupProxyModel

    // One Tab stop: the arrow keys move, Return opens the group's page.
    activeFocusOnTab: count > 0
    Accessible.name: qsTr("Группы")
    Keys.onReturnPressed: if (currentItem) currentItem.clicked()
    Keys.onEnterPressed: if (currentItem) currentItem.clicked()
    delegate: OneLineEraseDelegate {
        width: list.width
        text: model.name
        isSelect: ListView.isCurrentItem
        isEditable: model.isEditable
        icon.source: isSelect ? Quorvel.QuorvelStyle.icon.group_white
                              : (model.isEditable ? Quorvel.QuorvelStyle.icon.group
                                                  : Quorvel.QuorvelStyle.icon.group_gray)
        onClicked: {
            list.currentIndex = index
            list.select(model.group)
        }
        onOpenItem: {
            list.currentIndex = index
            list.select(model.group)
        }
        onDeleteItem: list.deleteItem(model.group)
    }
}
