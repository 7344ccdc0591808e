import QtQuick 2.12
import QtQuick.Controls 2.12

// Context menu of InputField and InputArea; cut and copy act on the selection
// that existed when the menu was opened.
Menu {
    id: menu

    property Item field
    property int savedStart: 0
    property int savedEnd: 0

    function openAt(x, y) {
        savedStart = field.selectionStart
        savedEnd = field.selectionEnd
        popup(field, x, y)
    }

    function restoreSelection() {
        field.select(savedStart, savedEnd)
    }

    MenuItem {
        text: qsTr("Отменить")
        onTriggered: menu.field.undo()
    }
    MenuItem {
        text: qsTr("Выделить все")
        onTriggered: menu.field.selectAll()
    }
    MenuItem {
        text: qsTr("Очистить")
        onTriggered: menu.field.clear()
    }
    MenuSeparator {}
    MenuItem {
        text: qsTr("Вырезать")
        onTriggered: {
            menu.restoreSelection()
            menu.field.cut()
        }
    }
    MenuItem {
        text: qsTr("Копировать")
        onTriggered: {
            menu.restoreSelection()
            menu.field.copy()
        }
    }
    MenuItem {
        text: qsTr("Вставить")
        onTriggered: menu.field.paste()
    }
}
