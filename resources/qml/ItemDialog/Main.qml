import QtQuick 2.12
import QtQuick.Controls 2.12
import "../Utils" as Utils
import "../Component" as Quorvel
import Quorvel.Common 1.0

// The paged dialog frame of every administration main page: pages in a swipe
// view, a save button enabled while something changed, the controller's
// messages in popups, and a close 1500 ms after a save that asks for it, or
// on Escape.
Utils.MainItem {
    id: frame

    property alias content: swipe.contentChildren
    property alias currentIndex: swipe.currentIndex
    signal closePage()

    function objectclear() {
        swipe.currentIndex = 0
        for (var i = 0; i < swipe.count; ++i) {
            var page = swipe.itemAt(i)
            if (page && page.clear)
                page.clear()
        }
    }

    function isChange() {
        for (var i = 0; i < swipe.count; ++i) {
            var page = swipe.itemAt(i)
            if (page && page.isChange)
                return true
        }
        return false
    }

    function removePage(page) {
        swipe.removeItem(page)
    }

    function showOk(message) {
        messages.showOk(message)
    }

    function showError(message) {
        messages.showError(message)
    }

    function showNotice(message) {
        messages.showNotice(message)
    }

    // The keyboard on the first field of the page on show (where a page
    // opened to create something starts), not on the pages around it.
    function focusFirstField() {
        var page = swipe.currentItem
        var item = page ? page.nextItemInFocusChain(true) : null
        for (var up = item; up; up = up.parent) {
            if (up === page) {
                item.forceActiveFocus(Qt.TabFocusReason)
                return
            }
        }
    }

    // The page goes (left unsaved, or closed once saved): its fields are not
    // checked again as the keyboard and then the page leave them, so that
    // no error of a page no longer there comes into view and is spoken.
    function leavePage() {
        var items = [frame]
        while (items.length > 0) {
            var item = items.pop()
            if (item.validateOnFocusChange !== undefined)
                item.validateOnFocusChange = false
            for (var i = 0; i < item.children.length; ++i)
                items.push(item.children[i])
        }
    }

    // Escape leaves the page unsaved, as its tab or another row does.
    Keys.onEscapePressed: frame.closePage()

    function save() {
        saveButton.forceActiveFocus()
        if (closeTimer.running)
            return
        var result = isCreate ? frame.create() : frame.change()
        if (result)
            closeTimer.start()
    }

    Rectangle {
        anchors.fill: parent
        color: Quorvel.QuorvelStyle.paperColor
    }

    SwipeView {
        id: swipe
        anchors.fill: parent
        anchors.bottomMargin: saveButton.height + dp(24) * 2
        clip: true
        Accessible.name: currentItem && currentItem.caption ? currentItem.caption : ""
    }

    Quorvel.PageIndicator {
        anchors.bottom: swipe.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        count: swipe.count
        currentIndex: swipe.currentIndex
        visible: swipe.count > 1
        onCurrentIndexChanged: swipe.currentIndex = currentIndex
    }

    ActionButton {
        id: saveButton
        objectName: "saveButton"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: dp(24)
        anchors.horizontalCenter: parent.horizontalCenter
        // Its caption whole at any text size.
        width: Math.max(104, implicitWidth)
        height: Math.max(32, Math.ceil(font.pixelSize * 1.6))
        font.pixelSize: TextScale.px(14)
        focus: true
        text: qsTr("Сохранить")
        enabled: frame.isChange()
        onClicked: frame.save()
    }

    Timer {
        id: closeTimer
        objectName: "closeTimer"
        interval: 1500
        onTriggered: frame.closePage()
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
        onError: closeTimer.stop()
    }
}
