import QtQuick 2.12
import QtQuick.Controls 1.4 as Controls1
import QtQuick.Controls.Styles 1.4
import QtQml.Models 2.12
import "../Component" as Quorvel
import "../Component/Delegate"

// The unit tree with single selection.
Controls1.TreeView {
    id: tree

    property alias ism: selection
    property bool canErase: true
    signal select(var unit)
    signal deleteItem(var unit)

    function unSelect() {
        selection.clearCurrentIndex()
        selection.clearSelection()
    }

    function open() {
        if (Presenter.unitCount > 10)
            expandTopLevel()
        else
            expandAll()
    }

    function expandTopLevel() {
        for (var row = 0; row < model.rowCount(); ++row) {
            var index = model.index(row, 0)
            if (!isExpanded(index))
                expand(index)
        }
    }

    function expandAll() {
        expandBelow(null)
    }

    function expandBelow(parentIndex) {
        var count = parentIndex ? model.rowCount(parentIndex) : model.rowCount()
        for (var row = 0; row < count; ++row) {
            var index = parentIndex ? model.index(row, 0, parentIndex) : model.index(row, 0)
            if (!isExpanded(index))
                expand(index)
            expandBelow(index)
        }
    }

    model: Presenter.unitProxyModel
    headerVisible: false
    frameVisible: false
    horizontalScrollBarPolicy: Qt.ScrollBarAlwaysOff
    verticalScrollBarPolicy: Qt.ScrollBarAlwaysOff
    selectionMode: Controls1.SelectionMode.SingleSelection
    selection: ItemSelectionModel {
        id: selection
        model: tree.model
    }

    style: TreeViewStyle {
        indentation: 48 * 0.7 / 2
        rowDelegate: Item {
            height: 48 * 0.7
        }
        branchDelegate: Item {
            width: 16
            height: 16
            Image {
                anchors.left: parent.left
                anchors.leftMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                source: styleData.isExpanded ? "qrc:/style/newStyle/pics/administration/opened_branch_icon.png"
                                             : "qrc:/style/newStyle/pics/administration/closed_branch_icon.png"
            }
        }
    }

    Controls1.TableViewColumn {
        role: "unit"
        width: tree.width - dp(16)
    }

    itemDelegate: OneLineEraseDelegate {
        readonly property var unit: styleData.value
        height: 48 * 0.7
        text: unit ? unit.name.value : ""
        isSelect: styleData.selected
        canErase: tree.canErase && tree.model.data(styleData.index, 261) === true
        icon.source: styleData.selected ? Quorvel.QuorvelStyle.icon.folder_white
                                        : (tree.model.data(styleData.index, 260) === true ? Quorvel.QuorvelStyle.icon.folder
                                                                   : Quorvel.QuorvelStyle.icon.folder_gray)
        onClicked: {
            selection.setCurrentIndex(styleData.index, ItemSelectionModel.SelectCurrent)
            tree.select(unit)
        }
        onOpenItem: {
            selection.setCurrentIndex(styleData.index, ItemSelectionModel.SelectCurrent)
            tree.select(unit)
        }
        onDeleteItem: tree.deleteItem(unit)
    }
}
