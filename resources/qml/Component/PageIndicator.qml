import QtQuick 2.12
import QtQuick.Controls 2.12 as Controls

Controls.PageIndicator {
    id: indicator

    interactive: true
    spacing: 16

    delegate: Rectangle {
        implicitWidth: 16
        implicitHeight: 16
        radius: width / 2
        border.width: 1
        border.color: QuorvelStyle.primaryColor
        color: index === indicator.currentIndex ? QuorvelStyle.primaryColor : "transparent"
        opacity: pressed ? 0.7 : 1

        Behavior on opacity {
            OpacityAnimator {
                duration: 125
            }
        }
    }
}
