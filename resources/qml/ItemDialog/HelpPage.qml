import QtQuick 2.12

// A help page that also shows the controller's messages.
Page {
    id: page

    function showOk(message) {
        messages.showOk(message)
    }

    function showError(message) {
        messages.showError(message)
    }

    OkPopup {
        id: okPopup
        objectName: "okPopup"
    }

    ErrorPopup {
        id: errorPopup
        objectName: "errorPopup"
    }

    MessageHandling {
        id: messages
        okPopup: okPopup
        errorPopup: errorPopup
    }
}
