import QtQuick 2.12
import QtQuick.Controls 2.12
import Quorvel.Common 1.0

// The context menu of a row.
Menu {
    id: menu

    signal renameRequested()
    signal deleteRequested()

    focus: true
    // Drawn as the add menu is: the style's own box, raised by an effect,
    // is not drawn by the software renderer and left the items over the rows.
    background: Rectangle {
        implicitWidth: 200
        color: Colours.paper
        border.color: Colours.separator
        radius: 2
    }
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
