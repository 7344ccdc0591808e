import QtQuick 2.12
import quorvel 1.0

BasePage {
    id: page

    property BankCard card: currentNode

    newTitle: qsTr("Новая карта")
    icon: currentNode ? currentNode.bigIcon : ""

    function view2data() {
        card.name = nameField.text
        card.number = numberField.text
        card.holderName = holderNameField.text
        card.holderSurname = holderSurnameField.text
        card.month = monthField.text
        card.year = yearField.text
        card.cvc = cvcField.text
        card.comment = commentField.text
    }
    function data2view() {
        nameField.text = card.name
        numberField.text = card.number
        holderNameField.text = card.holderName
        holderSurnameField.text = card.holderSurname
        monthField.text = card.month
        yearField.text = card.year
        cvcField.text = card.cvc
        commentField.text = card.comment
        for (var field of [nameField, numberField, holderNameField, holderSurnameField, monthField, yearField, cvcField])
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
        previous: cvcField
        next: numberField
        onTextEdited: page.changed = true
    }
    NoteField {
        id: numberField
        objectName: "numberField"
        labelText: qsTr("Номер карты")
        inputMethodHints: Qt.ImhDigitsOnly
        validator: RegExpValidator {
            regExp: /[0-9]*/
        }
        maximumLength: 19
        previous: nameField
        next: holderNameField
        onTextEdited: page.changed = true
    }
    NoteField {
        id: holderNameField
        objectName: "holderNameField"
        labelText: qsTr("Имя держателя")
        inputMethodHints: Qt.ImhUppercaseOnly
        maximumLength: 128
        previous: numberField
        next: holderSurnameField
        onTextEdited: page.changed = true
    }
    NoteField {
        id: holderSurnameField
        objectName: "holderSurnameField"
        labelText: qsTr("Фамилия держателя")
        inputMethodHints: Qt.ImhUppercaseOnly
        maximumLength: 128
        previous: holderNameField
        next: monthField
        onTextEdited: page.changed = true
    }
    Row {
        width: parent.width
        spacing: 16

        NoteField {
            id: monthField
            objectName: "monthField"
            width: (parent.width - 32) / 4
            labelText: qsTr("ММ")
            inputMethodHints: Qt.ImhDigitsOnly
            validator: RegExpValidator {
                regExp: /[0-9]*/
            }
            maximumLength: 2
            previous: holderSurnameField
            next: yearField
            onTextEdited: page.changed = true
        }
        NoteField {
            id: yearField
            objectName: "yearField"
            width: (parent.width - 32) / 4
            labelText: qsTr("ГГГГ")
            inputMethodHints: Qt.ImhDigitsOnly
            validator: RegExpValidator {
                regExp: /[0-9]*/
            }
            maximumLength: 4
            previous: monthField
            next: cvcField
            onTextEdited: page.changed = true
        }
        SecretField {
            id: cvcField
            objectName: "cvcField"
            width: (parent.width - 32) / 2
            labelText: "CVV/CVC"
            inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData
            validator: RegExpValidator {
                regExp: /[0-9]*/
            }
            maximumLength: 3
            previous: yearField
            next: nameField
            onTextEdited: page.changed = true
        }
    }
    NoteArea {
        id: commentField
        objectName: "commentField"
        labelText: qsTr("Комментарий")
        Keys.onPressed: page.changed = true
    }
}
