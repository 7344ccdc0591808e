import QtQuick 2.12

Text {
    textFormat: Text.PlainText
    font.family: semiBold.name
    renderType: Text.NativeRendering

    FontLoader {
        id: semiBold
        source: "qrc:/ttf/OpenSans-SemiBold.ttf"
    }
}
