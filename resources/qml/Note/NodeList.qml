import QtQuick 2.12
import quorvel 1.0
import "../Component" as Kit

// The rows of the folder on show, with ".." above them below the root.
Kit.ListView {
    id: list

    signal selected(Node node)
    signal deleted(Node node)
    signal renamed(Node node, string name)
    signal backFolder()

    function unSelect() {
        currentIndex = -1
    }

    model: Director.nodeModel

    // Another folder's rows: none of them has been picked yet.
    Connections {
        target: Director.nodeModel
        function onCurrentFolderChanged() { list.unSelect() }
    }

    header: NodeDelegate {
        objectName: "upRow"
        width: list.width
        height: Director.nodeModel.isRoot ? 0 : 64
        visible: !Director.nodeModel.isRoot
        enabled: !Director.nodeModel.isRoot
        text: ".."
        icon.source: "qrc:/style/newStyle/pics/note/folder_small.png"
        canErase: false
        isEditable: false
        onClicked: list.backFolder()
    }

    delegate: NodeDelegate {
        width: list.width
        height: 64
        text: model.name
        icon.source: model.smallIcon
        isSelect: ListView.isCurrentItem
        onClicked: {
            list.currentIndex = index
            if (!model.isFolder)
                list.selected(model.node)
        }
        onDoubleClicked: {
            // Only a row that took the first click of the pair: a double
            // click on ".." goes up with its first click, and its second
            // click must not open the row that moved under the pointer.
            if (list.currentIndex !== index)
                return
            list.selected(model.node)
        }
        onDeleteItem: list.deleted(model.node)
        onRename: {
            state = "Normal"
            if (text.length > 0)
                list.renamed(model.node, text)
        }
    }
}
