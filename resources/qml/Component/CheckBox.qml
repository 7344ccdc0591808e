import QtQuick 2.12
import QtQuick.Controls 2.12 as Controls
import "Entity"

// Check box with a drawn mark; the label sits under the box or at its right.
Controls.CheckBox {
    id: box

    property bool isChange: false
    property bool isBottom: true
    property color fontColor: QuorvelStyle.checkBoxFontColor

    implicitWidth: isBottom ? dp(60) : dp(96)
    implicitHeight: isBottom ? dp(38) : dp(20)
    padding: 0
    leftPadding: isBottom ? 0 : indicator.width + 8
    topPadding: isBottom ? indicator.height : 0
    font.pixelSize: QuorvelStyle.checkBoxFontPixelSize
    onToggled: isChange = true

    indicator: CheckMark {
        x: box.isBottom ? (box.width - width) / 2 : 0
        y: box.isBottom ? 0 : (box.height - height) / 2
        width: dp(18)
        height: dp(18)
        checked: box.checked
        enabled: box.enabled
    }

    contentItem: RegularText {
        text: box.text
        font: box.font
        color: box.fontColor
        opacity: box.enabled ? 1 : 0.3
        horizontalAlignment: box.isBottom ? Text.AlignHCenter : Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
    }
}
