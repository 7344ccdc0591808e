import QtQuick 2.12
import Quorvel.Common 1.0

// Square picture drawn in grey while disabled. The grey form of an
// "image://icons/" picture comes from that picture provider (no shader, so
// every renderer draws it); other pictures stay in colour.
Item {
    id: image

    property int size: 36
    property url source
    property size sourceSize
    // Set: the one-colour picture drawn in this colour of the palette.
    property color tint: "transparent"
    readonly property alias status: picture.status

    function greyForm(url) {
        var text = String(url)
        return text.indexOf("image://icons/") === 0 ? text + "?grey" : text
    }

    width: size
    height: size

    Image {
        id: picture

        objectName: "picture"
        anchors.fill: parent
        sourceSize: image.sourceSize
        source: image.tint.a > 0 ? QuorvelStyle.tinted(image.source, image.tint)
                                 : image.enabled ? image.source : image.greyForm(image.source)
    }
}
