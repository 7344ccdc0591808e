import QtQuick 2.12
import "../ItemDialog" as ItemDialog
import "../Component" as Quorvel

ItemDialog.HelpPage {
    id: page

    caption: qsTr("Вы находитесь на вкладке \"Отделы\"")

    Column {
        anchors.fill: parent
        anchors.topMargin: Math.max(80, page.captionBottom + 24)
        anchors.leftMargin: 64
        anchors.rightMargin: 64
        spacing: 16

        ItemDialog.HelpText {
            text: qsTr("Отделы - вкладка, отображающая полную структуру организации с информацией о самой организации и ее отделах.")
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 80
            height: 1
            color: Quorvel.QuorvelStyle.accentTextColor
        }
        Item { width: 1; height: 8 }
        ItemDialog.HelpText {
            text: qsTr("Для создания нового отдела нажмите на кнопку: \"Создать отдел\".")
        }
        ItemDialog.HelpText {
            text: qsTr("Для редактирования уже существующего отдела нажмите на него.")
        }
        ItemDialog.HelpText {
            text: qsTr("Для удаления отдела выделите его и нажмите на иконку удаления.")
        }
    }
}
