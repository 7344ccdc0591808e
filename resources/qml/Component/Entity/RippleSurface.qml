import QtQuick 2.12
import Quorvel.Common 1.0

// A press draws a circle spreading from the press point; clear() fades it out.
// The circles are painted inside the surface's rectangle with rounded corners
// of `radius`, without a mask effect, so every renderer draws them clipped.
Item {
    id: surface

    property color color: Colours.text
    property real radius: 0
    property real minRadius: 24
    property real maxRadius: Math.max(width, height)
    property real overlay: 0.4
    property int duration: 200
    property Item running: null
    // The circles still on the surface, the spreading one and those fading out.
    property var waves: []

    function tap(x, y) {
        clear()
        running = circle.createObject(surface, { "centerX": x, "centerY": y })
        waves = waves.concat([running])
    }

    function clear() {
        if (running) {
            running.fade()
            running = null
        }
    }

    function forget(wave) {
        waves = waves.filter(function (other) { return other !== wave })
        repaint()
    }

    function repaint() {
        if (paint.item)
            paint.item.requestPaint()
    }

    // Made with the first press and gone with the last circle: a list's rows
    // carry no canvas each while nobody presses them.
    Loader {
        id: paint

        anchors.fill: parent
        active: surface.waves.length > 0
        sourceComponent: rippleCanvas
    }

    Component {
        id: rippleCanvas

        Canvas {
            objectName: "ripplePaint"
            onAvailableChanged: if (available) requestPaint()

            onPaint: {
                var context = getContext("2d")
                context.reset()
                if (surface.waves.length === 0)
                    return
                // Only what lies inside the rounded rectangle is drawn.
                context.beginPath()
                context.roundedRect(0, 0, width, height, surface.radius, surface.radius)
                context.clip()
                context.fillStyle = surface.color
                for (var i = 0; i < surface.waves.length; ++i) {
                    var wave = surface.waves[i]
                    context.globalAlpha = wave.opacity
                    context.beginPath()
                    context.arc(wave.centerX, wave.centerY, wave.size, 0, 2 * Math.PI)
                    context.fill()
                }
            }
        }
    }

    Component {
        id: circle

        Item {
            id: wave

            property real centerX: 0
            property real centerY: 0
            property real size: surface.minRadius

            function fade() {
                fading.start()
            }

            visible: false
            opacity: surface.overlay
            onSizeChanged: surface.repaint()
            onOpacityChanged: surface.repaint()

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
                    script: {
                        surface.forget(wave)
                        wave.destroy()
                    }
                }
            }
        }
    }
}
