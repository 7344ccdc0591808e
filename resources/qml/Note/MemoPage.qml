import QtQuick 2.12
import quorvel 1.0

BasePage {
    id: page

    newTitle: qsTr("Новая заметка")
    icon: currentNode ? currentNode.bigIcon : ""

    function view2data() {
        currentNode.name = nameField.text
        currentNode.comment = textField.text
    }
    function data2view() {
        nameField.text = currentNode.name
        textField.text = currentNode.comment
        nameField.cursorPosition = 0
        page.changed = false
    }
    function isEmpty() {
        return nameField.text.length === 0
    }

    NoteField {
        id: nameField
        objectName: "nameField"
        labelText: qsTr("Название")
        inputMethodHints: Qt.ImhPreferUppercase
        previous: textField
        next: textField
        onTextEdited: page.changed = true
    }

    NoteArea {
        id: textField
        objectName: "textField"
        labelText: qsTr("Текст")
        Keys.onPressed: page.changed = true
    }
}
