import QtQuick 2.12
import "../ItemDialog" as ItemDialog
import "../Component" as Quorvel
import "../Component/Entity"
import Quorvel.Common 1.0

// The user's data: name, login, e-mail, password, activity and administrator flag.
ItemDialog.Page {
    id: page

    readonly property bool hasUser: typeof currentUser !== "undefined" && currentUser !== false && currentUser !== null
    readonly property bool isChangeData: nameField.isChange || loginField.isChange || emailField.isChange
                                         || passwordField.isChange || companyField.isChange
                                         || positionField.isChange || departmentField.isChange
                                         || activeBox.isChange || (parentField.enabled && parentField.isChange)
    readonly property bool isChangeAdmin: adminBox.enabled && adminBox.isChange
    readonly property bool isChangeOwner: parentField.isChange
    property alias parentUnit: parentField.unit
    property alias parentField: parentField
    // Read in clear(): users do not notify it.
    property string lastOnline

    isChange: isChangeData || isChangeAdmin || isChangeOwner
    caption: isCreate ? qsTr("Создание пользователя") : qsTr("Редактирование пользователя")

    function changeData() {
        var fields = [nameField, loginField, emailField, passwordField, companyField, positionField,
                      departmentField]
        for (var i = 0; i < fields.length; ++i)
            fields[i].validate()
        for (i = 0; i < fields.length; ++i) {
            var field = fields[i]
            if (!isCreate && !field.isChange)
                continue
            if (!field.isValid) {
                root.showError(qsTr("Некоторые поля заполнены некорректно"))
                return false
            }
            if (field === nameField)
                currentUser.name.value = field.dataText
            else if (field === loginField)
                currentUser.login.value = field.dataText
            else if (field === emailField)
                currentUser.email.value = field.dataText.toLowerCase()
            else if (field === passwordField)
                currentUser.password.value = field.dataText
            else if (field === companyField)
                currentUser.company.value = field.dataText
            else if (field === positionField)
                currentUser.position.value = field.dataText
            else
                currentUser.department.value = field.dataText
        }
        if (activeBox.isChange)
            currentUser.isEnable = activeBox.checked
        if (isSimple && adminBox.isChange)
            currentUser.isAdmin = adminBox.checked
        return true
    }

    function clear() {
        var inputs = [nameField, loginField, emailField, passwordField, companyField, positionField,
                      departmentField, activeBox, adminBox]
        for (var i = 0; i < inputs.length; ++i)
            inputs[i].isChange = false
        parentField.isChange = false
        // A user who never signed in has no date (the record holds 1970).
        lastOnline = hasUser && currentUser.lastOnline.getTime() > 0
                ? qsTr("Последний вход: ") + Qt.formatDate(currentUser.lastOnline, "dd.MM.yyyy") : ""
        activeBox.checked = hasUser ? currentUser.isEnable : true
        adminBox.checked = hasUser ? currentUser.isAdmin : false
    }

    function clearOwner() {
        parentField.clear()
    }

    Quorvel.UserAvatar {
        id: avatar
        anchors.top: parent.top
        anchors.topMargin: 72
        anchors.horizontalCenter: parent.horizontalCenter
        isBig: true
        name: page.hasUser ? currentUser.name.value : ""
    }

    RegularText {
        objectName: "lastOnline"
        anchors.left: avatar.right
        anchors.leftMargin: 16
        anchors.verticalCenter: avatar.verticalCenter
        visible: !isCreate && page.hasUser && page.lastOnline !== ""
        font.pixelSize: TextScale.px(12)
        color: Colours.textMuted
        text: page.lastOnline
    }

    Column {
        id: leftColumn
        anchors.top: avatar.bottom
        anchors.topMargin: dp(12)
        anchors.left: parent.left
        anchors.leftMargin: dp(80)
        anchors.right: parent.horizontalCenter
        anchors.rightMargin: dp(8)
        spacing: 8

        Quorvel.TextField {

            activeFocusOnTab: true
            id: nameField
            objectName: "nameField"
            width: parent.width
            height: 60 * 0.7 + 12
            object: page.hasUser ? currentUser.name : undefined
            labelText: qsTr("Отображаемое имя")
            helpText: qsTr("Введите имя")
            errorText: qsTr("Недопустимая длина имени")
            emptyText: qsTr("Имя не может быть пустым")
            KeyNavigation.down: loginField
            KeyNavigation.right: passwordField
        }
        Quorvel.TextField {
            activeFocusOnTab: true
            id: loginField
            objectName: "loginField"
            width: parent.width
            height: 60 * 0.7 + 12
            enabled: isCreate
            object: page.hasUser ? currentUser.login : undefined
            labelText: qsTr("Логин")
            helpText: qsTr("Введите логин")
            errorText: qsTr("Логин должен быть только латиницей")
            emptyText: qsTr("Логин не может быть пустым")
            KeyNavigation.down: emailField
            KeyNavigation.right: passwordField
        }
        Quorvel.TextField {
            activeFocusOnTab: true
            id: emailField
            objectName: "emailField"
            width: parent.width
            height: 60 * 0.7 + 12
            object: page.hasUser ? currentUser.email : undefined
            labelText: "E-mail"
            helpText: qsTr("Введите email")
            errorText: qsTr("Несоотвествует email")
            emptyText: qsTr("Email не может быть пустым")
            KeyNavigation.down: nameField
            KeyNavigation.right: passwordField
        }
    }

    Column {
        id: rightColumn
        anchors.top: avatar.bottom
        anchors.topMargin: dp(12)
        anchors.left: parent.horizontalCenter
        anchors.leftMargin: dp(8)
        anchors.right: parent.right
        anchors.rightMargin: dp(80)
        spacing: 8

        Quorvel.PasswordField {

            activeFocusOnTab: true
            id: passwordField
            objectName: "passwordField"
            width: parent.width
            height: Math.max(60 * 0.7 + 12, helpBottom + 4)
            object: page.hasUser ? currentUser.password : undefined
            userWords: [nameField.dataText, loginField.dataText, emailField.dataText]
            echoMode: eye.pressed ? TextInput.Normal : TextInput.Password
            labelText: qsTr("Пароль")
            helpText: qsTr("Введите валидный пароль")
            notLongEnoughText: qsTr("Ошибка пароля, должно быть 8 символов")
            invalidCharactersText: qsTr("Недопустимые символы в пароле")
            emptyText: qsTr("Пароль не может быть пустым")
            KeyNavigation.left: nameField
            // The dots stop before the eye.
            trailingSpace: passwordEye.width + 4

            Image {
                id: passwordEye
                objectName: "passwordEye"
                anchors.right: parent.right
                // Level with the text, also while the help under it takes two lines.
                y: (60 * 0.7 + 12 - height) / 2
                width: 24
                height: 20
                source: "qrc:/style/newStyle/pics/administration/invis.png"
                MouseArea {
                    id: eye
                    anchors.centerIn: parent
                    width: 48
                    height: 48
                }
            }
        }
        Quorvel.TextField {
            activeFocusOnTab: true
            id: companyField
            width: parent.width
            height: 0
            visible: false
            enabled: false
            object: page.hasUser ? currentUser.company : undefined
            labelText: qsTr("Компания")
        }
        Quorvel.TextField {
            activeFocusOnTab: true
            id: positionField
            width: parent.width
            height: 0
            visible: false
            enabled: false
            object: page.hasUser ? currentUser.position : undefined
            labelText: qsTr("Должность")
        }
        Quorvel.TextField {
            activeFocusOnTab: true
            id: departmentField
            width: parent.width
            height: 0
            visible: false
            enabled: false
            object: page.hasUser ? currentUser.department : undefined
            labelText: qsTr("Отдел")
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: dp(24)

            Quorvel.CheckBox {
                id: activeBox
                objectName: "activeBox"
                width: dp(90)
                text: qsTr("Активный")
                enabled: page.hasUser && !currentUser.isCurrentUser()
            }
            Quorvel.CheckBox {
                id: adminBox
                objectName: "adminBox"
                width: dp(90)
                text: qsTr("Админ")
                visible: isSimple
                enabled: isSimple && page.hasUser && !currentUser.isCurrentUser()
            }
        }
    }

    ItemDialog.ParentUnitField {
        id: parentField
        anchors.top: leftColumn.bottom
        anchors.topMargin: 16
        anchors.left: parent.left
        anchors.leftMargin: dp(80)
        anchors.right: parent.right
        anchors.rightMargin: dp(80)
        height: 56
        visible: !isSimple
        enabled: !isSimple
    }
}
