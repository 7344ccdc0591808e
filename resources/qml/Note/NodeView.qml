import QtQuick 2.12
import quorvel 1.0
import "../Component"
import "../Utils"

// The folder list of the notes section.
MainItem {
    id: view

    signal addAccount()
    signal addContact()
    signal addBankCard()
    signal addMemo()
    signal addFile()
    signal addFolder(string name)
    signal backFolder()
    signal homeFolder()
    signal selectNode(Node node, bool byKeyboard)
    signal deleteNode(Node node)
    signal renameNode(Node node, string name)

    Rectangle {
        anchors.fill: parent
        color: QuorvelStyle.paperColor
    }

    NodeControl {
        id: control
        objectName: "nodeControl"
        anchors.fill: parent
        anchors.topMargin: 24
        onAddAccount: view.addAccount()
        onAddContact: view.addContact()
        onAddBankCard: view.addBankCard()
        onAddMemo: view.addMemo()
        onAddFile: view.addFile()
        onAddFolder: view.addFolder(name)
        onBackFolder: view.backFolder()
        onHomeFolder: view.homeFolder()
        onSelectNode: view.selectNode(node, byKeyboard)
        onDeleteNode: view.deleteNode(node)
    }
}
