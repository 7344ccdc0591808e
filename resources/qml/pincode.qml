import QtQuick 2.12
import QtQuick.Layouts 1.12
import "Component"
import "Component/Entity"
import "ItemDialog"
import "SignIn"
import Quorvel.Common 1.0

// The lock page; "pinCodeController" is the page object in C++. The typed
// password only ever goes to the controller, and the field is rebuilt empty
// after every attempt.
SignInPage {
    id: page

    // The value object the shared text field checks: a password may not be empty.
    readonly property var passwordValue: ({
            "value": "",
            "isEmpty": function (text) {
                return text.length === 0
            },
            "canEmpty": function () {
                return false
            },
            "isValid": function (text) {
                return text.length > 0
            }
        })

    function submit() {
        var field = fieldLoader.item
        if (!field || state === "loading")
            return
        if (field.dataText.length === 0) {
            field.setError(field.emptyText)
            return
        }
        var password = field.dataText
        // The controller takes the keyboard off the page while the answer
        // is awaited; the fresh field waits for the refusal to take it.
        pinCodeController.login(password)
        state = "loading"
        fieldLoader.active = false
        fieldLoader.active = true
    }

    function tryAgain(message) {
        state = ""
        var field = fieldLoader.item
        field.setError(message)
        field.forceActiveFocus()
    }

    Component.onCompleted: session = pinCodeController.sessionShort()

    Connections {
        target: pinCodeController
        function onAuthFailed() {
            page.tryAgain(qsTr("Неверный логин или пароль"))
        }
        function onPasswordUnanswered() {
            page.tryAgain(qsTr("Нет связи с сервером. Попробуйте ещё раз."))
        }
        function onSignInNeeded() {
            page.tryAgain(qsTr("Этот сеанс открывается только новым входом: нажмите «Выход»."))
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 20

        Item {
            Layout.fillHeight: true
        }

        LoadingAnimation {
            id: animation
            // Still while the page waits for the user; turning while the
            // password is being checked.
            running: page.state === "loading"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 120
            Layout.preferredHeight: 120
        }

        BoldText {
            id: title
            objectName: "title"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Введите пароль")
            font.pixelSize: TextScale.px(34)
            font.bold: true
            color: Colours.accent
        }

        Item {
            id: spacerAbove
            Layout.preferredHeight: 10
        }

        Loader {
            id: fieldLoader
            objectName: "passwordLoader"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 280
            // A long message under the field wraps and takes its room.
            Layout.preferredHeight: item ? Math.max(48, item.helpBottom) : 48
            focus: true
            sourceComponent: passwordComponent
            onLoaded: {
                if (page.state !== "loading")
                    item.forceActiveFocus()
            }
        }

        Item {
            id: spacerBelow
            Layout.preferredHeight: 10
        }

        ActionButton {
            id: okButton
            objectName: "okButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 150
            Layout.preferredHeight: 40
            text: qsTr("Ок")
            font.pixelSize: TextScale.px(17)
            borderColor: activeFocus ? QuorvelStyle.fontColor : "transparent"
            activeFocusOnTab: true
            Keys.onReturnPressed: page.submit()
            Keys.onEnterPressed: page.submit()
            Keys.onSpacePressed: page.submit()
            onClicked: page.submit()
        }

        ActionButton {
            id: exitButton
            objectName: "exitButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 150
            Layout.preferredHeight: 40
            text: qsTr("Выход")
            font.pixelSize: TextScale.px(17)
            mainColor: QuorvelStyle.paperColor
            textColor: QuorvelStyle.accentTextColor
            borderColor: activeFocus ? QuorvelStyle.fontColor : QuorvelStyle.primaryColor
            activeFocusOnTab: true
            Keys.onReturnPressed: pinCodeController.logout()
            Keys.onEnterPressed: pinCodeController.logout()
            Keys.onSpacePressed: pinCodeController.logout()
            onClicked: pinCodeController.logout()
        }

        Item {
            Layout.fillHeight: true
        }
    }

    Component {
        id: passwordComponent

        TextField {
            objectName: "passwordField"
            object: page.passwordValue
            echoMode: TextInput.Password
            contextMenuEnabled: false
            validateOnFocusChange: false
            helpWraps: true
            emptyText: qsTr("Пароль не может быть пустым")
            accessibleName: qsTr("Введите пароль")
            leftPadding: 24
            rightPadding: 30
            focus: true
            activeFocusOnTab: true
            Keys.onReturnPressed: page.submit()
            Keys.onEnterPressed: page.submit()

            Image {
                x: 0
                y: 12
                width: 20
                height: 20
                source: "qrc:/style/newStyle/pics/auth/passwd.png"
            }
        }
    }

    states: State {
        name: "loading"
        PropertyChanges {
            target: fieldLoader
            opacity: 0
            enabled: false
        }
        PropertyChanges {
            target: okButton
            opacity: 0
            enabled: false
        }
        PropertyChanges {
            target: exitButton
            opacity: 0
            enabled: false
        }
        PropertyChanges {
            target: title
            opacity: 0
        }
        PropertyChanges {
            target: spacerAbove
            opacity: 0
        }
        PropertyChanges {
            target: spacerBelow
            opacity: 0
        }
        PropertyChanges {
            target: animation
            Layout.preferredWidth: page.width
        }
    }
}
