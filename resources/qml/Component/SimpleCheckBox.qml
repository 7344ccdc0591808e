import QtQuick 2.12
import QtQuick.Controls 2.12 as Controls

// Label-less check box: a picture centred in a square.
Controls.CheckBox {
    id: box

    property color fontColor: QuorvelStyle.checkBoxFontColor

    implicitWidth: dp(24)
    implicitHeight: dp(24)
    padding: 0

    indicator: Image {
        anchors.centerIn: parent
        width: dp(20)
        height: dp(20)
        source: box.checked ? QuorvelStyle.checkBoxEnabled : QuorvelStyle.checkBoxDisabled
    }
    contentItem: Item {}
}
