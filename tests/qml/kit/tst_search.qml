import QtQuick 2.12
import QtTest 1.12
import "qrc:/qml/Component" as Quorvel
import "qrc:/qml/Utils" as Utils

Utils.MainItem {
    id: page

    width: 400
    height: 100

    Quorvel.SearchField {
        id: search
        width: 300
    }

    TestCase {
        name: "SearchField"
        when: windowShown

        function childNamed(name) {
            for (var i = 0; i < search.children.length; ++i) {
                if (search.children[i].objectName === name)
                    return search.children[i]
            }
            return null
        }

        // Regression: the focus mark around the field (5 px outside it)
        // covered half of the magnifier beside it.
        function test_fieldClearsTheMagnifier() {
            var magnifier = childNamed("magnifier")
            var input = childNamed("searchInput")
            verify(magnifier && input)
            var focusMarkOutside = 5
            verify(input.x - focusMarkOutside > magnifier.x + magnifier.width,
                   "field at " + input.x + ", magnifier to " + (magnifier.x + magnifier.width))
            verify(input.width > 0 && input.height > 0)
        }

        function test_typingFilters() {
            var filters = []
            search.changedFilter.connect(function (filter) { filters.push(filter) })
            childNamed("searchInput").forceActiveFocus()
            keyClick("a")
            compare(filters, ["a"])
            search.clearFilter()
            compare(filters, ["a", ""])
        }
    }
}
