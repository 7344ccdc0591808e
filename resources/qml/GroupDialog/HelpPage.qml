import QtQuick 2.12
import "../ItemDialog" as ItemDialog
import "../Component" as Quorvel

ItemDialog.HelpPage {
    id: page

    caption: qsTr("Вы находитесь на вкладке \"Группы\"")

    Column {
        anchors.fill: parent
        anchors.topMargin: Math.max(80, page.captionBottom + 24)
        anchors.leftMargin: 64
        anchors.rightMargin: 64
        spacing: 16

        ItemDialog.HelpText {
            text: qsTr("Группы видимости - группы в которые можно добавить пользователей либо отделы для коммуникации с другими группами.")
        }
        ItemDialog.HelpText {
            text: qsTr("Параметры видимости группы могут носить как однонаправленный, так и двунаправленный характер.")
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 80
            height: 1
            color: Quorvel.QuorvelStyle.accentTextColor
        }
        Item { width: 1; height: 8 }
        ItemDialog.HelpText {
            text: qsTr("Для создания новой группы нажмите на кнопку:  \"Создать группу\".")
        }
        ItemDialog.HelpText {
            text: qsTr("Для редактирования уже существующий группы нажмите на неё.")
        }
        ItemDialog.HelpText {
            text: qsTr("Для удаления группы выделите её и нажмите на иконку удаления.")
        }
    }
}
