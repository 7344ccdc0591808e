import QtQuick 2.12

// A help page that also shows the controller's messages. Its popups are made
// when their first message comes (most visits of a page bring none): the
// error popup at once, the success popup a slice at a time, opening once made
// with the latest message.
Page {
    id: page

    function showOk(message) {
        messages.showOk(message)
    }

    function showError(message) {
        messages.showError(message)
    }

    function showNotice(message) {
        messages.showNotice(message)
    }

    QtObject {
        id: okShown

        property string message
        property bool inPlace

        function open() {
            if (!okLoader.item) {
                okLoader.active = true
                return
            }
            okLoader.item.inPlace = inPlace
            okLoader.item.message = message
            okLoader.item.open()
        }
    }

    Loader {
        id: okLoader
        active: false
        asynchronous: true
        sourceComponent: OkPopup {
            objectName: "okPopup"
            parent: page
        }
        onLoaded: okShown.open()
    }

    QtObject {
        id: errorShown

        property string message

        function open() {
            errorLoader.active = true
            errorLoader.item.message = message
            errorLoader.item.open()
        }
    }

    Loader {
        id: errorLoader
        active: false
        sourceComponent: ErrorPopup {
            objectName: "errorPopup"
            parent: page
        }
    }

    MessageHandling {
        id: messages
        okPopup: okShown
        errorPopup: errorShown
    }
}
