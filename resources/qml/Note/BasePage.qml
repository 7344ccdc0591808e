import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Window 2.12
import "../Component"
import "../Component/Button"
import "../Component/Entity"
import "../ItemDialog" as Dialogs
import Quorvel.Common 1.0

// The frame of every record page: title, icon, the kind's fields in a
// flicking column, and Cancel, Create or Edit, and Close.
Page {
    id: page

    property alias icon: iconImage.source
    default property alias content: column.data
    property bool changed: false
    // A create or change sent to the controller and not answered yet: its
    // success leaves nothing unsaved on the page.
    property bool saving: false
    property string newTitle
    // The field of the record the user was in last: a save made from the
    // footer's buttons, which go once nothing is left to save, gives the
    // keyboard back to it (else it stayed on the page around the fields).
    property Item lastField: null
    readonly property Item focusedItem: Window.activeFocusItem

    signal create()
    signal change()
    signal cancel()
    signal close()
    signal returnPress()

    // The density functions and overlays the kit's components call unqualified.
    function dp(value) {
        return value
    }
    function sp(value) {
        return value
    }
    function overlayEnable(dark) {
        return 0
    }
    function overlayHover(dark) {
        return dark ? 0.08 : 0.04
    }
    function overlayFocus(dark) {
        return dark ? 0.24 : 0.12
    }
    function overlaySelected(dark) {
        return dark ? 0.16 : 0.08
    }
    function overlayActivated(dark) {
        return dark ? 0.24 : 0.12
    }
    function overlayPressed(dark) {
        return dark ? 0.32 : 0.16
    }
    function overlayDragged(dark) {
        return dark ? 0.16 : 0.08
    }
    function view2data() {
    }
    function data2view() {
    }
    function isEmpty() {
        return true
    }
    function open() {
    }
    function accept() {
        page.view2data()
        if (isCreate) {
            if (Director.canCreateNode(currentNode.name)) {
                page.saving = true
                page.create()
            } else {
                warning.open()
            }
        } else {
            page.saving = true
            page.change()
        }
    }
    function inFields(item) {
        for (var up = item; up; up = up.parent) {
            if (up === column)
                return true
        }
        return false
    }
    // Only when the keyboard is not in a field already (Return in a field
    // saves too, and stays there).
    function backToLastField() {
        var now = page.Window.activeFocusItem
        if (now && now.visible && page.inFields(now))
            return
        if (page.lastField && page.lastField.visible && page.lastField.enabled)
            page.lastField.forceActiveFocus(Qt.OtherFocusReason)
    }
    function showOk(message) {
        okPopup.message = message
        okPopup.open()
    }
    function showError(message) {
        errorPopup.message = message
        errorPopup.open()
    }

    title: isCreate ? newTitle : (currentNode ? currentNode.name : "")
    focus: true
    // The page holds focus for its fields (Escape closes it) but is no Tab
    // stop itself. Qt Quick Controls present it as a tab named by its title;
    // its press takes focus to the fields.
    focusPolicy: Qt.NoFocus
    Accessible.onPressAction: page.forceActiveFocus(Qt.OtherFocusReason)

    background: Rectangle {
        color: QuorvelStyle.paperColor
    }
    onFocusedItemChanged: {
        if (page.inFields(focusedItem))
            page.lastField = focusedItem
    }
    onReturnPress: accept()
    Keys.onEscapePressed: page.close()
    // Tab follows the page from the top: the fields, then the footer's
    // buttons below them (the footer was made first, so it came first).
    Component.onCompleted: {
        // Set again, it is the page's last child, after the fields.
        var buttons = footer
        footer = null
        footer = buttons
    }

    Connections {
        target: Director
        function onOkMessage(message) {
            if (page.saving) {
                page.saving = false
                page.changed = false
                page.backToLastField()
            }
            page.showOk(message)
        }
        function onErrorMessage(message) {
            page.saving = false
            page.showError(message)
        }
    }

    header: Column {
        topPadding: 8
        spacing: 4

        BoldText {
            objectName: "pageTitle"
            width: page.width
            height: 32
            text: page.title
            font.pixelSize: TextScale.px(20)
            color: Colours.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
        }

        Image {
            id: iconImage
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48
            height: 48
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        contentHeight: column.height + 16
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ScrollBar.vertical: ScrollBar {
            policy: flick.contentHeight > flick.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            // The fields are reached with Tab, which scrolls them into view;
            // the bar is the mouse's way.
            Accessible.ignored: true
        }

        Column {
            id: column
            width: flick.width
            topPadding: 8
            spacing: 4
        }
    }

    footer: Item {
        implicitHeight: 56

        Row {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            Button {
                objectName: "cancelButton"
                flat: true
                text: qsTr("Отменить")
                visible: page.changed
                enabled: page.changed
                onClicked: {
                    page.data2view()
                    page.cancel()
                }
            }

            ContainedButton {
                objectName: "acceptButton"
                anchors.verticalCenter: parent.verticalCenter
                height: 36
                mainColor: QuorvelStyle.primaryColor
                textColor: QuorvelStyle.primaryColorText
                text: isCreate ? qsTr("Создать") : qsTr("Изменить")
                activeFocusOnTab: true
                visible: page.changed
                enabled: page.changed
                onClicked: page.accept()
            }
        }

        Button {
            id: closeButton
            objectName: "closeButton"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            palette.buttonText: Colours.accentText
            palette.windowText: Colours.accentText
            text: qsTr("Закрыть")
            onClicked: page.close()
        }
    }

    Dialogs.BasePopup {
        id: warning
        width: page.width - 32
        height: 160
        buttonMargin: 8
        title: qsTr("Проблема")
        rejectButtonName: qsTr("Отмена")

        RegularText {
            anchors.fill: parent
            text: qsTr("Невозможно создать объект")
            wrapMode: Text.WordWrap
        }
    }

    Dialogs.OkPopup {
        id: okPopup
        objectName: "okPopup"
        startX: page.width / 2
        startY: page.height / 2
    }

    Dialogs.ErrorPopup {
        id: errorPopup
        objectName: "errorPopup"
        startX: page.width / 2
        startY: page.height / 2
    }
}
