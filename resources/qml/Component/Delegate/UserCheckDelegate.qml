import QtQuick 2.12
import ".."

UserDelegate {
    id: delegate

    property alias check: box.checked

    signal selected()
    signal unselected()

    onClicked: box.toggle()

    SimpleCheckBox {
        id: box
        anchors.right: parent.right
        anchors.rightMargin: dp(16)
        anchors.verticalCenter: parent.verticalCenter
        onCheckedChanged: checked ? delegate.selected() : delegate.unselected()
    }
}
