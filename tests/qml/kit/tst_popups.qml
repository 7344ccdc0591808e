import QtQuick 2.12
import QtTest 1.12
import "qrc:/qml/ItemDialog" as Dialogs
import "qrc:/qml/Utils" as Utils

Utils.MainItem {
    id: page

    width: 800
    height: 700

    Dialogs.OkPopup {
        id: okPopup
        message: "saved"
    }
    Dialogs.ErrorPopup {
        id: errorPopup
        message: "failed"
    }
    Dialogs.BasePopup {
        id: basePopup
        width: 400
        height: 200
        title: "Sure"
        startX: 10
        startY: 10
    }

    SignalSpy {
        id: accepted
        target: basePopup
        signalName: "accepted"
    }
    SignalSpy {
        id: rejected
        target: basePopup
        signalName: "rejected"
    }

    TestCase {
        name: "Popups"
        when: windowShown

        function cleanup() {
            for (var popup of [okPopup, errorPopup, basePopup])
                popup.close()
            tryCompare(okPopup, "visible", false)
            tryCompare(errorPopup, "visible", false)
            tryCompare(basePopup, "visible", false)
            accepted.clear()
            rejected.clear()
        }

        function test_okPopupClosesItselfErrorPopupStays() {
            errorPopup.open()
            okPopup.open()
            tryCompare(okPopup, "opened", true)
            tryCompare(okPopup, "visible", false, 3000)
            verify(errorPopup.opened)
            var close = findChild(errorPopup.contentItem, "closeButton")
            verify(close)
            mouseClick(close)
            tryCompare(errorPopup, "visible", false)
        }

        function test_escapeClosesTheErrorPopup() {
            errorPopup.open()
            tryCompare(errorPopup, "opened", true)
            keyClick(Qt.Key_Escape)
            tryCompare(errorPopup, "visible", false)
        }

        function test_pressOutsideClosesTheErrorPopup() {
            errorPopup.open()
            tryCompare(errorPopup, "opened", true)
            mouseClick(page, 5, page.height - 5)
            tryCompare(errorPopup, "visible", false)
        }

        function test_buttonsOnlyWorkWhileOpen() {
            var acceptButton = findChild(basePopup.footer, "acceptButton")
            var rejectButton = findChild(basePopup.footer, "rejectButton")
            basePopup.open()
            verify(!basePopup.opened)
            verify(!acceptButton.enabled)
            verify(!rejectButton.enabled)
            mouseClick(acceptButton)
            compare(accepted.count, 0)

            tryCompare(basePopup, "opened", true)
            verify(acceptButton.enabled)
            verify(rejectButton.enabled)

            basePopup.close()
            verify(!acceptButton.enabled)
            verify(!rejectButton.enabled)
            tryCompare(basePopup, "visible", false)

            basePopup.open()
            tryCompare(basePopup, "opened", true)
            mouseClick(acceptButton)
            compare(accepted.count, 1)
            tryCompare(basePopup, "visible", false)
        }

        function test_acceptButtonCanBeSwitchedOff() {
            var acceptButton = findChild(basePopup.footer, "acceptButton")
            basePopup.acceptButtonEnabled = false
            basePopup.open()
            tryCompare(basePopup, "opened", true)
            verify(!acceptButton.enabled)
            basePopup.acceptButtonEnabled = true
            verify(acceptButton.enabled)
            mouseClick(findChild(basePopup.footer, "rejectButton"))
            compare(rejected.count, 1)
        }

        function test_growsFromTheStartPoint() {
            basePopup.open()
            verify(basePopup.scale < 1)
            tryCompare(basePopup, "opened", true)
            compare(basePopup.scale, 1)
            compare(basePopup.x, (page.width - basePopup.width) / 2)
        }
    }
}
