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
        popup.focusFirstControl()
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

    header: Item {
        implicitHeight: 48

        DialogCaptionLabel {
            anchors.centerIn: parent
            text: popup.title
        }
    }

    footer: Item {
        implicitHeight: 40

        ActionButton {
            id: acceptButton
            objectName: "acceptButton"
            anchors.left: parent.left
            anchors.leftMargin: popup.buttonMargin * 2
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width / 2 - popup.buttonMargin * 3
            height: 28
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
            height: 28
            font.pixelSize: TextScale.px(14)
            focus: popup.opensOnReject
            text: popup.rejectButtonName
            enabled: popup.buttonsActive
            onClicked: popup.reject()
        }
    }
}
