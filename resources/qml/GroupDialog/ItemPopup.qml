import QtQuick 2.12
import QtQuick.Controls 2.12
import "../ItemDialog" as ItemDialog
import "../Component" as Quorvel

// Picks member units and users.
ItemDialog.BasePopup {
    id: popup

    property alias userArray: users.array
    property alias unitArray: units.array

    function clear() {
        users.clear()
        units.clear()
    }

    function clearFilter() {
        search.clearFilter()
        Presenter.userProxyModel.filter = ""
    }

    title: qsTr("Добавить в группу")
    height: dp(500)

    TabBar {
        id: tabs
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        currentIndex: swipe.currentIndex
        TabButton {
            text: qsTr("Организации")
            Accessible.onPressAction: tabs.setCurrentIndex(TabBar.index)
        }
        TabButton {
            text: qsTr("Пользователи")
            Accessible.onPressAction: tabs.setCurrentIndex(TabBar.index)
        }
    }

    Quorvel.SearchField {
        id: search
        anchors.top: tabs.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: tabs.currentIndex === 1 ? dp(56) : 0
        visible: tabs.currentIndex === 1
        enabled: visible
        onChangedFilter: Presenter.userProxyModel.filter = filter
    }

    SwipeView {
        id: swipe
        anchors.top: search.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        currentIndex: tabs.currentIndex
        Accessible.name: tabs.currentItem ? tabs.currentItem.text : ""

        ItemDialog.AddUnitList {
            id: units
        }
        ItemDialog.AddUserList {
            id: users
        }
    }
}
