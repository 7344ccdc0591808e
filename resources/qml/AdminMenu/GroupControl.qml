import QtQuick 2.12
import "../Component" as Quorvel

// Search, the create button and the group list.
Item {
    id: control

    signal selectItem(var group)
    signal addItem()
    signal deleteItem(var group)

    function open() {
        console.log("open")
    }

    function clearFilter() {
        search.clearFilter()
        Presenter.groupProxyModel.filter = ""
    }

    Quorvel.SearchField {
        id: search
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        onChangedFilter: Presenter.groupProxyModel.filter = filter
    }

    ButtonControl {
        id: createButton
        anchors.top: search.bottom
        anchors.topMargin: -12
        anchors.left: parent.left
        anchors.right: parent.right
        height: 48 * 0.7
        text: qsTr("Создать группу")
        image_normal: Quorvel.QuorvelStyle.icon.add_disable
        image_select: Quorvel.QuorvelStyle.icon.add
        onClick: {
            list.unSelect()
            control.addItem()
        }
    }

    GroupList {
        id: list
        anchors.top: createButton.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        onSelect: {
            createButton.unSelect()
            control.selectItem(group)
        }
        onDeleteItem: {
            confirm.target = group
            confirm.open()
        }
    }

    ConfirmPopup {
        id: confirm
        property var target
        width: list.width - 48
        parent: list
        onAccepted: control.deleteItem(target)
    }
}
