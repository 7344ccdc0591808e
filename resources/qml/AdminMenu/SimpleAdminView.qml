import QtQuick 2.12
import "../Utils" as Utils
import "../Component" as Quorvel

// The simple administration view: the organisation's users.
Utils.MainItem {
    id: root

    signal addUnit()
    signal addGroup()
    signal addUser()
    signal deleteUnit(var unit)
    signal deleteGroup(var group)
    signal deleteUser(var user)
    signal selectUnit(var unit)
    signal selectRoot()
    signal selectUser(var user)
    signal selectGroup(var group)
    signal changeUnitPage()
    signal changeGroupPage()
    signal changeUserPage()
    signal createInvite()
    signal reloadAll()

    Rectangle {
        anchors.fill: parent
        color: Quorvel.QuorvelStyle.paperColor
    }

    UserControl {
        objectName: "userControl"
        anchors.fill: parent
        onSelectItem: root.selectUser(user)
        onAddItem: root.addUser()
        onDeleteItem: root.deleteUser(user)
        onCreateInvite: {
            Director.invite.unit = Director.firstUnit
            if (Director.invite.isResolve())
                root.createInvite()
        }
    }
}
