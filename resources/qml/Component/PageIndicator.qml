import QtQuick 2.12
import QtQuick.Controls 2.12 as Controls

Controls.PageIndicator {
    id: indicator

    interactive: true
    spacing: 16

    // The pages as tabs for screen readers; with focus, the arrow keys turn them.
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.PageTabList
    Accessible.name: qsTr("Страницы")
    Keys.onLeftPressed: if (currentIndex > 0) currentIndex = currentIndex - 1
    Keys.onRightPressed: if (currentIndex < count - 1) currentIndex = currentIndex + 1

    delegate: Rectangle {
        implicitWidth: 16
        implicitHeight: 16
        radius: width / 2
        border.width: 1
        border.color: QuorvelStyle.primaryColor
        color: index === indicator.currentIndex ? QuorvelStyle.primaryColor : "transparent"
        Accessible.role: Accessible.PageTab
        Accessible.name: qsTr("Страница %1 из %2").arg(index + 1).arg(indicator.count)
        Accessible.selectable: true
        Accessible.selected: index === indicator.currentIndex
        Accessible.onPressAction: indicator.currentIndex = index
        opacity: pressed ? 0.7 : 1

        Behavior on opacity {
            OpacityAnimator {
                duration: 125
            }
        }
    }
}
