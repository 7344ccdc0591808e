import QtQuick 2.12
import QtQuick.Layouts 1.12
import Quorvel.Common 1.0

// The group call page. "controller" is the window in C++; it calls the
// functions below by name.
Item {
    id: root

    readonly property string picsFolder: "qrc:/style/newStyle/pics/call/"
    property bool microphoneOn: true

    width: 400
    height: 600
    state: "incoming"

    function showIncomingCall(name, iconName) {
        participants.clear()
        root.state = "incoming"
        initials.text = iconName
        nameLabel.text = name
        // A ringing call opens on declining it: a key typed elsewhere as the
        // window comes up must not answer and open the microphone.
        hangupButton.forceActiveFocus(Qt.OtherFocusReason)
    }
    function showOutcomingCall(name, iconName) {
        participants.clear()
        root.state = "outcoming"
        initials.text = iconName
        nameLabel.text = name
    }
    function updateCompanion(name, status) {
        for (var i = 0; i < participants.count; ++i) {
            if (participants.get(i).name === name) {
                participants.setProperty(i, "status", status)
                return
            }
        }
        participants.append({"name": name, "status": status})
    }
    function setTime(time) {
        timeLabel.text = time
    }
    function connectionEstablished() {
        root.state = ""
    }
    function micStateChanged(state) {
        root.microphoneOn = state
        micIcon.source = picsFolder + (state ? "mic_on.png" : "mic_off.png")
    }
    // Why the others hear nothing (muted, no microphone); empty hides it.
    function setMicrophoneNotice(text) {
        micNotice.text = text
    }
    // What the round buttons do on a click, for Space, Return and the press
    // action as well.
    function hangup() {
        controller.handleHangupButtonClick()
    }
    function accept() {
        // The answer button goes away: focus stays in the window, on hang-up.
        if (acceptButton.activeFocus)
            hangupButton.forceActiveFocus(Qt.OtherFocusReason)
        root.state = "accepted"
        controller.handleAcceptButtonClick()
    }
    function toggleParticipants() {
        root.state = (root.state === "interlocutor_list") ? "" : "interlocutor_list"
    }
    function isPressKey(event) {
        return event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter
    }

    onStateChanged: console.log("chat call widget state changed to " + state)

    ListModel {
        id: participants
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Colours.accent }
            GradientStop { position: 1.0; color: Colours.accentHover }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Text {
            id: title
            objectName: "title"
            Layout.topMargin: root.state === "interlocutor_list" ? 24 : 48
            Layout.alignment: Qt.AlignHCenter
            font.pixelSize: TextScale.px(16)
            color: Colours.onAccent
            text: qsTr("Групповой звонок")
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Rectangle {
            id: avatar
            objectName: "avatar"
            Layout.topMargin: 24
            Layout.alignment: Qt.AlignHCenter
            width: 94
            height: 94
            radius: 47
            color: Colours.accent
            border.width: 1
            border.color: Colours.onAccent

            Text {
                id: initials
                objectName: "initials"
                anchors.centerIn: parent
                font.pixelSize: TextScale.px(20)
                color: Colours.onAccent
                textFormat: Text.PlainText
            }
        }
        Text {
            id: nameLabel
            objectName: "name"
            Layout.topMargin: 24
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: root.width - 32
            elide: Text.ElideRight
            font.pixelSize: TextScale.px(18)
            color: Colours.onAccent
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            id: statusLabel
            objectName: "status"
            Layout.topMargin: root.state === "interlocutor_list" ? 16 : 40
            Layout.alignment: Qt.AlignHCenter
            font.pixelSize: TextScale.px(16)
            color: Colours.onAccent
            text: qsTr("Соединение установлено")
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            id: timeLabel
            objectName: "time"
            Layout.topMargin: 4
            Layout.alignment: Qt.AlignHCenter
            font.pixelSize: TextScale.px(16)
            color: Colours.onAccent
            text: "00:00:00"
            Accessible.role: Accessible.StaticText
            Accessible.name: qsTr("Длительность звонка")
            Accessible.description: text
        }
        Text {
            id: micNotice
            objectName: "microphoneNotice"
            Layout.topMargin: 8
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: root.width - 32
            visible: text !== "" && timeLabel.visible
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: TextScale.px(14)
            color: Colours.onAccent
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item {
            Layout.fillHeight: true
        }
        // With the list open the buttons sit above it: it never covers them.
        Row {
            id: buttons
            objectName: "buttons"
            Layout.topMargin: root.state === "interlocutor_list" ? 16 : 118
            Layout.bottomMargin: root.state === "interlocutor_list" ? panel.height + 16 : 94
            Layout.alignment: Qt.AlignHCenter
            spacing: 32

            Rectangle {
                id: hangupButton
                objectName: "hangup"
                width: 64
                height: 64
                radius: 32
                color: Colours.danger
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: root.state === "incoming" ? qsTr("Отклонить звонок") : qsTr("Завершить звонок")
                Accessible.onPressAction: root.hangup()
                Keys.onPressed: {
                    if (root.isPressKey(event)) {
                        event.accepted = true
                        if (!event.isAutoRepeat)
                            root.hangup()
                    }
                }

                Image {
                    anchors.centerIn: parent
                    source: picsFolder + "hangup.png"
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.hangup()
                }
            }
            Image {
                id: acceptButton
                objectName: "accept"
                width: 64
                height: 64
                visible: false
                fillMode: Image.Stretch
                source: picsFolder + "call.png"
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Ответить")
                Accessible.onPressAction: root.accept()
                Keys.onPressed: {
                    if (root.isPressKey(event)) {
                        event.accepted = true
                        if (!event.isAutoRepeat)
                            root.accept()
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: root.accept()
                }
            }
            Rectangle {
                id: micButton
                objectName: "mic"
                width: 64
                height: 64
                radius: 32
                color: "transparent"
                border.width: 1
                border.color: Colours.onAccent
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Микрофон")
                Accessible.description: qsTr("Включить или выключить: Ctrl+D")
                Accessible.checkable: true
                Accessible.checked: root.microphoneOn
                Accessible.onPressAction: controller.handleMicButtonClick()
                Accessible.onToggleAction: controller.handleMicButtonClick()
                Keys.onPressed: {
                    if (root.isPressKey(event)) {
                        event.accepted = true
                        if (!event.isAutoRepeat)
                            controller.handleMicButtonClick()
                    }
                }

                Image {
                    id: micIcon
                    objectName: "micIcon"
                    anchors.centerIn: parent
                    source: picsFolder + "mic_on.png"
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: controller.handleMicButtonClick()
                }
            }
        }
    }

    // The participants: a white panel at the bottom that opens upwards.
    Rectangle {
        id: panel
        objectName: "participantsPanel"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 56
        radius: 12
        color: Colours.onAccent

        // Square lower corners: only the upper ones are round.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: Colours.onAccent
        }
        MouseArea {
            id: panelHeader
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 56
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: caption.text
            Accessible.checkable: true
            Accessible.checked: root.state === "interlocutor_list"
            Accessible.onPressAction: root.toggleParticipants()
            Accessible.onToggleAction: root.toggleParticipants()
            Keys.onPressed: {
                if (root.isPressKey(event)) {
                    event.accepted = true
                    if (!event.isAutoRepeat)
                        root.toggleParticipants()
                }
            }
            onClicked: root.toggleParticipants()
        }
        Text {
            id: caption
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: panelHeader.verticalCenter
            font.pixelSize: TextScale.px(14)
            color: Colours.accentText
            text: qsTr("Информация об участниках")
        }
        Image {
            id: arrow
            objectName: "arrow"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: panelHeader.verticalCenter
            source: picsFolder + "arrow.png"
        }
        ListView {
            id: participantList
            objectName: "participants"
            anchors.fill: parent
            anchors.topMargin: 56 + 10
            anchors.bottomMargin: 27
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            visible: false
            clip: true
            model: participants
            activeFocusOnTab: true
            keyNavigationEnabled: true
            Accessible.role: Accessible.List
            Accessible.name: caption.text
            delegate: Item {
                width: participantList.width
                height: 53
                Accessible.role: Accessible.ListItem
                Accessible.name: model.name + ", " + model.status

                Text {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width * 0.4 - 8
                    elide: Text.ElideRight
                    font.pixelSize: TextScale.px(14)
                    color: Colours.accentText
                    textFormat: Text.PlainText
                    text: model.name
                }
                Text {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width * 0.6
                    horizontalAlignment: Text.AlignRight
                    elide: Text.ElideRight
                    font.pixelSize: TextScale.px(14)
                    color: Colours.textMuted
                    textFormat: Text.PlainText
                    text: model.status
                }
            }
        }
    }

    states: [
        State {
            name: "interlocutor_list"
            // As high as the room under the texts and the buttons allows.
            PropertyChanges {
                target: panel
                height: Math.max(56, Math.min(349, root.height
                                                   - (micNotice.visible ? micNotice.y + micNotice.height
                                                                        : timeLabel.y + timeLabel.height)
                                                   - 16 - buttons.height - 16))
            }
            PropertyChanges { target: avatar; visible: false }
            PropertyChanges { target: participantList; visible: true }
            PropertyChanges { target: arrow; rotation: 180 }
        },
        State {
            name: "incoming"
            PropertyChanges { target: title; text: qsTr("Входящий групповой звонок") }
            PropertyChanges { target: statusLabel; visible: false }
            PropertyChanges { target: timeLabel; visible: false }
            PropertyChanges { target: acceptButton; visible: true }
            PropertyChanges { target: micButton; visible: false }
            PropertyChanges { target: panel; visible: false }
        },
        State {
            name: "accepted"
            PropertyChanges { target: title; text: qsTr("Входящий групповой звонок") }
            PropertyChanges { target: statusLabel; text: qsTr("Обмен данными") }
            PropertyChanges { target: timeLabel; visible: false }
            PropertyChanges { target: micButton; visible: false }
            PropertyChanges { target: panel; visible: false }
        },
        State {
            name: "outcoming"
            PropertyChanges { target: title; text: qsTr("Исходящий групповой звонок") }
            PropertyChanges { target: statusLabel; visible: false }
            PropertyChanges { target: timeLabel; visible: false }
            PropertyChanges { target: micButton; visible: false }
            PropertyChanges { target: panel; visible: false }
        }
    ]
}
