import QtQuick 2.12
import "../Component"
import "../Component/Button"

ContainedButton {
    radius: 12
    mainColor: QuorvelStyle.primaryColor
    textColor: QuorvelStyle.primaryColorText
    font.pixelSize: sp(16)
    changeCase: false
    activeFocusOnTab: true
}
