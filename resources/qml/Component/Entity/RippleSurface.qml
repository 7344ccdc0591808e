import QtQuick 2.12

// A press draws a circle spreading from the press point; clear() fades it out.
Item {
    id: surface

    property color color: "black"
    property real minRadius: 24
    property real maxRadius: Math.max(width, height)
    property real overlay: 0.4
    property int duration: 200
    property Item running: null

    function tap(x, y) {
        clear()
        running = circle.createObject(surface, { "centerX": x, "centerY": y })
    }

    function clear() {
        if (running) {
            running.fade()
            running = null
        }
    }

    Component {
        id: circle

        Rectangle {
            id: wave

            property real centerX: 0
            property real centerY: 0
            property real size: surface.minRadius

            function fade() {
                fading.start()
            }

            x: centerX - size
            y: centerY - size
            width: size * 2
            height: size * 2
            radius: size
            color: surface.color
            opacity: surface.overlay

            NumberAnimation on size {
                from: surface.minRadius
                to: surface.maxRadius
                duration: surface.duration
                easing.type: Easing.OutQuad
            }

            SequentialAnimation {
                id: fading

                NumberAnimation {
                    target: wave
                    property: "opacity"
                    to: 0
                    duration: surface.duration
                }
                ScriptAction {
                    script: wave.destroy()
                }
            }
        }
    }
}
