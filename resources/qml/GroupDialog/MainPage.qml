import QtQuick 2.12
import "../ItemDialog" as ItemDialog
import "../Component" as Quorvel

ItemDialog.Page {
    id: page

    readonly property bool hasGroup: typeof currentGroup !== "undefined" && currentGroup !== false && currentGroup !== null
    readonly property bool isValidName: nameField.isValid
    property alias parentUnit: parentField.unit
    property alias parentField: parentField
    property alias nameField: nameField
    property alias members: members
    property alias isClosed: closedBox.checked

    isChange: nameField.isChange || parentField.isChange || members.isChange
    caption: isCreate ? qsTr("Создание группы") : qsTr("Редактирование группы")

    function clear() {
        nameField.isChange = false
        parentField.isChange = false
        parentField.clear()
        members.clear()
    }

    function saveName() {
        currentGroup.name.value = nameField.dataText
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
        object: page.hasGroup ? currentGroup.name : undefined
        labelText: qsTr("Наименование")
        helpText: qsTr("Введите наименование группы")
        errorText: qsTr("Ошибочное имя группы")
        emptyText: qsTr("Имя группы не может быть пустым")
    }

    ItemDialog.ParentUnitField {
        id: parentField
        anchors.top: nameField.bottom
        anchors.topMargin: dp(32)
        anchors.left: nameField.left
        anchors.right: nameField.right
        canErase: false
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

    ItemList {
        id: members
        objectName: "memberList"
        anchors.top: closedBox.bottom
        anchors.topMargin: 16
        anchors.left: parent.left
        anchors.leftMargin: 80
        anchors.right: parent.right
        anchors.rightMargin: 80
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 32
    }
}
