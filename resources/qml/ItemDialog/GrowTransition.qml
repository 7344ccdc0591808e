import QtQuick 2.12

// Opening: a popup grows from its start point to its place; closing runs it back.
Transition {
    id: transition

    property bool opening: true
    property real startX: 0
    property real startY: 0
    property real finishX: 0
    property real finishY: 0
    property int duration: 225
    readonly property int easingType: opening ? Easing.OutCubic : Easing.InCubic

    ParallelAnimation {
        NumberAnimation {
            property: "opacity"
            from: transition.opening ? 0.8 : 1
            to: transition.opening ? 1 : 0.8
            duration: transition.duration
            easing.type: transition.easingType
        }
        NumberAnimation {
            property: "scale"
            from: transition.opening ? 0.1 : 1
            to: transition.opening ? 1 : 0.1
            duration: transition.duration
            easing.type: transition.easingType
        }
        NumberAnimation {
            property: "x"
            from: transition.opening ? transition.startX : transition.finishX
            to: transition.opening ? transition.finishX : transition.startX
            duration: transition.duration
            easing.type: transition.easingType
        }
        NumberAnimation {
            property: "y"
            from: transition.opening ? transition.startY : transition.finishY
            to: transition.opening ? transition.finishY : transition.startY
            duration: transition.duration
            easing.type: transition.easingType
        }
    }
}
