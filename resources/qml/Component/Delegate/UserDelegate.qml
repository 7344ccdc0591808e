import QtQuick 2.12
import ".."
import "../Entity"
import Quorvel.Common 1.0

// Row of a user: avatar, name and login.
BaseListDelegate {
    id: delegate

    property alias firstText: name.text
    property alias secondText: login.text
    property bool isEditable: true
    property bool showLogin: true
    readonly property color textColor: isSelect ? QuorvelStyle.userDelegateNameFontSelectedColor
                                                : (isEditable ? Colours.textMuted : QuorvelStyle.userDelegateNameFontColor)

    // The name and the login under it keep their room at any text size.
    height: TextScale.px(68)
    Accessible.name: showLogin && secondText.length > 0 ? firstText + ", " + secondText : firstText

    UserAvatar {
        id: avatar
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        name: delegate.firstText
        color: delegate.isEditable ? QuorvelStyle.avatar.backgroundColor : Colours.disabled
    }

    BoldText {
        id: name
        anchors.left: avatar.right
        anchors.leftMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: 48
        anchors.baseline: parent.top
        anchors.baselineOffset: TextScale.px(26)
        elide: Text.ElideRight
        font.pixelSize: TextScale.px(14)
        font.bold: true
        color: delegate.textColor
    }

    RegularText {
        id: login
        anchors.left: name.left
        anchors.right: name.right
        anchors.baseline: name.baseline
        anchors.baselineOffset: TextScale.px(20)
        visible: delegate.showLogin
        font.pixelSize: TextScale.px(12)
        color: delegate.textColor
    }
}
