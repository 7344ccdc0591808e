import QtQuick 2.12
import QtQuick.Dialogs 1.3
import quorvel 1.0
import "../Component/Button"
import "../Component"
import Quorvel.Common 1.0

BasePage {
    id: page

    property File file: currentNode
    property url chosenUrl

    newTitle: qsTr("Новый файл")
    icon: currentNode ? currentNode.bigIcon : ""

    function view2data() {
        file.name = nameField.text
    }
    function data2view() {
        nameField.text = file.name
        nameField.cursorPosition = 0
        page.changed = true
    }
    function isEmpty() {
        return nameField.text.length === 0
    }
    function open() {
        if (isCreate)
            dialog.open()
    }
    function accept() {
        page.view2data()
        if (isCreate) {
            Director.loadFile(file, page.chosenUrl)
            page.close()
        } else {
            page.saving = true
            page.change()
        }
    }
    // The file dialog's answer; the test drives it through this function too.
    function retrySave() {
        if (file && file.saveFailed)
            Director.retrySaveFile(file)
    }
    function fileChosen(url) {
        if (isCreate) {
            page.chosenUrl = url
            file.create(url)
            page.changed = true
            page.data2view()
        } else {
            Director.saveFile(file, url)
        }
    }

    NoteField {
        id: nameField
        objectName: "nameField"
        labelText: qsTr("Название")
        inputMethodHints: Qt.ImhPreferUppercase
        navigation: false
        onTextEdited: page.changed = true
    }

    ContainedButton {
        objectName: "saveFileButton"
        height: 36
        width: implicitWidth
        mainColor: QuorvelStyle.primaryColor
        textColor: QuorvelStyle.primaryColorText
        text: qsTr("Сохранить файл")
        activeFocusOnTab: true
        visible: !isCreate
        enabled: !isCreate
        onClicked: dialog.open()
    }

    // A save whose download failed says so until the next one starts; a
    // double-click (or Enter on it) tries again into the same folder.
    Text {
        id: saveFailure
        objectName: "saveFailure"
        width: parent ? parent.width : implicitWidth
        visible: !isCreate && file !== null && file.saveFailed
        text: qsTr("Файл не скачан. Дважды щёлкните, чтобы повторить.")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: TextScale.px(12)
        color: Colours.error
        activeFocusOnTab: visible
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: page.retrySave()
        Keys.onReturnPressed: page.retrySave()
        Keys.onEnterPressed: page.retrySave()
        Keys.onSpacePressed: page.retrySave()

        Rectangle {
            anchors.fill: parent
            anchors.margins: -2
            color: "transparent"
            border.color: QuorvelStyle.primaryColor
            visible: saveFailure.activeFocus
        }
        MouseArea {
            anchors.fill: parent
            onDoubleClicked: page.retrySave()
        }
    }

    FileDialog {
        id: dialog
        objectName: "fileDialog"
        title: isCreate ? qsTr("Укажите файл") : qsTr("Место для сохранения")
        folder: shortcuts.home
        selectExisting: true
        selectMultiple: true
        selectFolder: !isCreate
        onAccepted: page.fileChosen(dialog.fileUrl)
        onRejected: console.log("cancel")
    }
}
