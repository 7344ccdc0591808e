import QtQuick 2.12
import QtQuick.Controls 2.12
import Quorvel.Common 1.0

// What the add button offers.
Menu {
    id: menu

    signal addAccount()
    signal addMemo()
    signal addContact()
    signal addBankCard()
    signal addFile()
    signal openFolderDialog()

    modal: true
    focus: true
    margins: 8
    width: 280
    background: Rectangle {
        implicitWidth: 280
        color: Colours.paper
        border.color: Colours.separator
        radius: 2
    }
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    AddNodeMenuDelegate {
        objectName: "addAccount"
        text: qsTr("Аккаунт")
        iconSource: "qrc:/style/newStyle/pics/note/account_small.png"
        onTriggered: menu.addAccount()
    }
    AddNodeMenuDelegate {
        objectName: "addMemo"
        text: qsTr("Заметка")
        iconSource: "qrc:/style/newStyle/pics/note/memo_small.png"
        onTriggered: menu.addMemo()
    }
    AddNodeMenuDelegate {
        objectName: "addContact"
        text: qsTr("Контакт")
        iconSource: "qrc:/style/newStyle/pics/note/contact_small.png"
        onTriggered: menu.addContact()
    }
    AddNodeMenuDelegate {
        objectName: "addBankCard"
        text: qsTr("Банковская карта")
        iconSource: "qrc:/style/newStyle/pics/note/bankcard_small.png"
        onTriggered: menu.addBankCard()
    }
    AddNodeMenuDelegate {
        objectName: "addFile"
        text: qsTr("Файл")
        iconSource: "qrc:/style/newStyle/pics/note/file_small.png"
        onTriggered: menu.addFile()
    }
    MenuSeparator {
    }
    AddNodeMenuDelegate {
        objectName: "addFolder"
        text: qsTr("Новая папка")
        iconSource: "qrc:/style/newStyle/pics/note/folder_small.png"
        onTriggered: menu.openFolderDialog()
    }
}
