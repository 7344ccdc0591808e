import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Window 2.12
import "../Component/Label"
import Quorvel.Common 1.0

// Dialog with a title and two buttons that work only while it stands open.
Dialog {
    id: popup

    property string acceptButtonName: "Ok"
    property string rejectButtonName: qsTr("Отмена")
    property int buttonMargin: 32
    // A question whose accept cannot be undone opens on its reject button.
    property bool opensOnReject: false
    property bool acceptButtonEnabled: true
    property alias acceptButtonVisible: acceptButton.visible
    property real finishX: parent ? (parent.width - width) / 2 : 0
    property real finishY: parent ? (parent.height - height) / 2 : 0
    property real startX: finishX
    property real startY: finishY
    property int duration: 225
    // False while the popup grows or shrinks.
    property bool buttonsActive: false
    // Where the keyboard goes when the dialog closes if the item that had it
    // when it opened is gone (the button of the menu that opened it).
    property Item returnFocusTo: null

    title: "Title"
    width: 400
    height: 440
    x: finishX
    y: finishY
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onAboutToShow: buttonsActive = false
    onOpened: {
        buttonsActive = true
        popup.keepCentred()
        popup.focusFirstControl()
    }
    // A dialog whose content is laid out as it opens (a large text) grows
    // after the opening moved it: it stays in the middle of its page.
    onHeightChanged: if (opened) keepCentred()
    onWidthChanged: if (opened) keepCentred()

    function keepCentred() {
        x = finishX
        y = finishY
    }
    onAboutToHide: buttonsActive = false

    // The keyboard lands on the dialog's first control when the dialog
    // itself holds focus (and no control of it does).
    function focusFirstControl() {
        var box = popup.contentItem.parent
        if (!box || !box.activeFocus)
            return
        var focused = box.Window.activeFocusItem
        if (focused && focused !== box)
            return
        var item = box.nextItemInFocusChain(true)
        for (var up = item; up; up = up.parent) {
            if (up === box) {
                item.forceActiveFocus(Qt.TabFocusReason)
                return
            }
        }
    }

    // Kept out of the content: a child there moved the first Tab stop.
    property FocusReturn focusReturn: FocusReturn {
        popup: popup
        fallback: popup.returnFocusTo
    }

    enter: GrowTransition {
        opening: true
        startX: popup.startX
        startY: popup.startY
        finishX: popup.finishX
        finishY: popup.finishY
        duration: popup.duration
    }
    exit: GrowTransition {
        opening: false
        startX: popup.startX
        startY: popup.startY
        finishX: popup.finishX
        finishY: popup.finishY
        duration: popup.duration
    }

    // The scheme's paper, as the message pop-ups: the style's own white left
    // the dark scheme's light texts unreadable on it.
    background: Rectangle {
        color: Colours.paper
        border.width: 1
        border.color: Colours.fieldLine
        radius: 4
    }

    // The title wraps where the dialog is narrower than it (large text).
    header: Item {
        implicitHeight: Math.max(48, caption.height + 16)

        DialogCaptionLabel {
            id: caption
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 16)
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            text: popup.title
        }
    }

    footer: Item {
        implicitHeight: Math.max(40, acceptButton.height + 12)

        ActionButton {
            id: acceptButton
            objectName: "acceptButton"
            anchors.left: parent.left
            anchors.leftMargin: popup.buttonMargin * 2
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width / 2 - popup.buttonMargin * 3
            height: Math.max(28, Math.ceil(font.pixelSize * 1.6))
            font.pixelSize: TextScale.px(14)
            focus: !popup.opensOnReject
            text: popup.acceptButtonName
            enabled: popup.acceptButtonEnabled && popup.buttonsActive
            onClicked: popup.accept()
        }

        ActionButton {
            id: rejectButton
            objectName: "rejectButton"
            anchors.right: parent.right
            anchors.rightMargin: popup.buttonMargin * 2
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width / 2 - popup.buttonMargin * 3
            height: Math.max(28, Math.ceil(font.pixelSize * 1.6))
            font.pixelSize: TextScale.px(14)
            focus: popup.opensOnReject
            text: popup.rejectButtonName
            enabled: popup.buttonsActive
            onClicked: popup.reject()
        }
    }
}
