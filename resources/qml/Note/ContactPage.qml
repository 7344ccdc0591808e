import QtQuick 2.12
import quorvel 1.0

BasePage {
    id: page

    property Contact contact: currentNode

    newTitle: qsTr("Новый контакт")
    icon: currentNode ? currentNode.bigIcon : ""

    function view2data() {
        contact.name = nameField.text
        contact.firstName = firstNameField.text
        contact.secondName = secondNameField.text
        contact.companyName = companyField.text
        contact.phoneNumber = phoneField.text
        contact.email = emailField.text
        contact.address = addressField.text
        contact.comment = commentField.text
    }
    function data2view() {
        nameField.text = contact.name
        firstNameField.text = contact.firstName
        secondNameField.text = contact.secondName
        companyField.text = contact.companyName
        phoneField.text = contact.phoneNumber
        emailField.text = contact.email
        addressField.text = contact.address
        commentField.text = contact.comment
        for (var field of [nameField, firstNameField, secondNameField, companyField])
            field.cursorPosition = 0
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
        previous: companyField
        next: firstNameField
        onTextEdited: page.changed = true
    }
    Row {
        width: parent.width
        spacing: 16

        NoteField {
            id: firstNameField
            objectName: "firstNameField"
            width: (parent.width - 16) / 2
            labelText: qsTr("Имя")
            inputMethodHints: Qt.ImhPreferUppercase
            previous: nameField
            next: secondNameField
            onTextEdited: page.changed = true
        }
        NoteField {
            id: secondNameField
            objectName: "secondNameField"
            width: (parent.width - 16) / 2
            labelText: qsTr("Фамилия")
            inputMethodHints: Qt.ImhPreferUppercase
            previous: firstNameField
            next: companyField
            onTextEdited: page.changed = true
        }
    }
    NoteField {
        id: companyField
        objectName: "companyField"
        labelText: qsTr("Компания")
        inputMethodHints: Qt.ImhPreferUppercase
        previous: secondNameField
        next: phoneField
        onTextEdited: page.changed = true
    }
    NoteArea {
        id: phoneField
        objectName: "phoneField"
        labelText: qsTr("Телефон")
        Keys.onPressed: page.changed = true
    }
    NoteArea {
        id: emailField
        objectName: "emailField"
        labelText: "Email"
        inputMethodHints: Qt.ImhEmailCharactersOnly
        Keys.onPressed: page.changed = true
    }
    NoteArea {
        id: addressField
        objectName: "addressField"
        labelText: qsTr("Адрес")
        Keys.onPressed: page.changed = true
    }
    NoteArea {
        id: commentField
        objectName: "commentField"
        labelText: qsTr("Комментарий")
        Keys.onPressed: page.changed = true
    }
}
