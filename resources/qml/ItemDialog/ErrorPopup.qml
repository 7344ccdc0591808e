import QtQuick 2.12
import Quorvel.Common 1.0

// Error message that stays until the user closes it.
MessagePopup {
    id: popup

    leastHeight: dp(160)
    messageColor: Colours.error
    messageBottomMargin: closeButton.height + 8

    ActionButton {
        id: closeButton
        objectName: "closeButton"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        text: qsTr("Закрыть")
        onClicked: popup.close()
    }
}
