import QtQuick 2.12
import QtQuick.Controls 2.12
import "../Utils" as Utils
import "../Component" as Quorvel
import "../Component/Button"

// The full administration view: units, groups and users in tabs.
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

    TextButton {
        id: refresh
        objectName: "refreshButton"
        anchors.top: parent.top
        anchors.left: parent.left
        color: Quorvel.QuorvelStyle.primaryColor
        text: qsTr("обновить")
        activeFocusOnTab: true
        onClicked: root.reloadAll()
    }

    TabBar {
        id: tabs
        anchors.top: refresh.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        hoverEnabled: false
        currentIndex: swipe.currentIndex
        onCurrentIndexChanged: {
            units.clearFilter()
            groups.clearFilter()
            users.clearFilter()
        }
        // A screen reader's press on a tab opens its page, as a click does.
        TabButton {
            text: qsTr("Отделы")
            Accessible.onPressAction: tabs.setCurrentIndex(TabBar.index)
        }
        TabButton {
            text: qsTr("Группы")
            Accessible.onPressAction: tabs.setCurrentIndex(TabBar.index)
        }
        TabButton {
            text: qsTr("Пользователи")
            Accessible.onPressAction: tabs.setCurrentIndex(TabBar.index)
        }
    }

    SwipeView {
        id: swipe
        anchors.top: tabs.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        currentIndex: tabs.currentIndex
        Accessible.name: tabs.currentItem ? tabs.currentItem.text : ""
        onCurrentIndexChanged: {
            if (currentIndex === 0)
                root.changeUnitPage()
            else if (currentIndex === 1)
                root.changeGroupPage()
            else
                root.changeUserPage()
        }

        UnitControl {
            id: units
            // Tab reaches the page on show only.
            enabled: SwipeView.isCurrentItem
            onSelectItem: root.selectUnit(unit)
            onAddItem: root.addUnit()
            onDeleteItem: root.deleteUnit(unit)
            onSelectRoot: root.selectRoot()
        }
        GroupControl {
            id: groups
            // Tab reaches the page on show only.
            enabled: SwipeView.isCurrentItem
            onSelectItem: root.selectGroup(group)
            onAddItem: root.addGroup()
            onDeleteItem: root.deleteGroup(group)
        }
        UserControl {
            id: users
            // Tab reaches the page on show only.
            enabled: SwipeView.isCurrentItem
            onSelectItem: root.selectUser(user)
            onAddItem: root.addUser()
            onDeleteItem: root.deleteUser(user)
            onCreateInvite: {
                if (Director.invite.isResolve())
                    root.createInvite()
            }
        }
    }

    Connections {
        target: Director
        function onEndResetData() {
            var control = swipe.currentItem
            if (control)
                control.open()
        }
    }
}
