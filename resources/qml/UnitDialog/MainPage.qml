import QtQuick 2.12
import "../ItemDialog" as ItemDialog
import "../Component" as Quorvel
import "../Component/Delegate"

ItemDialog.Page {
    id: page

    readonly property bool hasUnit: typeof currentUnit !== "undefined" && currentUnit !== false && currentUnit !== null
    property alias parentUnit: parentField.unit
    property alias parentField: parentField
    property alias nameField: nameField
    property alias isClosed: closedBox.checked

    isChange: nameField.isChange || parentField.isChange
    caption: isCreate ? qsTr("Создание ветки") : qsTr("Редактирование ветки")

    function clear() {
        nameField.isChange = false
        parentField.isChange = false
        parentField.clear()
        users.clearFilter()
        Presenter.userInUnitProxyModel.filter = ""
    }

    function saveName() {
        currentUnit.name.value = nameField.dataText
    }

    Quorvel.TextField {

        activeFocusOnTab: true
        id: nameField
        objectName: "nameField"
        anchors.top: parent.top
        anchors.topMargin: dp(80)
        anchors.left: parent.left
        anchors.leftMargin: dp(80)
        anchors.right: parent.right
        anchors.rightMargin: dp(80)
        height: 60 * 0.7 + 12
        object: page.hasUnit ? currentUnit.name : undefined
        labelText: qsTr("Наименование ветки:")
        helpText: qsTr("Введите название отдела")
        errorText: qsTr("Неверное имя отдела")
        emptyText: qsTr("Имя отдела не может быть пустым")
    }

    ItemDialog.ParentUnitField {
        id: parentField
        objectName: "parentField"
        anchors.top: nameField.bottom
        anchors.topMargin: dp(32)
        anchors.left: nameField.left
        anchors.right: nameField.right
        height: 56
    }

    Quorvel.CheckBox {
        id: closedBox
        objectName: "closedBox"
        anchors.top: parentField.bottom
        anchors.topMargin: dp(16)
        anchors.horizontalCenter: parent.horizontalCenter
        text: qsTr("Замкнутый")
        visible: isCreate
        enabled: isCreate
    }

    ItemDialog.SimpleTable {
        id: users
        anchors.top: closedBox.bottom
        anchors.topMargin: 16
        anchors.left: parent.left
        anchors.leftMargin: 80
        anchors.right: parent.right
        anchors.rightMargin: 80
        anchors.bottom: inviteButton.top
        anchors.bottomMargin: 8
        caption: qsTr("пользователи OU:")
        model: Presenter.userInUnitProxyModel
        onChangedFilter: Presenter.userInUnitProxyModel.filter = filter
        delegate: UserDelegate {
            width: users.view.cellWidth
            height: 48
            firstText: model.login
            secondText: model.name
        }
    }

    ItemDialog.ActionButton {
        id: inviteButton
        objectName: "inviteButton"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 32
        anchors.horizontalCenter: parent.horizontalCenter
        width: 180
        height: 30
        text: qsTr("Пригласить")
        enabled: !isCreate
        onClicked: {
            Director.invite.unit = currentUnit
            Director.createInvite()
            invite.startX = inviteButton.x + inviteButton.width / 2
            invite.startY = inviteButton.y
            invite.open()
        }
    }

    ItemDialog.InviteDialog {
        id: invite
        parent: page
    }
}
