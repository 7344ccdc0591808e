import QtQuick 2.12

// A field hidden while typed, shown in clear while the eye is held down.
NoteField {
    id: field

    echoMode: eye.pressed ? TextInput.Normal : TextInput.Password
    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
    rightPadding: 40
    // Qt Quick 5.15 reads out no name for a password field; its label goes
    // in the description, which screen readers read with the field.
    Accessible.description: labelText
    // Qt Quick Controls set a field's description as it completes: the
    // label goes in after that.
    Component.onCompleted: field.Accessible.description = labelText

    Image {
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 24
        height: 24
        source: "qrc:/style/newStyle/pics/administration/invis.png"

        MouseArea {
            id: eye
            anchors.fill: parent
        }
    }
}
