import QtQuick 2.4
import QtQuick.Layouts 1.0
import QtQuick.Controls 2.2
import Quorvel.App 1.0
import Quorvel.Common 1.0

// The section navigation bar: one entry per visible section of `sections`.
// For the keyboard and screen readers it is a list of page tabs: Tab reaches
// the current section's tab, the arrow keys (and Home, End) move between the
// tabs, Space or Enter opens the one that has focus.
Item {
    id: panel

    // The visible entry `step` places before (negative) or after `from`.
    function neighbour(from, step) {
        var count = entries.children.length
        var index = -1
        for (var i = 0; i < count; ++i) {
            if (entries.children[i] === from)
                index = i
        }
        for (var j = index + step; j >= 0 && j < count; j += step) {
            var candidate = entries.children[j]
            if (candidate.objectName === "sectionEntry" && candidate.visible)
                return candidate
        }
        return null
    }

    function edge(first) {
        var count = entries.children.length
        for (var k = 0; k < count; ++k) {
            var candidate = entries.children[first ? k : count - 1 - k]
            if (candidate.objectName === "sectionEntry" && candidate.visible)
                return candidate
        }
        return null
    }

    function moveFocus(target) {
        if (target)
            target.forceActiveFocus(Qt.TabFocusReason)
    }

    // The bar stands on the page's colour in every scheme.
    Rectangle {
        anchors.fill: parent
        color: Colours.paper
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 2
            border.width: 1
            border.color: Colours.separator
        }

        Row {
            id: entries

            Accessible.role: Accessible.PageTabList
            Accessible.name: qsTr("Разделы")

            Layout.fillWidth: true
            Layout.preferredHeight: 64
            Layout.leftMargin: 10
            Layout.rightMargin: 10

            Repeater {
                // The controller goes before this view at logout: no sections, no entries.
                model: sections ? sections.list : []

                delegate: Item {
                    id: entry

                    readonly property bool current: !!modelData && modelData.active

                    objectName: "sectionEntry"
                    visible: !!modelData && modelData.visible
                    // Tab stops at the current section's tab only; the arrows go on from there.
                    activeFocusOnTab: current
                    focus: current

                    function open() {
                        if (modelData)
                            sections.current = modelData.id
                    }

                    Accessible.role: Accessible.PageTab
                    Accessible.name: modelData ? modelData.title : ""
                    Accessible.description: modelData && modelData.indicatorText !== ""
                                            ? qsTr("Новых: %1").arg(modelData.indicatorText) : ""
                    Accessible.focusable: true
                    Accessible.selectable: true
                    Accessible.selected: current
                    // Opened on the next turn: a section built on its first visit may take
                    // longer than an assistive tool waits for the action's answer.
                    Accessible.onPressAction: Qt.callLater(entry.open)

                    Keys.onLeftPressed: panel.moveFocus(panel.neighbour(entry, -1))
                    Keys.onRightPressed: panel.moveFocus(panel.neighbour(entry, 1))
                    Keys.onUpPressed: panel.moveFocus(panel.neighbour(entry, -1))
                    Keys.onDownPressed: panel.moveFocus(panel.neighbour(entry, 1))
                    Keys.onPressed: {
                        // Any other key (Tab above all) goes on to the widgets.
                        event.accepted = event.key === Qt.Key_Home || event.key === Qt.Key_End
                        if (event.accepted)
                            panel.moveFocus(panel.edge(event.key === Qt.Key_Home))
                    }
                    Keys.onSpacePressed: open()
                    Keys.onReturnPressed: open()
                    Keys.onEnterPressed: open()
                    height: entries.height
                    width: sections && sections.visibleCount > 0 ? entries.width / sections.visibleCount : 0

                    Behavior on width {
                        NumberAnimation {
                            duration: 100
                        }
                    }

                    // The current entry draws over its neighbours: its title may be wider than itself.
                    z: current ? 1 : 0

                    QuorvelImage {
                        id: icon

                        // Every entry's icon on one centre line, the current one's
                        // title below it: a wide title passes under the other icons.
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.verticalCenter: parent.top
                        anchors.verticalCenterOffset: 24
                        size: entry.current ? 32 : 24
                        sourceSize: Qt.size(size, size)
                        source: modelData ? modelData.icon : ""
                        enabled: entry.current || mouse.containsMouse
                        tint: enabled ? Colours.accentText : Colours.textMuted

                        Behavior on size {
                            NumberAnimation {
                                easing.type: Easing.OutCubic
                            }
                        }
                    }

                    Rectangle {
                        objectName: "sectionBadge"
                        // On the icon's top right corner, never past its own entry.
                        x: Math.min(icon.x + icon.width - width / 2, entry.width - width)
                        y: icon.y - height / 3
                        width: Math.max(height, count.implicitWidth + 8)
                        height: TextScale.px(16)
                        radius: height / 2
                        color: Colours.danger
                        visible: !!modelData && modelData.indicatorText !== ""

                        Text {
                            id: count

                            anchors.centerIn: parent
                            text: modelData ? modelData.indicatorText : ""
                            color: Colours.onAccent
                            font.family: "Open Sans"
                            font.pixelSize: TextScale.px(10)
                            font.bold: true
                        }
                    }

                    Text {
                        id: title

                        objectName: "sectionTitle"
                        y: 24 + 16 + 1
                        // Centred under its icon; wider than the entry when it has
                        // to be, but never past the ends of the bar (the tooltip
                        // gives a title that does not fit even there).
                        width: Math.min(implicitWidth, entries.width)
                        x: Math.max(-entry.x, Math.min(entries.width - entry.x - width, (entry.width - width) / 2))
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                        text: modelData ? modelData.title : ""
                        color: Colours.accentText
                        font.family: "Open Sans"
                        font.pixelSize: TextScale.px(13)
                        font.bold: true
                        visible: entry.current
                    }

                    MouseArea {
                        id: mouse

                        anchors.fill: parent
                        anchors.margins: 4
                        hoverEnabled: true
                        onClicked: entry.open()

                        ToolTip.visible: containsMouse
                        ToolTip.delay: 600
                        ToolTip.text: modelData ? modelData.title : ""
                    }
                }
            }
        }
    }
}
