import QtQuick 2.12
import QtQuick.Controls 2.12 as Controls
import quorvel 1.0
import "../Component"
import "../Component/Entity"
import "../AdminMenu"
import "../ItemDialog" as Dialogs
import Quorvel.Common 1.0

// Path line, the add button, the list and the list's pop-ups.
Item {
    id: control

    property Node nodeToDelete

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

    function openFolderDialog() {
        folderName.text = ""
        folderPopup.open()
    }
    // Return in the field: the same as the accept button, never with an empty name.
    function acceptFolder() {
        if (folderName.text.length > 0)
            folderPopup.accept()
    }
    function finishFolder() {
        if (folderName.text.length === 0)
            return
        if (Director.canCreateNode(folderName.text))
            control.addFolder(folderName.text)
        else
            warning.open()
    }

    PathControl {
        id: path
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: 24
        onHomeFolder: control.homeFolder()
    }

    ButtonControl {
        id: addButton
        objectName: "addButton"
        anchors.top: path.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        height: 48
        image_normal: QuorvelStyle.icon.add_user_disable
        image_select: QuorvelStyle.icon.add_user
        text: qsTr("Добавить запись")
        onClick: {
            list.unSelect()
            addMenu.open()
        }
    }

    NodeList {
        id: list
        objectName: "nodeList"
        // Coming into the page, the keyboard starts on the records.
        focus: true
        anchors.top: addButton.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        onSelected: {
            addButton.unSelect()
            control.selectNode(node, byKeyboard)
        }
        onDeleted: {
            control.nodeToDelete = node
            deletePopup.open()
        }
        onBackFolder: control.backFolder()
        onRenamed: {
            if (Director.canRenameNode(name))
                Director.renameOldNote(node, name)
            else
                warning.open()
        }
    }

    Dialogs.BasePopup {
        id: deletePopup
        objectName: "deletePopup"
        parent: list
        width: list.width - 48
        height: 96
        buttonMargin: 8
        startX: list.width / 2
        startY: list.height / 2
        // Says what goes, and opens on "Нет".
        title: control.nodeToDelete ? qsTr("Удалить «%1»?").arg(control.nodeToDelete.name) : ""
        opensOnReject: true
        acceptButtonName: qsTr("Да")
        rejectButtonName: qsTr("Нет")
        onAccepted: {
            if (control.nodeToDelete)
                control.deleteNode(control.nodeToDelete)
            control.nodeToDelete = null
        }
        onRejected: control.nodeToDelete = null
    }

    Dialogs.BasePopup {
        id: folderPopup
        objectName: "folderPopup"
        parent: list
        width: list.width - 48
        height: 160
        buttonMargin: 8
        title: qsTr("Создать папку")
        // Opened from the add menu, whose entry is gone by then.
        returnFocusTo: addButton
        acceptButtonName: qsTr("Да")
        rejectButtonName: qsTr("Нет")
        acceptButtonEnabled: folderName.text.length > 0
        acceptButtonVisible: folderName.text.length > 0
        onOpened: folderName.forceActiveFocus()
        onAccepted: control.finishFolder()

        Controls.TextField {
            id: folderName
            objectName: "folderName"
            anchors.left: parent.left
            anchors.right: parent.right
            placeholderText: qsTr("Наименование")
            // Its only label is the placeholder, which screen readers get as a description.
            Accessible.name: placeholderText
            inputMethodHints: Qt.ImhNoAutoUppercase
            renderType: Text.NativeRendering
            selectByMouse: true
            focus: true
            Keys.onReturnPressed: control.acceptFolder()
            Keys.onEnterPressed: control.acceptFolder()
        }
    }

    Dialogs.BasePopup {
        id: warning
        objectName: "warningPopup"
        parent: list
        width: list.width - 48
        height: 160
        buttonMargin: 8
        title: qsTr("Проблема")
        rejectButtonName: qsTr("Отмена")

        RegularText {
            anchors.fill: parent
            font.pixelSize: TextScale.px(14)
            wrapMode: Text.WordWrap
            text: qsTr(" Объект с таким именем уже есть")
        }
    }

    AddNodeMenu {
        id: addMenu
        objectName: "addMenu"
        x: 16
        y: addButton.y + addButton.height
        onAddAccount: control.addAccount()
        onAddMemo: control.addMemo()
        onAddContact: control.addContact()
        onAddBankCard: control.addBankCard()
        onAddFile: control.addFile()
        onOpenFolderDialog: control.openFolderDialog()
    }
}
