import QtQuick 2.12
import "../Component" as Quorvel
import "../Component/Delegate"
import Quorvel.Common 1.0

// The organisation's users; choosing one opens its page. Users are never erased here.
// The highlight belongs to the chosen user object, not to a row number: it
// moves with the user when a filter or a sort moves the rows, and no row is
// highlighted while the user is filtered out or after a reload.
Quorvel.ListView {
    id: list

    property bool canErase: false
    property var selectedUser: null
    signal select(var user)
    signal deleteItem(var user)

    function unSelect() {
        selectedUser = null
    }

    function choose(user) {
        selectedUser = user
        select(user)
    }

    model: Presenter.userProxyModel

    // One Tab stop: the arrow keys move, Return opens the user's page.
    activeFocusOnTab: count > 0
    Accessible.name: qsTr("Пользователи")
    Keys.onReturnPressed: if (currentItem) currentItem.clicked()
    Keys.onEnterPressed: if (currentItem) currentItem.clicked()
    onActiveFocusChanged: {
        if (activeFocus && currentIndex < 0 && count > 0)
            currentIndex = 0
    }

    // A reload replaces every user object; the page shows its help then.
    Connections {
        target: Director
        function onBeginResetData() {
            list.unSelect()
        }
    }

    delegate: UserEraseDelegate {
        width: list.width
        height: TextScale.px(68)
        firstText: model.name
        secondText: model.login
        showLogin: model.showLogin
        isEditable: model.isEditable
        isSelect: (list.selectedUser !== null && model.user === list.selectedUser)
                  || (list.activeFocus && ListView.isCurrentItem)
        canErase: list.canErase
        onClicked: list.choose(model.user)
        onOpenItem: list.choose(model.user)
        onDeleteItem: list.deleteItem(model.user)
    }
}
