import QtQuick 2.0
import QtQuick.Layouts 1.0
import QtQuick.Controls 2.2
import Quorvel.App 1.0

// The section navigation bar: one entry per visible section of `sections`.
Item {
    id: panel

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 2
            border.width: 1
            border.color: "lightgray"
        }

        Row {
            id: entries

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
                        height: 16
                        radius: height / 2
                        color: "#e53935"
                        visible: !!modelData && modelData.indicatorText !== ""

                        Text {
                            id: count

                            anchors.centerIn: parent
                            text: modelData ? modelData.indicatorText : ""
                            color: "white"
                            font.family: "Open Sans"
                            font.pixelSize: 10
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
                        color: "#3761ab"
                        font.family: "Open Sans"
                        font.pixelSize: 13
                        font.bold: true
                        visible: entry.current
                    }

                    MouseArea {
                        id: mouse

                        anchors.fill: parent
                        anchors.margins: 4
                        hoverEnabled: true
                        onClicked: sections.current = modelData.id

                        ToolTip.visible: containsMouse
                        ToolTip.delay: 600
                        ToolTip.text: modelData ? modelData.title : ""
                    }
                }
            }
        }
    }
}
