import QtQuick 2.12
import Quorvel.Common 1.0
import "../Component" as Quorvel
import "../Component/Entity"

// The invitation: the code the server issued, copy and regenerate buttons,
// and the address to send it to. Nothing is sent before there is a code.
BasePopup {
    id: dialog

    title: qsTr("Пригласить пользователя")
    // As large as it was, within the page it opens over; what does not fit
    // (large text, a small window) scrolls.
    width: parent ? Math.min(Math.max(400, TextScale.px(320)), parent.width - 16) : 400
    height: parent ? Math.min(Math.max(384, implicitHeight), parent.height - 16) : 384
    onAboutToShow: emailField.dataText = ""

    footer: Item {
        implicitHeight: Math.max(40, closeButton.height + 10)

        ActionButton {
            id: closeButton
            objectName: "closeButton"
            anchors.centerIn: parent
            width: Math.min(Math.max(180, implicitWidth), dialog.availableWidth)
            height: Math.max(30, Math.ceil(font.pixelSize * 1.6))
            font.pixelSize: TextScale.px(14)
            text: qsTr("Закрыть")
            onClicked: dialog.close()
        }
    }

    function send() {
        sendButton.forceActiveFocus()
        if (typeof Director === "undefined" || !Director.invite)
            return
        Director.invite.email.value = emailField.dataText
        if (emailField.validate() && Director.invite.code !== "")
            Director.sendInvite()
        emailField.forceActiveFocus()
    }

    Clipboard {
        id: clipboard
    }

    Flickable {
        id: body
        anchors.fill: parent
        implicitHeight: column.height
        contentWidth: width
        contentHeight: column.height
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: body.width
            spacing: 8

            RegularText {
                anchors.horizontalCenter: parent.horizontalCenter
                font.pixelSize: TextScale.px(16)
                text: qsTr("Код приглашения:")
            }

            TextEdit {
                objectName: "inviteCode"
                textFormat: TextEdit.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: qsTr("Код приглашения:") + " " + text
                anchors.horizontalCenter: parent.horizontalCenter
                // A long code breaks where the dialog ends.
                width: Math.min(implicitWidth, parent.width)
                wrapMode: TextEdit.WrapAnywhere
                horizontalAlignment: TextEdit.AlignHCenter
                readOnly: true
                selectByMouse: true
                font.pixelSize: TextScale.px(18)
                color: Colours.text
                text: typeof Director !== "undefined" && Director.invite ? Director.invite.code : ""
            }

            ActionButton {
                objectName: "copyButton"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(Math.max(180, implicitWidth), dialog.availableWidth)
                height: Math.max(30, Math.ceil(font.pixelSize * 1.6))
                font.pixelSize: TextScale.px(14)
                text: qsTr("Скопировать в буфер")
                enabled: typeof Director !== "undefined" && Director.invite && Director.invite.code !== ""
                onClicked: clipboard.text = Director.invite.code
            }

            ActionButton {
                objectName: "regenerateButton"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(Math.max(180, implicitWidth), dialog.availableWidth)
                height: Math.max(30, Math.ceil(font.pixelSize * 1.6))
                font.pixelSize: TextScale.px(14)
                text: qsTr("Перегенерировать")
                onClicked: Director.createInvite()
            }

            Quorvel.TextField {

                activeFocusOnTab: true
                id: emailField
                objectName: "inviteEmailField"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(280 * 0.7 + 60, parent.width)
                height: Math.max(60 * 0.7, naturalHeight)
                object: typeof Director !== "undefined" && Director.invite ? Director.invite.email : undefined
                labelText: "E-mail"
                helpText: qsTr("Укажите email")
                errorText: qsTr("Неверный")
                emptyText: qsTr("Не может быть пустым")
                Keys.onReturnPressed: dialog.send()
                Keys.onEnterPressed: dialog.send()
            }

            ActionButton {
                id: sendButton
                objectName: "sendButton"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(Math.max(180, implicitWidth), dialog.availableWidth)
                height: Math.max(30, Math.ceil(font.pixelSize * 1.6))
                font.pixelSize: TextScale.px(14)
                text: qsTr("Отправить email")
                enabled: emailField.dataText !== "" && typeof Director !== "undefined" && Director.invite
                         && Director.invite.code !== ""
                onClicked: dialog.send()
            }
        }
    }
}
