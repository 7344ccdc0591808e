import QtQuick 2.12

Text {
    font.family: semiBold.name
    renderType: Text.NativeRendering

    FontLoader {
        id: semiBold
        source: "qrc:/ttf/OpenSans-SemiBold.ttf"
    }
}
