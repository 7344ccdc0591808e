import QtQuick 2.12
import QtQuick.Controls 2.12

// An entry of the add menu: a 24 × 24 icon in a 48-wide column and the text.
MenuItem {
    id: item

    property url iconSource

    leftPadding: 48
    // A screen reader's press is a click: the entry's action, then the menu closes.
    Accessible.onPressAction: item.triggered()
    background: Rectangle {
        color: item.hovered ? "blue" : "transparent"
        opacity: item.hovered ? 0.15 : 1
    }

    Image {
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 24
        height: 24
        source: item.iconSource
    }
}
