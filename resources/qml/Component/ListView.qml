import QtQuick 2.12 as Quick
import QtQuick.Controls 2.12 as Controls

// List on the paper colour with no current item and an always visible scroll bar.
Quick.ListView {
    id: list

    currentIndex: -1
    boundsBehavior: Quick.Flickable.DragOverBounds
    clip: true

    Quick.Rectangle {
        parent: list
        anchors.fill: parent
        z: -1
        color: QuorvelStyle.paperColor
    }

    Controls.ScrollBar.vertical: Controls.ScrollBar {
        policy: Controls.ScrollBar.AlwaysOn
        background: null
        contentItem: Quick.Rectangle {
            implicitWidth: 6
            implicitHeight: 100
            radius: 3
            color: "gray"
        }
    }
}
