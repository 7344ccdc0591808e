import QtQuick 2.12
import "../Component"
import "../Component/Button"
import Quorvel.Common 1.0

ContainedButton {
    radius: 12
    mainColor: QuorvelStyle.primaryColor
    textColor: QuorvelStyle.primaryColorText
    font.pixelSize: TextScale.px(sp(16))
    changeCase: false
    activeFocusOnTab: true
}
