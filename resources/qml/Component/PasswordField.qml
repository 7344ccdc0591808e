import QtQuick 2.12

// TextField over a PasswordValue: separate messages for a short password and for
// characters a password may not hold.
TextField {
    id: field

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
        return accept()
    }

    echoMode: TextInput.Password
    contextMenuEnabled: false

    MouseArea {
        anchors.fill: parent
        onClicked: field.forceActiveFocus()
    }
}
