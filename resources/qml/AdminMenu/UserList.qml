import QtQuick 2.12
import "../Component" as Quorvel
import "../Component/Delegate"

// The organisation's users; choosing one opens its page. Users are never erased here.
Quorvel.ListView {
    id: list

    property bool canErase: false
    signal select(var user)
    signal deleteItem(var user)

    function unSelect() {
        currentIndex = -1
    }

    model: Presenter.userProxyModel
    delegate: UserEraseDelegate {
        width: list.width
        height: 68
        firstText: model.name
        secondText: model.login
        showLogin: model.showLogin
        isEditable: model.isEditable
        isSelect: ListView.isCurrentItem
        canErase: list.canErase
        onClicked: {
            list.currentIndex = index
            list.select(model.user)
        }
        onOpenItem: {
            list.currentIndex = index
            list.select(model.user)
        }
        onDeleteItem: list.deleteItem(model.user)
    }
}
