import QtQuick 2.12
import Quorvel.Common 1.0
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
        // Whole characters: an emoji or a letter with its accent is never cut.
        var first = Initials.leading(text, 1)
        if (first === text)
            return text
        var space = text.lastIndexOf(" ")
        if (space < 0)
            return Initials.leading(text, 2).toUpperCase()
        return (first + Initials.leading(text.substr(space + 1), 1)).toUpperCase()
    }

    width: isBig ? QuorvelStyle.avatar.bigSize : QuorvelStyle.avatar.size
    height: width
    radius: width / 2
    color: QuorvelStyle.avatar.backgroundColor
    border.width: isBig ? QuorvelStyle.avatar.bigBorder : QuorvelStyle.avatar.border
    border.color: QuorvelStyle.avatar.borderColor

    BoldText {
        anchors.centerIn: parent
        // Very large desktop text would run the initials out of the circle:
        // there they shrink to the box inside it.
        width: avatar.width * 0.8
        height: avatar.height * 0.6
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        fontSizeMode: Text.Fit
        minimumPixelSize: 6
        text: avatar.createAvatarText(avatar.name)
        color: QuorvelStyle.avatar.fontColor
        font.pixelSize: avatar.isBig ? QuorvelStyle.avatar.bigFontPixelSize : QuorvelStyle.avatar.fontPixelSize
        font.bold: true
    }
}
