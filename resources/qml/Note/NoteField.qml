import QtQuick 2.12
import "../Component/Entity"

// A single-line field of a record page: Return and the arrow keys move between fields.
InputField {
    id: field

    property Item next
    property Item previous
    property bool navigation: true

    width: parent ? parent.width : implicitWidth
    Keys.onReturnPressed: {
        if (navigation && next)
            next.forceActiveFocus()
    }
    Keys.onUpPressed: {
        if (navigation && previous)
            previous.forceActiveFocus()
    }
    Keys.onDownPressed: {
        if (navigation && next)
            next.forceActiveFocus()
    }
    // Left and right move on only from the ends of the text, so the cursor
    // still moves inside it.
    Keys.onLeftPressed: {
        if (navigation && previous && cursorPosition === 0)
            previous.forceActiveFocus()
        else
            event.accepted = false
    }
    Keys.onRightPressed: {
        if (navigation && next && cursorPosition === length)
            next.forceActiveFocus()
        else
            event.accepted = false
    }
}
