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

                    Item {
                        anchors.centerIn: parent
                        width: icon.width
                        height: icon.height + (title.visible ? title.height : 0)

                        QuorvelImage {
                            id: icon

                            anchors.top: parent.top
                            anchors.horizontalCenter: parent.horizontalCenter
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
                            anchors.left: icon.right
                            anchors.verticalCenter: icon.verticalCenter
                            width: icon.height * 1.1
                            height: icon.height * 0.7
                            color: "red"
                            visible: !!modelData && modelData.indicatorText !== ""

                            Text {
                                anchors.centerIn: parent
                                text: modelData ? modelData.indicatorText : ""
                                color: "white"
                            }
                        }

                        Text {
                            id: title

                            objectName: "sectionTitle"
                            anchors.top: icon.bottom
                            anchors.horizontalCenter: parent.horizontalCenter
                            // Never wider than its own entry: a long title
                            // shrinks a little, then elides (the tooltip
                            // gives it whole).
                            width: Math.min(implicitWidth, entry.width - 4)
                            horizontalAlignment: Text.AlignHCenter
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 10
                            elide: Text.ElideRight
                            text: modelData ? modelData.title : ""
                            color: "#3761ab"
                            font.family: "Open Sans"
                            font.pixelSize: 13
                            font.bold: true
                            visible: entry.current
                        }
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
