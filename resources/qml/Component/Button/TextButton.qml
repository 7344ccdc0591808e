import QtQuick 2.12
import Quorvel.Common 1.0

// Caption-only button in one colour.
BaseButton {
    property color color: Colours.text

    mainColor: color
    textColor: color
    backgroundVisible: false
}
