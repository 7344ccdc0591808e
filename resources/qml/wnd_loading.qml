import QtQuick 2.12
import QtQuick.Layouts 1.12
import "Component"
import "ItemDialog"
import "SignIn"

// The waiting page; "loadingController" is the page object in C++.
SignInPage {
    id: page

    Component.onCompleted: session = loadingController.sessionShort()

    ColumnLayout {
        anchors.fill: parent
        spacing: 20

        Item {
            Layout.fillHeight: true
        }

        LoadingAnimation {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 120
            Layout.preferredHeight: 120
        }

        ActionButton {
            objectName: "disconnectButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 150
            Layout.preferredHeight: 40
            visible: loadingController.needShowDisconnectButton
            // The page's one control: focus is on it while it is there.
            focus: visible
            activeFocusOnTab: visible
            text: qsTr("Отключиться")
            font.pixelSize: 17
            mainColor: QuorvelStyle.paperColor
            textColor: QuorvelStyle.primaryColor
            borderColor: QuorvelStyle.primaryColor
            onClicked: loadingController.requestDisconnect()
        }

        Item {
            Layout.fillHeight: true
        }
    }
}
