import QtQuick 2.12
import QtQuick.Window 2.12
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

    // One column where two would leave a field too narrow for its label and
    // text (large text, a narrow pane); two side by side otherwise.
    readonly property bool oneColumn: width < 2 * (TextScale.px(180) + dp(88))
    readonly property real sideMargin: oneColumn ? 16 : dp(80)
    readonly property real fieldHeight: 60 * 0.7 + 12
    readonly property Item focusedItem: Window.activeFocusItem

    // The keyboard's field is scrolled into sight.
    onFocusedItemChanged: {
        var item = focusedItem
        var up = item
        while (up && up !== body.contentItem)
            up = up.parent
        if (!up)
            return
        var top = item.mapToItem(body.contentItem, 0, 0).y
        if (top < body.contentY)
            body.contentY = Math.max(0, top - 8)
        else if (top + item.height > body.contentY + body.height)
            body.contentY = Math.min(body.contentHeight - body.height, top + item.height - body.height + 8)
    }

    // Below the caption, scrolling up and down where the page is shorter
    // than what it holds.
    Flickable {
        id: body
        objectName: "userPageBody"
        anchors.fill: parent
        anchors.topMargin: page.captionBottom + 8
        contentWidth: width
        contentHeight: Math.max(leftColumn.y + leftColumn.height, rightColumn.y + rightColumn.height,
                                parentField.visible ? parentField.y + parentField.height : 0) + 16
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Quorvel.UserAvatar {
            id: avatar
            anchors.top: parent.top
            // Where it always was, unless the caption (wrapped) reaches there.
            anchors.topMargin: Math.max(0, 72 - page.captionBottom - 8)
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
            anchors.leftMargin: page.sideMargin
            anchors.right: page.oneColumn ? parent.right : parent.horizontalCenter
            anchors.rightMargin: page.oneColumn ? page.sideMargin : dp(8)
            spacing: 8

            Quorvel.TextField {

                activeFocusOnTab: true
                id: nameField
                objectName: "nameField"
                width: parent.width
                height: Math.max(page.fieldHeight, naturalHeight)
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
                height: Math.max(page.fieldHeight, naturalHeight)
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
                height: Math.max(page.fieldHeight, naturalHeight)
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
            anchors.top: page.oneColumn ? leftColumn.bottom : avatar.bottom
            anchors.topMargin: page.oneColumn ? 8 : dp(12)
            anchors.left: page.oneColumn ? parent.left : parent.horizontalCenter
            anchors.leftMargin: page.oneColumn ? page.sideMargin : dp(8)
            anchors.right: parent.right
            anchors.rightMargin: page.sideMargin
            spacing: 8

            Quorvel.PasswordField {

                activeFocusOnTab: true
                id: passwordField
                objectName: "passwordField"
                width: parent.width
                height: Math.max(page.fieldHeight, naturalHeight, helpBottom + 4)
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
                    y: passwordField.textTop + (passwordField.textHeight - height) / 2
                    width: 24
                    height: 20
                    // In the scheme's muted text colour: 3:1 on the page in every scheme.
                    source: Quorvel.QuorvelStyle.tinted("qrc:/style/newStyle/pics/administration/invis.png",
                                                        Colours.textMuted)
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
                    width: Math.max(dp(90), contentItem.implicitWidth)
                    text: qsTr("Активный")
                    enabled: page.hasUser && !currentUser.isCurrentUser()
                }
                Quorvel.CheckBox {
                    id: adminBox
                    objectName: "adminBox"
                    width: Math.max(dp(90), contentItem.implicitWidth)
                    text: qsTr("Админ")
                    visible: isSimple
                    enabled: isSimple && page.hasUser && !currentUser.isCurrentUser()
                }
            }
        }

        ItemDialog.ParentUnitField {
            id: parentField
            anchors.top: page.oneColumn ? rightColumn.bottom : leftColumn.bottom
            anchors.topMargin: 16
            anchors.left: parent.left
            anchors.leftMargin: page.sideMargin
            anchors.right: parent.right
            anchors.rightMargin: page.sideMargin
            height: 56
            visible: !isSimple
            enabled: !isSimple
        }
    }
}
