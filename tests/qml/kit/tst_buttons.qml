import QtQuick 2.12
import QtTest 1.12
import Quorvel.Common 1.0
import "qrc:/qml/AdminMenu" as AdminMenu
import "qrc:/qml/Component" as Quorvel
import "qrc:/qml/Component/Button" as Buttons
import "qrc:/qml/Component/Delegate" as Delegates
import "qrc:/qml/Utils" as Utils

Utils.MainItem {
    id: page

    width: 400
    height: 600

    Buttons.BaseButton {
        id: smallButton
        x: 100
        y: 100
        width: 60
        height: 30
        text: "Save"
    }
    AdminMenu.ButtonControl {
        id: control
        y: 200
        width: 300
        height: 48
        text: "Add"
        image_normal: Quorvel.QuorvelStyle.icon.add_user_disable
        image_select: Quorvel.QuorvelStyle.icon.add_user
    }
    Delegates.OneLineCheckDelegate {
        id: checkRow
        y: 300
        width: 300
        text: "unit"
    }
    Delegates.OneLineEraseDelegate {
        id: eraseRow
        y: 400
        width: 300
        text: "unit"
    }
    Delegates.UserEraseDelegate {
        id: userEraseRow
        y: 480
        width: 300
        firstText: "Alice"
        secondText: "alice"
    }

    SignalSpy {
        id: buttonClicks
        target: smallButton
        signalName: "clicked"
    }
    SignalSpy {
        id: selected
        target: checkRow
        signalName: "selected"
    }
    SignalSpy {
        id: unselected
        target: checkRow
        signalName: "unselected"
    }
    SignalSpy {
        id: deletions
        target: eraseRow
        signalName: "deleteItem"
    }
    SignalSpy {
        id: userDeletions
        target: userEraseRow
        signalName: "deleteItem"
    }

    TestCase {
        name: "Buttons"
        when: windowShown

        function test_clickAreaIsAtLeast48High() {
            buttonClicks.clear()
            mouseClick(smallButton, 30, -8)
            compare(buttonClicks.count, 1)
            mouseClick(smallButton, 30, -12)
            compare(buttonClicks.count, 1)
        }

        function test_controlStopsFollowingHoverAfterClick() {
            var icon = findChild(control, "icon")
            // Under the pointer the picture is drawn in the accent, else in muted text.
            var hovered = Quorvel.QuorvelStyle.tinted(control.image_normal, Colours.accentText)
            var resting = Quorvel.QuorvelStyle.tinted(control.image_normal, Colours.textMuted)
            verify(hovered !== resting)
            mouseMove(control, 150, 24)
            compare(String(icon.source), hovered)
            mouseMove(page, 5, 5)
            compare(String(icon.source), resting)

            mouseClick(control, 150, 24)
            compare(control.state, "select")
            compare(String(icon.source), resting)
            mouseMove(control, 160, 20)
            compare(String(icon.source), resting)

            control.unSelect()
            compare(String(icon.source), hovered)
        }

        // The press's circle is painted while the button is held, and its
        // canvas goes once the circle has faded after the release.
        function test_pressPaintsARippleThatGoes() {
            // An earlier click's circle fades first.
            tryVerify(function() { return findChild(control, "ripplePaint") === null }, 2000)
            mousePress(control, 250, 24)
            var canvas = findChild(control, "ripplePaint")
            verify(canvas !== null)
            var paints = createTemporaryQmlObject("import QtTest 1.12; SignalSpy { signalName: \"painted\" }", page)
            paints.target = canvas
            paints.wait(2000)
            mouseRelease(control, 250, 24)
            tryVerify(function() { return findChild(control, "ripplePaint") === null }, 2000)
            control.unSelect()
        }

        function test_checkRowTogglesOnClick() {
            mouseClick(checkRow, 50, checkRow.height / 2)
            compare(selected.count, 1)
            verify(checkRow.check)
            mouseClick(checkRow, 50, checkRow.height / 2)
            compare(unselected.count, 1)
            verify(!checkRow.check)
        }

        function test_eraseOnlyOnSelectedRows_data() {
            return [
                { tag: "one line", row: eraseRow, spy: deletions },
                { tag: "user", row: userEraseRow, spy: userDeletions }
            ]
        }

        function test_eraseOnlyOnSelectedRows(data) {
            var row = data.row
            data.spy.clear()
            row.isSelect = false
            mouseClick(row, row.width - 5, row.height / 2)
            compare(data.spy.count, 0)
            row.isSelect = true
            row.canErase = false
            mouseClick(row, row.width - 5, row.height / 2)
            compare(data.spy.count, 0)
            row.canErase = true
            mouseClick(row, row.width - 5, row.height / 2)
            compare(data.spy.count, 1)
            row.isSelect = false
        }
    }
}
