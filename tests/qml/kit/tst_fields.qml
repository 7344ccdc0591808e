import QtQuick 2.12
import QtTest 1.12
import "qrc:/qml/Component" as Quorvel
import "qrc:/qml/Utils" as Utils

Utils.MainItem {
    id: page

    width: 400
    height: 400

    // Value objects with the checks the fields call.
    QtObject {
        id: optionalText
        property string value: ""
        function isEmpty(text) { return text.length === 0 }
        function canEmpty() { return true }
        function isValid(text) { return true }
    }
    QtObject {
        id: requiredLogin
        property string value: ""
        function isEmpty(text) { return text.length === 0 }
        function canEmpty() { return false }
        function isValid(text) { return /^[a-z]*$/.test(text) }
    }
    QtObject {
        id: password
        property string value: ""
        function isEmpty(text) { return text.length === 0 }
        function canEmpty() { return false }
        function isLongEnough(text) { return text.length > 7 }
        function isOfGoodSymbols(text) { return /^[A-Za-z0-9+=_~!@#$%^&`-]*$/.test(text) }
        function isValid(text) { return isLongEnough(text) && isOfGoodSymbols(text) }
        // The estimator's answers: anything starting "abc" is guessed at once.
        function estimateText(text, words) { return "holds " + text.length + " against " + words.join(",") }
        function weaknessText(text, words) {
            return text.indexOf("abc") === 0 || words.indexOf(text) >= 0 ? "too easy" : ""
        }
    }

    Column {
        Quorvel.TextField {
            id: optionalField
            object: optionalText
            helpText: "help"
            emptyText: "empty"
            errorText: "invalid"
        }
        Quorvel.TextField {
            id: loginField
            object: requiredLogin
            helpText: "help"
            emptyText: "empty"
            errorText: "invalid"
        }
        Quorvel.PasswordField {
            id: passwordField
            object: password
            userWords: ["anna"]
            helpText: "help"
            emptyText: "empty"
            notLongEnoughText: "short"
            invalidCharactersText: "bad characters"
        }
        TextInput {
            id: elsewhere
            width: 100
            height: 20
        }
    }

    TestCase {
        name: "Fields"
        when: windowShown

        function typeInto(field, text) {
            field.forceActiveFocus()
            for (var i = 0; i < text.length; ++i)
                keyClick(text.charAt(i))
        }

        function leave() {
            elsewhere.forceActiveFocus()
        }

        function init() {
            for (var field of [optionalField, loginField, passwordField]) {
                field.forceActiveFocus()
                keySequence(StandardKey.SelectAll)
                keyClick(Qt.Key_Delete)
            }
            leave()
            for (var cleared of [optionalField, loginField, passwordField]) {
                cleared.accept()
                cleared.isChange = false
                cleared.state = "Inactive"
            }
        }

        function test_initialStateFollowsTheValue() {
            compare(optionalField.state, "Inactive")
        }

        function test_optionalFieldAcceptsEmptyText() {
            optionalField.forceActiveFocus()
            compare(optionalField.state, "Focused")
            leave()
            compare(optionalField.state, "Inactive")
            verify(optionalField.isValid)
        }

        function test_leavingRequiredFieldEmptyShowsTheEmptyText() {
            loginField.forceActiveFocus()
            leave()
            compare(loginField.state, "Error")
            compare(loginField.currentError, "empty")
            verify(!loginField.isValid)
            // Focus does not hide an error; the next edit does.
            loginField.forceActiveFocus()
            compare(loginField.state, "Error")
            keyClick("a")
            compare(loginField.state, "Focused")
            compare(loginField.currentError, "help")
            compare(loginField.dataText, "a")
            verify(loginField.isChange)
        }

        // An error that appears comes into view as a notification named by
        // it (what a screen reader speaks); it goes with the error.
        function test_errorIsANotification() {
            var notice = findChild(loginField, "errorNotice")
            verify(notice)
            compare(notice.Accessible.role, Accessible.Notification)
            verify(!notice.visible)
            typeInto(loginField, "an-na")
            leave()
            compare(loginField.state, "Error")
            verify(notice.visible)
            compare(notice.Accessible.name, "invalid")
            loginField.forceActiveFocus()
            keyClick(Qt.Key_Backspace)
            verify(!notice.visible)
        }

        function test_validation_data() {
            return [
                { tag: "valid text", text: "anna", state: "Activated", error: "help", valid: true },
                { tag: "refused text", text: "an-na", state: "Error", error: "invalid", valid: false }
            ]
        }
        function test_validation(data) {
            typeInto(loginField, data.text)
            leave()
            compare(loginField.state, data.state)
            compare(loginField.currentError, data.error)
            compare(loginField.isValid, data.valid)
        }

        function test_noValidationOnLeaveWhenSwitchedOff() {
            loginField.validateOnFocusChange = false
            loginField.forceActiveFocus()
            leave()
            loginField.validateOnFocusChange = true
            compare(loginField.state, "Inactive")
            verify(loginField.isValid)
            verify(!loginField.validate())
            compare(loginField.state, "Error")
        }

        function test_saveWritesTheText() {
            typeInto(optionalField, "note")
            optionalField.save()
            compare(optionalText.value, "note")
        }

        function test_password_data() {
            return [
                { tag: "empty", text: "", error: "empty", valid: false },
                { tag: "too short", text: "abc", error: "short", valid: false },
                { tag: "short with a bad character", text: "ab c", error: "short", valid: false },
                { tag: "long enough with a bad character", text: "abcdefgh ij", error: "bad characters", valid: false },
                { tag: "too easy", text: "abcdefgh!9", error: "too easy", valid: false },
                { tag: "good", text: "Kx7-orbit-lamp", error: "help", valid: true }
            ]
        }

        function test_estimateFollowsTheTyping() {
            typeInto(passwordField, "Kx7-orb")
            compare(passwordField.currentError, "holds 7 against anna")
            keyClick("i")
            compare(passwordField.currentError, "holds 8 against anna")
            leave()
            compare(passwordField.currentError, "help")
        }
        function test_password(data) {
            typeInto(passwordField, data.text)
            leave()
            compare(passwordField.currentError, data.error)
            compare(passwordField.isValid, data.valid)
            compare(passwordField.state, data.valid ? "Activated" : "Error")
        }
    }
}
