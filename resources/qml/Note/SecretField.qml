import QtQuick 2.12

// A field hidden while typed, shown in clear while the eye is held down, or
// from a press of Space or Enter on the eye until the next one.
NoteField {
    id: field

    echoMode: eyeArea.pressed || eye.shown ? TextInput.Normal : TextInput.Password
    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
    rightPadding: 40

    Image {
        id: eye
        objectName: "eye"

        // Shown by the keyboard (the mouse shows it only while held).
        property bool shown: false

        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 24
        height: 24
        source: "qrc:/style/newStyle/pics/administration/invis.png"

        activeFocusOnTab: true
        // A check box for screen readers: ticked while the password is shown,
        // which they say as they reach it and on each press.
        Accessible.role: Accessible.CheckBox
        Accessible.name: qsTr("Показать пароль")
        Accessible.checkable: true
        Accessible.checked: shown
        Accessible.onPressAction: shown = !shown
        Accessible.onToggleAction: shown = !shown
        Keys.onPressed: {
            if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                event.accepted = true
                if (!event.isAutoRepeat)
                    shown = !shown
            }
        }

        MouseArea {
            id: eyeArea
            anchors.fill: parent
        }
    }
}
