import QtQuick 2.12
import quorvel 1.0

BasePage {
    id: page

    property Account account: currentNode

    newTitle: qsTr("Новый аккаунт")
    icon: currentNode ? currentNode.bigIcon : ""

    function view2data() {
        account.name = nameField.text
        account.login = loginField.text
        account.password = passwordField.text
        account.email = emailField.text
        account.uri = uriField.text
        account.comment = commentField.text
    }
    function data2view() {
        nameField.text = account.name
        loginField.text = account.login
        passwordField.text = account.password
        emailField.text = account.email
        uriField.text = account.uri
        commentField.text = account.comment
        for (var field of [nameField, loginField, passwordField, emailField, uriField])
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
        previous: uriField
        next: loginField
        onTextEdited: page.changed = true
    }
    NoteField {
        id: loginField
        objectName: "loginField"
        labelText: qsTr("Логин")
        inputMethodHints: Qt.ImhNoAutoUppercase
        previous: nameField
        next: passwordField
        onTextEdited: page.changed = true
    }
    SecretField {
        id: passwordField
        objectName: "passwordField"
        labelText: qsTr("Пароль")
        previous: loginField
        next: emailField
        onTextEdited: page.changed = true
    }
    NoteField {
        id: emailField
        objectName: "emailField"
        labelText: "Email"
        inputMethodHints: Qt.ImhEmailCharactersOnly
        previous: passwordField
        next: uriField
        onTextEdited: page.changed = true
    }
    NoteField {
        id: uriField
        objectName: "uriField"
        labelText: qsTr("Адрес")
        inputMethodHints: Qt.ImhUrlCharactersOnly
        previous: emailField
        next: nameField
        onTextEdited: page.changed = true
    }
    NoteArea {
        id: commentField
        objectName: "commentField"
        labelText: qsTr("Комментарий")
        Keys.onPressed: page.changed = true
    }
}
