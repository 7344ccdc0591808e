import QtQuick 2.12
import QtQuick.Window 2.12

// The turning wait picture, 120 pixels high whatever the width it is given.
// It turns while running is set and the page can be seen; the ten dots move
// on by one place at a time, ten steps a second, so a waiting page redraws
// ten times a second rather than at the screen's frame rate. Pages that wait
// for the user clear running and show it still.
Item {
    id: animation
    objectName: "loadingAnimation"

    property bool running: true
    // A hidden or minimised window has nothing to show.
    readonly property bool shown: visible && Window.visibility !== Window.Hidden
                                  && Window.visibility !== Window.Minimized
    readonly property bool turning: stepper.running

    implicitWidth: 120
    implicitHeight: 120

    Image {
        id: picture
        anchors.centerIn: parent
        height: Math.min(animation.height, 120)
        width: height
        fillMode: Image.PreserveAspectFit
        sourceSize.height: 120
        smooth: true
        source: "qrc:/style/newStyle/pics/svg/loading2.svg"
    }

    Timer {
        id: stepper
        interval: 120
        repeat: true
        running: animation.running && animation.shown
        onTriggered: picture.rotation = (picture.rotation + 36) % 360
    }
}
