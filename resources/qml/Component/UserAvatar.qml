import QtQuick 2.12
import "Entity"

// Circle with the initials of a name.
Rectangle {
    id: avatar

    property string name
    property bool isBig: false

    function createAvatarText(name) {
        var text = String(name === undefined || name === null ? "" : name).trim()
        if (text.length === 0)
            return "NaN"
        if (text.length === 1)
            return text
        var space = text.lastIndexOf(" ")
        if (space < 0)
            return text.substr(0, 2).toUpperCase()
        return (text.charAt(0) + text.charAt(space + 1)).toUpperCase()
    }

    width: isBig ? QuorvelStyle.avatar.bigSize : QuorvelStyle.avatar.size
    height: width
    radius: width / 2
    color: QuorvelStyle.avatar.backgroundColor
    border.width: isBig ? QuorvelStyle.avatar.bigBorder : QuorvelStyle.avatar.border
    border.color: QuorvelStyle.avatar.borderColor

    BoldText {
        anchors.centerIn: parent
        text: avatar.createAvatarText(avatar.name)
        color: QuorvelStyle.avatar.fontColor
        font.pixelSize: avatar.isBig ? QuorvelStyle.avatar.bigFontPixelSize : QuorvelStyle.avatar.fontPixelSize
        font.bold: true
    }
}
