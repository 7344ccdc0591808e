import QtQuick 2.12
import "../Component" as Quorvel

// Search, the create button and the unit tree.
Item {
    id: control

    signal selectItem(var unit)
    signal addItem()
    signal deleteItem(var unit)
    signal selectRoot()

    function open() {
        tree.open()
    }

    function clearFilter() {
    }

    Quorvel.SearchField {
        id: search
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        onChangedFilter: {
            Presenter.unitProxyModel.filter = filter
            tree.expandAll()
        }
    }

    ButtonControl {
        id: createButton
        anchors.top: search.bottom
        anchors.topMargin: -12
        anchors.left: parent.left
        anchors.right: parent.right
        height: 48 * 0.7
        text: qsTr("Создать отдел")
        image_normal: Quorvel.QuorvelStyle.icon.add_disable
        image_select: Quorvel.QuorvelStyle.icon.add
        onClick: {
            tree.unSelect()
            control.addItem()
        }
    }

    UnitTree {
        id: tree
        anchors.top: createButton.bottom
        anchors.topMargin: createButton.height / 3
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        onSelect: {
            createButton.unSelect()
            control.selectItem(unit)
        }
        onDeleteItem: {
            confirm.target = unit
            confirm.open()
        }
    }

    ConfirmPopup {
        id: confirm
        property var target
        width: tree.width - 48
        parent: tree
        onAccepted: control.deleteItem(target)
    }
}
