import QtQuick 2.12
import QtTest 1.12
import "qrc:/qml/Utils" as Utils

Utils.MainItem {
    id: page

    width: 200
    height: 200

    TestCase {
        name: "Density"

        function cleanup() {
            page.deviceInfo.setDpi(96)
        }

        function test_scale_data() {
            return [
                { tag: "100 dpi", dpi: 100, dp10: 10 },
                { tag: "135 dpi is still 1", dpi: 135, dp10: 10 },
                { tag: "136 dpi", dpi: 136, dp10: 15 },
                { tag: "180 dpi", dpi: 180, dp10: 15 },
                { tag: "220 dpi", dpi: 220, dp10: 20 },
                { tag: "300 dpi", dpi: 300, dp10: 30 },
                { tag: "540 dpi", dpi: 540, dp10: 40 },
                { tag: "600 dpi", dpi: 600, dp10: 80 }
            ]
        }
        function test_scale(data) {
            page.deviceInfo.setDpi(data.dpi)
            compare(page.dp(10), data.dp10)
            compare(page.sp(10), data.dp10)
        }

        function test_roundsToWholePixels() {
            page.deviceInfo.setDpi(150)
            compare(page.dp(3), 5)
        }

        function test_overlays() {
            compare(page.overlayEnable(true), 0)
            compare(page.overlayHover(true), 0.08)
            compare(page.overlayHover(false), 0.04)
            compare(page.overlayPressed(true), 0.32)
            compare(page.overlayPressed(false), 0.16)
        }
    }
}
