import QtQuick 2.12

// Error message that stays until the user closes it.
MessagePopup {
    id: popup

    height: dp(160)
    messageColor: "#c62828"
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
