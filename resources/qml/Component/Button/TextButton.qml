import QtQuick 2.12

// Caption-only button in one colour.
BaseButton {
    property color color: "black"

    mainColor: color
    textColor: color
    backgroundVisible: false
}
