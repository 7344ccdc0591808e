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
        Presenter.discoverableGroupProxyModel.filter = ""
        popupSearch.clearFilter()
    }

    model: Presenter.discoverableGroupProxyModel
    onChangedFilter: Presenter.discoverableGroupProxyModel.filter = filter
    delegate: OneLineCheckDelegate {
        width: table.view.cellWidth
        text: model.name
        icon.source: Quorvel.QuorvelStyle.icon.group
        onSelected: table.array.push(model.linkgroup)
        onUnselected: {
            var index = table.array.indexOf(model.linkgroup)
            if (index >= 0)
                table.array.splice(index, 1)
        }
    }
    onAppend: {
        picker.clear()
        popupSearch.clearFilter()
        Presenter.groupVisibleProxyModel.filter = ""
        popup.startX = point.x
        popup.startY = point.y
        popup.open()
    }
    onRemove: {
        table.isChange = true
        Presenter.discoverableGroupModel.removeGroups(table.array)
        table.array = []
    }

    ItemDialog.BasePopup {
        id: popup
        parent: table.parent
        title: qsTr("Группы видимости")
        onAccepted: {
            table.isChange = true
            Presenter.discoverableGroupModel.appendGroups(picker.array)
            popupSearch.clearFilter()
            Presenter.groupVisibleProxyModel.filter = ""
        }
        onRejected: {
            popupSearch.clearFilter()
            Presenter.groupVisibleProxyModel.filter = ""
        }

        Quorvel.SearchField {
            id: popupSearch
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            onChangedFilter: Presenter.groupVisibleProxyModel.filter = filter
        }
        ItemDialog.AddGroupList {
            id: picker
            anchors.top: popupSearch.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
        }
    }
}
