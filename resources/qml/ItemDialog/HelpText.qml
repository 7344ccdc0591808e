import QtQuick 2.12
import "../Component" as Quorvel
import "../Component/Entity"
import Quorvel.Common 1.0

// One centred explanation line of a help page.
RegularText {
    width: parent ? parent.width : 0
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.WordWrap
    elide: Text.ElideNone
    font.pixelSize: TextScale.px(14)
    color: Quorvel.QuorvelStyle.accentTextColor
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
