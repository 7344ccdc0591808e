import QtQuick 2.12
import QtQuick.Controls 2.12
import "../Component/Delegate"
import Quorvel.Common 1.0

// Picks users: the links of the ticked rows.
Rectangle {
    id: picker

    property var array: []

    function clear() {
        array = []
        list.model = null
        list.model = Presenter.userProxyModel
        list.currentIndex = -1
    }

    border.color: Colours.fieldLine
    border.width: 1

    ListView {
        id: list
        anchors.fill: parent
        anchors.margins: 1
        clip: true
        model: Presenter.userProxyModel
        currentIndex: -1
        ScrollBar.vertical: ScrollBar {
            Accessible.ignored: true
        }
        delegate: UserCheckDelegate {
            width: list.width
            height: 48
            firstText: model.login
            secondText: model.name
            onSelected: picker.array.push(model.linkuser)
            onUnselected: {
                var index = picker.array.indexOf(model.linkuser)
                if (index >= 0)
                    picker.array.splice(index, 1)
            }
        }
    }
}
