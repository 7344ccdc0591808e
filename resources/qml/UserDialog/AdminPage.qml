import QtQuick 2.12
import "../ItemDialog" as ItemDialog
import "../Component" as Quorvel
import "../Component/Delegate"

ItemDialog.Page {
    caption: qsTr("Администратор в отделах")

    function clear() {
        table.clearFilter()
        Presenter.unitWhenAdminProxyModel.filter = ""
    }

    ItemDialog.SimpleTable {
        id: table
        anchors.fill: parent
        anchors.topMargin: 32 + 40
        anchors.leftMargin: 80
        anchors.rightMargin: 80
        model: Presenter.unitWhenAdminProxyModel
        onChangedFilter: Presenter.unitWhenAdminProxyModel.filter = filter
        delegate: OneLineDelegate {
            width: table.view.cellWidth
            text: model.name
            icon.source: Quorvel.QuorvelStyle.icon.folder
        }
    }
}
