import QtQuick 2.12
import quorvel 1.0
import "../Component" as Kit
import Quorvel.Common 1.0

// The rows of the folder on show, with ".." above them below the root.
Kit.ListView {
    id: list

    // byKeyboard: opened with Return or Enter, whose user goes on into what opened.
    signal selected(Node node, bool byKeyboard)
    signal deleted(Node node)
    signal renamed(Node node, string name)
    signal backFolder()

    function unSelect() {
        currentIndex = -1
    }
    // Return on a row: a folder opens, a record shows on the page.
    function openCurrent() {
        if (currentItem)
            list.selected(currentItem.node, true)
    }

    // One Tab stop for the rows: the arrow keys move, Return opens,
    // Backspace goes up, Delete asks to delete and the menu key shows the
    // row's menu.
    activeFocusOnTab: true
    keyNavigationEnabled: true
    Accessible.role: Accessible.List
    Accessible.name: qsTr("Записи")
    Keys.onReturnPressed: openCurrent()
    Keys.onEnterPressed: openCurrent()
    Keys.onPressed: {
        if (event.key === Qt.Key_Backspace && !Director.nodeModel.isRoot) {
            event.accepted = true
            list.backFolder()
        } else if (event.key === Qt.Key_Delete && currentItem) {
            event.accepted = true
            list.deleted(currentItem.node)
        } else if (event.key === Qt.Key_Menu && currentItem) {
            event.accepted = true
            currentItem.showMenu()
        }
    }
    onActiveFocusChanged: {
        if (activeFocus && currentIndex < 0 && count > 0)
            currentIndex = 0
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
        Accessible.name: qsTr("На уровень выше")
        icon.source: Kit.QuorvelStyle.tinted("qrc:/style/newStyle/pics/note/folder_small.png", Colours.accentText)
        canErase: false
        isEditable: false
        onClicked: list.backFolder()
    }

    delegate: NodeDelegate {
        readonly property var node: model.node
        width: list.width
        height: 64
        text: model.name
        // A folder's yellow is too light on a light page: drawn in the accent.
        icon.source: model.isFolder ? Kit.QuorvelStyle.tinted(model.smallIcon, Colours.accentText) : model.smallIcon
        isSelect: ListView.isCurrentItem
        onClicked: {
            list.currentIndex = index
            if (!model.isFolder)
                list.selected(model.node, false)
        }
        onDoubleClicked: {
            // Only a row that took the first click of the pair: a double
            // click on ".." goes up with its first click, and its second
            // click must not open the row that moved under the pointer.
            if (list.currentIndex !== index)
                return
            list.selected(model.node, false)
        }
        onDeleteItem: list.deleted(model.node)
        onRename: {
            state = "Normal"
            if (text.length > 0)
                list.renamed(model.node, text)
        }
    }
}
