import QtQuick 2.12
import "../ItemDialog" as ItemDialog

ItemDialog.Page {
    caption: qsTr("Администраторы")
    isChange: admins.isChange

    function clear() {
        admins.clear()
    }

    AdminUserList {
        id: admins
        anchors.fill: parent
        anchors.topMargin: 64
        anchors.bottomMargin: 32
        anchors.leftMargin: 80
        anchors.rightMargin: 80
    }
}
