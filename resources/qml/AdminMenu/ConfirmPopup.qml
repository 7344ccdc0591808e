import QtQuick 2.12
import "../ItemDialog"

// Asks before a deletion.
BasePopup {
    title: qsTr("Уверены")
    height: 96
    buttonMargin: 8
    acceptButtonName: qsTr("Да")
    rejectButtonName: qsTr("Нет")
}
