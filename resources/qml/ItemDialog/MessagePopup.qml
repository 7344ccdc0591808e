import QtQuick 2.12
import QtQuick.Controls 2.12
import "../Component/Entity"
import Quorvel.Common 1.0

// A message in a modal popup that grows from (startX, startY) to its place.
Popup {
    id: popup

    property string message
    property color messageColor: Colours.text
    property real finishX: parent ? (parent.width - width) / 2 : 0
    property real finishY: parent ? (parent.height - height) / 2 : 0
    property real startX: finishX
    property real startY: finishY
    property int duration: 225
    property real messageBottomMargin: 0
    // The popup's height with a short message; a longer one (or larger text)
    // makes it taller, as far as the page lets it.
    property real leastHeight: dp(120)
    readonly property real room: parent ? parent.height - dp(16) : 100000

    // Wider with larger text, so that a message keeps about its lines.
    width: Math.min(dp(400) * Math.max(1, TextScale.factor), parent ? parent.width - dp(16) : 100000)
    height: Math.min(room, Math.max(leastHeight, text.implicitHeight + topPadding + bottomPadding
                                                 + messageBottomMargin))
    x: finishX
    y: finishY
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // Kept out of the content: a child there moved the first Tab stop.
    property FocusReturn focusReturn: FocusReturn {
        popup: popup
    }
    // The message names the popup's box for screen readers (the popup itself
    // is no item).
    onMessageChanged: {
        if (popup.contentItem && popup.contentItem.parent)
            popup.contentItem.parent.Accessible.name = popup.message
    }

    // Shown at once where it stands, and gone at once: a notice of what the
    // page did on its own, over what a person has just opened.
    property bool inPlace: false

    enter: inPlace ? null : growing
    exit: inPlace ? null : shrinking
    // What a growing run left behind when the popup next shows in place.
    onAboutToShow: {
        if (inPlace) {
            scale = 1
            opacity = 1
        }
    }

    property Transition growing: GrowTransition {
        opening: true
        startX: popup.startX
        startY: popup.startY
        finishX: popup.finishX
        finishY: popup.finishY
        duration: popup.duration
    }
    property Transition shrinking: GrowTransition {
        opening: false
        startX: popup.startX
        startY: popup.startY
        finishX: popup.finishX
        finishY: popup.finishY
        duration: popup.duration
    }

    // The pop-ups' look: the page's colour, an edge that stands out from
    // what it covers.
    background: Rectangle {
        color: Colours.paper
        border.width: 1
        border.color: Colours.fieldLine
        radius: 4
    }

    RegularText {
        id: text
        objectName: "popupMessage"
        anchors.fill: parent
        anchors.bottomMargin: popup.messageBottomMargin
        text: popup.message
        Accessible.role: Accessible.StaticText
        Accessible.name: popup.message
        color: popup.messageColor
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
