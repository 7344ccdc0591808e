import QtQuick 2.12

BaseButton {
    borderColor: "transparent"
}
