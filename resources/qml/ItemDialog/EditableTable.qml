import QtQuick 2.12

// A table with add and remove buttons under it.
SimpleTable {
    id: table

    signal append(point point)
    signal remove(point point)

    DialogButtonGroup {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: dp(120)
        height: dp(48)
        onAppend: table.append(mapToItem(table.parent, mouse.x, mouse.y))
        onRemove: table.remove(mapToItem(table.parent, mouse.x, mouse.y))
    }
}
