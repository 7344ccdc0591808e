import QtQuick 2.12
import QtQuick.Controls 2.12
import "../Component" as Quorvel
import "../Component/Delegate"

// Picks security groups: the links of the ticked rows.
Item {
    id: picker

    property var array: []

    function clear() {
        array = []
        list.model = null
        list.model = Presenter.groupVisibleProxyModel
        list.currentIndex = -1
    }

    ListView {
        id: list
        anchors.fill: parent
        clip: true
        model: Presenter.groupVisibleProxyModel
        currentIndex: -1
        ScrollBar.vertical: ScrollBar {
            Accessible.ignored: true
        }
        delegate: OneLineCheckDelegate {
            width: list.width
            text: model.name
            icon.source: Quorvel.QuorvelStyle.icon.group
            onSelected: picker.array.push(model.linkgroup)
            onUnselected: {
                var index = picker.array.indexOf(model.linkgroup)
                if (index >= 0)
                    picker.array.splice(index, 1)
            }
        }
    }
}
