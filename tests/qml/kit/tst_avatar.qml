import QtQuick 2.12
import QtTest 1.12
import "qrc:/qml/Component" as Quorvel
import "qrc:/qml/Utils" as Utils

Utils.MainItem {
    width: 200
    height: 200

    Quorvel.UserAvatar {
        id: avatar
    }

    TestCase {
        name: "UserAvatar"

        function test_initials_data() {
            return [
                { tag: "blank", name: "   ", expected: "NaN" },
                { tag: "empty", name: "", expected: "NaN" },
                { tag: "single character keeps its case", name: "a", expected: "a" },
                { tag: "one word", name: "anna", expected: "AN" },
                { tag: "two words", name: "anna smith", expected: "AS" },
                { tag: "three words use the last", name: "anna maria smith", expected: "AS" },
                { tag: "surrounding spaces", name: "  anna smith  ", expected: "AS" },
                { tag: "cyrillic", name: "иван петров", expected: "ИП" },
                // Half an emoji once showed as a replacement mark.
                { tag: "emoji word", name: "Тест 🚀", expected: "Т🚀" },
                { tag: "emoji first", name: "🚀ракета", expected: "🚀Р" },
                { tag: "one emoji", name: "👍🏽", expected: "👍🏽" },
                { tag: "flag and a combining accent", name: "🇷🇺 e\u0301", expected: "🇷🇺E\u0301" }
            ]
        }
        function test_initials(data) {
            compare(avatar.createAvatarText(data.name), data.expected)
        }

        // With very large desktop text the initials once ran out of their circle.
        function test_initialsStayInTheCircle_data() {
            return [
                { tag: "as drawn", pixelSize: 14, big: false },
                { tag: "text twice as large", pixelSize: 28, big: false },
                { tag: "text three times as large", pixelSize: 42, big: false },
                { tag: "big, text twice as large", pixelSize: 40, big: true }
            ]
        }
        function test_initialsStayInTheCircle(data) {
            avatar.isBig = data.big
            avatar.name = "Шамиль Щукин"
            var initials = avatar.children[0]
            initials.font.pixelSize = data.pixelSize
            compare(initials.font.pixelSize, data.pixelSize)
            verify(initials.contentWidth > avatar.width / 4, "initials shown: " + initials.contentWidth)
            verify(initials.contentWidth <= avatar.width * 0.8,
                   initials.contentWidth + " of " + avatar.width)
            verify(initials.contentHeight <= avatar.height * 0.8,
                   initials.contentHeight + " of " + avatar.height)
        }

        function test_sizeFollowsIsBig() {
            avatar.isBig = false
            compare(avatar.width, Quorvel.QuorvelStyle.avatar.size)
            avatar.isBig = true
            compare(avatar.width, 53)
            compare(avatar.height, avatar.width)
        }
    }
}
