import QtQuick 2.12

Text {
    textFormat: Text.PlainText
    font.family: regular.name
    renderType: Text.NativeRendering
    elide: Text.ElideRight

    FontLoader {
        id: regular
        source: "qrc:/ttf/OpenSans-Regular.ttf"
    }
}
