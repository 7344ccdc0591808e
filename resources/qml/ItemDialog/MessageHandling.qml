import QtQuick 2.12

// The controller's messages in the page's OK and error popups.
Item {
    id: handling

    property var okPopup
    property var errorPopup
    property bool enabledMessages: true
    signal error()

    function showOk(message) {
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
        function onOkMessage(message) { handling.showOk(message) }
        function onErrorMessage(message) { handling.showError(message) }
    }
}
