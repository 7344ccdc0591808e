import QtQuick 2.12
import Quorvel.Common 1.0

// The family the program installs at start (no font file read per text).
Text {
    color: Colours.text
    textFormat: Text.PlainText
    font.family: "Open Sans"
    renderType: Text.NativeRendering
}
