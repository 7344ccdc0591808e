import QtQuick 2.12

// The turning wait picture, 120 pixels high whatever the width it is given.
Item {
    id: animation
    objectName: "loadingAnimation"

    implicitWidth: 120
    implicitHeight: 120

    Image {
        anchors.centerIn: parent
        height: Math.min(animation.height, 120)
        width: height
        fillMode: Image.PreserveAspectFit
        sourceSize.height: 120
        source: "qrc:/style/newStyle/pics/svg/loading2.svg"

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1200
            loops: Animation.Infinite
            running: animation.visible
        }
    }
}
