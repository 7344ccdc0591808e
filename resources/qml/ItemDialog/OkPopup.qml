import QtQuick 2.12

// Success message that closes itself shortly after it has opened.
MessagePopup {
    id: popup

    onOpened: closeTimer.start()
    onAboutToHide: closeTimer.stop()

    Timer {
        id: closeTimer
        interval: 400
        onTriggered: popup.close()
    }
}
