import QtQuick 2.12
import "../ItemDialog" as ItemDialog
import "../Component" as Quorvel

ItemDialog.HelpPage {
    id: page

    caption: qsTr("Вы находитесь на вкладке \"Пользователи\"")

    function createInvite() {
        Director.createInvite()
        // The dialog is made on its first opening, not with the page.
        invite.active = true
        invite.item.open()
    }

    Column {
        anchors.fill: parent
        anchors.topMargin: Math.max(80, page.captionBottom + 24)
        anchors.leftMargin: 64
        anchors.rightMargin: 64
        spacing: 16

        ItemDialog.HelpText {
            text: qsTr("Вкладка \"Пользователи\" - список всех созданных пользователей организации.")
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 80
            height: 1
            color: Quorvel.QuorvelStyle.accentTextColor
        }
        Item { width: 1; height: 8 }
        ItemDialog.HelpText {
            text: qsTr("Для создания пользователя нажмите на кнопку: \"Создать пользователя\".")
        }
        ItemDialog.HelpText {
            text: qsTr("Для редактирования уже существующего пользователя нажмите на него.")
        }
        ItemDialog.HelpText {
            text: qsTr("В данный момент функция удаления пользователя недоступна.")
        }
    }

    Loader {
        id: invite
        active: false
        sourceComponent: ItemDialog.InviteDialog {
            objectName: "inviteDialog"
            parent: page
            startX: page.width / 2
            startY: page.height / 2
        }
    }
}
