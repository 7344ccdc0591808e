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

        function test_sizeFollowsIsBig() {
            avatar.isBig = false
            compare(avatar.width, Quorvel.QuorvelStyle.avatar.size)
            avatar.isBig = true
            compare(avatar.width, 53)
            compare(avatar.height, avatar.width)
        }
    }
}
