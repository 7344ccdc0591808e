import QtQuick 2.12

// The family the program installs at start (no font file read per text).
Text {
    textFormat: Text.PlainText
    font.family: "Open Sans"
    renderType: Text.NativeRendering
    elide: Text.ElideRight
}
