import QtQuick 2.12
import ".."
import "../Entity"

BoldText {
    font.pixelSize: 16
    color: QuorvelStyle.primaryColor
}
