import QtQuick 2.12
import QtQuick.Dialogs 1.3
import quorvel 1.0
import "../Component/Button"
import "../Component"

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
