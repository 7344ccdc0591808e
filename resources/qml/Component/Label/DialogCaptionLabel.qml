import QtQuick 2.12
import ".."
import "../Entity"
import Quorvel.Common 1.0

BoldText {
    font.pixelSize: TextScale.px(16)
    color: QuorvelStyle.accentTextColor
}
