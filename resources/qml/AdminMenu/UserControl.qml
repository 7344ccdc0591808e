import QtQuick 2.12
import "../Component" as Quorvel

// Search, invite and create buttons, and the user list.
Item {
    id: control

    signal selectItem(var user)
    signal addItem()
    signal deleteItem(var user)
    signal createInvite()

    function open() {
        console.log("open")
    }

    function clearFilter() {
        search.clearFilter()
        Presenter.userProxyModel.filter = ""
    }

    Quorvel.SearchField {
        id: search
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        onChangedFilter: Presenter.userProxyModel.filter = filter
    }

    ButtonControl {
        id: inviteButton
        objectName: "inviteButton"
        anchors.top: search.bottom
        anchors.topMargin: -12
        anchors.left: parent.left
        anchors.right: parent.right
        height: isSimple ? 48 : 0
        visible: isSimple
        enabled: isSimple
        text: qsTr("Пригласить пользователя")
        image_normal: Quorvel.QuorvelStyle.icon.add_group_disable
        image_select: Quorvel.QuorvelStyle.icon.add_group
        onClick: {
            list.unSelect()
            createButton.unSelect()
            control.createInvite()
            inviteButton.unSelect()
        }
    }

    ButtonControl {
        id: createButton
        objectName: "createButton"
        anchors.top: isSimple ? inviteButton.bottom : search.bottom
        anchors.topMargin: isSimple ? 0 : -12
        anchors.left: parent.left
        anchors.right: parent.right
        height: 48
        text: qsTr("Создать пользователя")
        image_normal: Quorvel.QuorvelStyle.icon.add_user_disable
        image_select: Quorvel.QuorvelStyle.icon.add_user
        onClick: {
            list.unSelect()
            inviteButton.unSelect()
            control.addItem()
        }
    }

    UserList {
        id: list
        objectName: "userList"
        anchors.top: createButton.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        onSelect: {
            createButton.unSelect()
            inviteButton.unSelect()
            control.selectItem(user)
        }
        onDeleteItem: {
            confirm.target = user
            confirm.open()
        }
    }

    // A user made with the create button is the one its page edits now.
    Connections {
        target: Director
        function onUserCreated(user) {
            if (createButton.state !== "select")
                return
            createButton.unSelect()
            list.selectedUser = user
        }
    }

    ConfirmPopup {
        id: confirm
        property var target
        width: list.width - 48
        parent: list
        onAccepted: control.deleteItem(target)
    }
}
