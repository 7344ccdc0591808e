import QtQuick 2.12
import QtQuick.Controls 2.12 as Controls
import "Entity"

// Label-less check box: a drawn mark centred in a square.
Controls.CheckBox {
    id: box

    property color fontColor: QuorvelStyle.checkBoxFontColor

    implicitWidth: dp(24)
    implicitHeight: dp(24)
    padding: 0

    indicator: CheckMark {
        anchors.centerIn: parent
        width: dp(18)
        height: dp(18)
        checked: box.checked
        enabled: box.enabled
    }
    contentItem: Item {}
}
