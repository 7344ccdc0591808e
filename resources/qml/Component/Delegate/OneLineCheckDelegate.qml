import QtQuick 2.12
import ".."

OneLineDelegate {
    id: delegate

    property alias check: box.checked

    signal selected()
    signal unselected()

    onClicked: box.toggle()
    Accessible.checkable: true
    Accessible.checked: box.checked
    Accessible.onToggleAction: box.toggle()

    SimpleCheckBox {
        id: box
        anchors.right: parent.right
        anchors.rightMargin: dp(16)
        anchors.verticalCenter: parent.verticalCenter
        Accessible.name: delegate.text
        onCheckedChanged: checked ? delegate.selected() : delegate.unselected()
    }
}
