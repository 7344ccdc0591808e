import QtQuick 2.12 as Quick
import QtQuick.Controls 2.12 as Controls
import Quorvel.Common 1.0

// List on the paper colour with no current item and an always visible scroll bar.
Quick.ListView {
    id: list

    currentIndex: -1
    // A list for screen readers; the arrow keys move its current row once it
    // has focus (the page that uses it makes it a Tab stop and names it).
    keyNavigationEnabled: true
    Quick.Accessible.role: Quick.Accessible.List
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
        // The list's rows are read and reached with the keys; the bar is
        // the mouse's way through them.
        Quick.Accessible.ignored: true
        background: null
        contentItem: Quick.Rectangle {
            implicitWidth: 6
            implicitHeight: 100
            radius: 3
            color: Colours.textMuted
        }
    }
}
