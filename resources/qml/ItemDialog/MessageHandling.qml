import QtQuick 2.12

// The controller's messages in the page's OK and error popups.
Item {
    id: handling

    property var okPopup
    property var errorPopup
    property bool enabledMessages: true
    signal error()

    function showOk(message) {
        okPopup.inPlace = false
        okPopup.message = message
        okPopup.open()
    }

    // The outcome of what the page did on its own (a visit's load): shown in place.
    function showNotice(message) {
        okPopup.inPlace = true
        okPopup.message = message
        okPopup.open()
    }

    function showError(message) {
        error()
        errorPopup.message = message
        errorPopup.open()
    }

    Connections {
        target: typeof Director !== "undefined" ? Director : null
        enabled: handling.enabledMessages
        function onOkMessage(message) {
            if (Director.noticeInPlace === true)
                handling.showNotice(message)
            else
                handling.showOk(message)
        }
        function onErrorMessage(message) { handling.showError(message) }
    }
}
