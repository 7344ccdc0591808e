import QtQuick 2.12
import QtQuick.Controls 2.12

// The context menu of a row.
Menu {
    id: menu

    signal renameRequested()
    signal deleteRequested()

    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    MenuItem {
        text: qsTr("Переименовать")
        background: Rectangle {
            color: parent.hovered ? "lightblue" : "transparent"
        }
        Accessible.onPressAction: triggered()
        onTriggered: menu.renameRequested()
    }
    MenuItem {
        text: qsTr("Удалить")
        background: Rectangle {
            color: parent.hovered ? "lightblue" : "transparent"
        }
        Accessible.onPressAction: triggered()
        onTriggered: menu.deleteRequested()
    }
}
