import QtQuick 2.12

// TextField over a PasswordValue: separate messages for a short password, for
// characters a password may not hold and for one that is guessed too soon; as
// the password is typed, the help line says how long it would hold out.
TextField {
    id: field

    // Words of the account an attacker tries first (name, login, e-mail).
    property var userWords: []
    property string invalidCharactersText
    property string notLongEnoughText
    property string errorString: "Невалидный пароль"

    function validate() {
        if (isEmptyText()) {
            if (object && object.canEmpty())
                return accept()
            setError(emptyText)
            return false
        }
        if (!object.isLongEnough(dataText)) {
            setError(notLongEnoughText)
            return false
        }
        if (!object.isOfGoodSymbols(dataText)) {
            setError(invalidCharactersText)
            return false
        }
        if (!object.isValid(dataText)) {
            setError(errorString)
            return false
        }
        var weakness = object.weaknessText(dataText, userWords)
        if (weakness.length > 0) {
            setError(weakness)
            return false
        }
        return accept()
    }

    onDataTextChanged: {
        if (object && state !== "Error" && !isEmptyText())
            currentError = object.estimateText(dataText, userWords)
    }

    echoMode: TextInput.Password
    contextMenuEnabled: false
    // How long the password holds out, or why it is refused, takes a line or two.
    helpWraps: true

    MouseArea {
        anchors.fill: parent
        onClicked: field.forceActiveFocus()
    }
}
