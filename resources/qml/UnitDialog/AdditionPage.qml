import QtQuick 2.12
import "../ItemDialog" as ItemDialog
import "../Component" as Quorvel
import "../Component/Delegate"

ItemDialog.Page {
    caption: qsTr("Дополнительно")

    function clear() {
        groups.clearFilter()
    }

    ItemDialog.SimpleTable {
        id: groups
        anchors.fill: parent
        anchors.topMargin: 64
        anchors.bottomMargin: 32
        anchors.leftMargin: 80
        anchors.rightMargin: 80
        caption: qsTr("группы OU:")
        model: Presenter.groupInUnitProxyModel
        onChangedFilter: Presenter.groupInUnitProxyModel.filter = filter
        delegate: OneLineDelegate {
            width: groups.view.cellWidth
            text: model.name
            icon.source: Quorvel.QuorvelStyle.icon.group
        }
    }
}
