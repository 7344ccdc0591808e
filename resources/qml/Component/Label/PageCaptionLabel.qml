import QtQuick 2.12
import ".."
import "../Entity"

BoldText {
    font.pixelSize: 18
    color: QuorvelStyle.primaryColor
}
