import QtQuick 2.12
import "../ItemDialog" as ItemDialog
import "../Component" as Quorvel
import "../Component/Delegate"

ItemDialog.EditableTable {
    id: table

    property bool isChange: false
    property var array: []

    function clear() {
        isChange = false
        array = []
        clearFilter()
        search.clearFilter()
        Presenter.userProxyModel.filter = ""
    }

    caption: qsTr("администраторы OU:")
    model: Presenter.adminUserProxyModel
    onChangedFilter: Presenter.adminUserProxyModel.filter = filter
    delegate: UserCheckDelegate {
        width: table.view.cellWidth
        height: 48
        firstText: model.login
        secondText: model.name
        onSelected: table.array.push(model.user)
        onUnselected: {
            var index = table.array.indexOf(model.user)
            if (index >= 0)
                table.array.splice(index, 1)
        }
    }
    onAppend: {
        picker.clear()
        popupSearch.clearFilter()
        Presenter.userProxyModel.filter = ""
        popup.startX = point.x
        popup.startY = point.y
        popup.open()
    }
    onRemove: {
        table.isChange = true
        Presenter.adminUserModel.remove(table.array)
        table.array = []
    }

    ItemDialog.BasePopup {
        id: popup
        parent: table.parent
        title: qsTr("Добавить администраторов")
        finishY: 0
        onAccepted: {
            table.isChange = true
            Presenter.adminUserModel.append(picker.array)
        }

        Quorvel.SearchField {
            id: popupSearch
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            onChangedFilter: Presenter.userProxyModel.filter = filter
        }
        ItemDialog.AddUserList {
            id: picker
            anchors.top: popupSearch.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
        }
    }
}
