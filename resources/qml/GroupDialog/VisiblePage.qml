import QtQuick 2.12
import "../ItemDialog" as ItemDialog

ItemDialog.Page {
    readonly property bool isChangeDiscoverable: groups.isChange

    caption: qsTr("Настройки видимости")
    isChange: isChangeDiscoverable

    function clear() {
        groups.clear()
    }

    GroupList {
        id: groups
        anchors.fill: parent
        anchors.topMargin: 60
        anchors.bottomMargin: 60
        anchors.leftMargin: 80
        anchors.rightMargin: 80
    }
}
