import QtQuick 2.12
import QtQuick.Window 2.12

// Screen density of the page: dots per inch and the scale of dp() and sp().
QtObject {
    id: deviceInfo

    property real dpi: 0
    property real dpScale: 1.0
    property real spScale: 1.0

    function scaleForDpi(value) {
        if (value <= 135)
            return 1.0
        if (value <= 180)
            return 1.5
        if (value <= 270)
            return 2.0
        if (value <= 360)
            return 3.0
        if (value <= 540)
            return 4.0
        return 8.0
    }

    function setDpi(value) {
        dpi = value
        dpScale = scaleForDpi(value)
        spScale = dpScale
    }

    Component.onCompleted: setDpi(Screen.pixelDensity * 25.4)
}
