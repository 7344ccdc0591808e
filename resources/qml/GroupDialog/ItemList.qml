import QtQuick 2.12
import "../ItemDialog" as ItemDialog
import "../Component" as Quorvel
import "../Component/Delegate"
import quorvel 1.0

ItemDialog.EditableTable {
    id: table

    property bool isChange: false
    property var userArray: []
    property var unitArray: []

    function clear() {
        isChange = false
        userArray = []
        unitArray = []
        Presenter.linkItemProxyModel.filter = ""
        clearFilter()
    }

    caption: qsTr("Подчиненные отделы и пользователи:")
    model: Presenter.linkItemProxyModel
    onChangedFilter: Presenter.linkItemProxyModel.filter = filter
    view.cellHeight: 48
    delegate: OneLineCheckDelegate {
        readonly property bool isUser: model.type === LinkItemModel.UserType
        width: table.view.cellWidth
        text: model.name
        icon.source: isUser ? Quorvel.QuorvelStyle.icon.users : Quorvel.QuorvelStyle.icon.ou
        onSelected: {
            if (isUser)
                table.userArray.push(model.user)
            else
                table.unitArray.push(model.unit)
        }
        onUnselected: {
            var array = isUser ? table.userArray : table.unitArray
            var index = array.indexOf(isUser ? model.user : model.unit)
            if (index >= 0)
                array.splice(index, 1)
        }
    }
    onAppend: {
        picker.clear()
        picker.clearFilter()
        picker.startX = point.x
        picker.startY = point.y
        picker.open()
    }
    onRemove: {
        table.isChange = true
        Presenter.linkItemModel.removeUsers(table.userArray)
        Presenter.linkItemModel.removeUnits(table.unitArray)
        table.userArray = []
        table.unitArray = []
    }

    ItemPopup {
        id: picker
        parent: table.parent
        onAccepted: {
            table.isChange = true
            Presenter.linkItemModel.appendUsers(picker.userArray)
            Presenter.linkItemModel.appendUnits(picker.unitArray)
        }
    }
}
