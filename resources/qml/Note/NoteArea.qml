import QtQuick 2.12
import "../Component/Entity"

// A multi-line field of a record page.
InputArea {
    width: parent ? parent.width : implicitWidth
}
