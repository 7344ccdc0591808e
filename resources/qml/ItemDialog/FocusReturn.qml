import QtQuick 2.12
import QtQuick.Window 2.12

// When its popup closes, the keyboard goes back to the item that had it when
// the popup opened: Qt Quick Controls give it to the window's root, where no
// control has it, and a screen reader then says nothing of where the user is.
// When that item is gone, hidden or the page itself (a menu's entry that
// opened the popup, a page that held the keyboard), it goes to `fallback`,
// when given; else Qt's choice stands.
QtObject {
    id: back

    property QtObject popup: null
    property Item fallback: null
    property Item opener: null

    property Connections watcher: Connections {
        target: back.popup
        function onAboutToShow() {
            var scene = back.popup.parent
            back.opener = scene ? scene.Window.activeFocusItem : null
        }
        function onClosed() {
            var opener = back.opener
            // Never to the page itself (the scene's root, around every
            // control of it).
            var root = opener ? opener.Window.contentItem : null
            var control = opener && opener !== root && opener.parent !== root
            var target = control && opener.visible && opener.enabled ? opener : back.fallback
            back.opener = null
            if (target && target.visible && !target.activeFocus)
                target.forceActiveFocus(Qt.OtherFocusReason)
        }
    }
}
