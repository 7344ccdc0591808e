pragma Singleton
import QtQuick 2.12
import Quorvel.Common 1.0

// Colours, sizes and pictures shared by the kit and the pages.
QtObject {
    readonly property color primaryColor: Colours.accent
    readonly property color primaryColorText: Colours.onAccent
    // Text and lines in the accent's hue on the page (captions, a focused
    // field's label and line).
    readonly property color accentTextColor: Colours.accentText
    readonly property bool darkTheme: Colours.scheme === "dark"

    // A one-colour picture ("qrc:/…" or "image://icons/…") drawn in a colour
    // of the palette, its white parts in the page's colour: icons that show
    // in every scheme. Other pictures are given back as they are.
    function tinted(url, colour) {
        var text = String(url)
        if (text.indexOf("qrc:/") === 0)
            text = "image://icons/" + text.substring(5)
        else if (text.indexOf("image://icons/") !== 0)
            return url
        return text + "?tint=" + String(colour).substring(1) + "," + String(Colours.paper).substring(1)
    }

    readonly property color backgroundColor: Colours.panel
    readonly property color paperColor: Colours.paper
    readonly property color selectColor: Colours.accent
    readonly property color fontColor: Colours.text
    readonly property color selectFontColor: Colours.onAccent

    readonly property int inputLineWidth: 2
    readonly property color inputLineColor: Colours.fieldLine
    readonly property int inputPlaceholderFontPixelSize: TextScale.px(15)
    readonly property color inputPlaceholderFontColor: Colours.textMuted
    readonly property int inputTextFontPixelSize: TextScale.px(15)
    readonly property color inputTextFontColor: Colours.text

    readonly property string checkBoxDisabled: "qrc:/style/newStyle/pics/form/cb-disabled.png"
    readonly property string checkBoxCheckedDisabled: "qrc:/style/newStyle/pics/form/cb-checked-disabled.png"
    readonly property string checkBoxEnabled: "qrc:/style/newStyle/pics/form/cb_checked.png"
    readonly property int checkBoxFontPixelSize: TextScale.px(12)
    readonly property color checkBoxFontColor: Colours.text

    readonly property string searchIcon: "qrc:/style/newStyle/pics/search.png"
    readonly property int searchFontPixelSize: TextScale.px(14)
    readonly property color searchFontColor: Colours.text

    readonly property int controlCaptionFontPixelSize: TextScale.px(12)
    readonly property color controlCaptionFontColor: Colours.textMuted
    readonly property string controlArrowClose: "qrc:/style/oldStyle/pics/contact-list/group_collapsed.png"
    readonly property string controlArrowOpen: "qrc:/style/oldStyle/pics/contact-list/group_expanded.png"
    readonly property int controlButtonFontPixelSize: TextScale.px(13)
    readonly property color controlButtonFontColor: Colours.text

    readonly property color userDelegateBackgroundColor: Colours.paper
    readonly property int userDelegateNameFontPixelSize: TextScale.px(15)
    readonly property int userDelegateLoginFontPixelSize: TextScale.px(15)
    readonly property color userDelegateNameFontColor: Colours.accentText
    readonly property color userDelegateNameFontSelectedColor: Colours.onAccent
    readonly property color userDelegateLoginFontColor: Colours.textMuted
    readonly property color userDelegateLoginFontSelectedColor: Colours.onAccentMuted

    readonly property QtObject avatar: QtObject {
        readonly property int bigSize: 76 * 0.7
        readonly property int size: 44
        readonly property int border: 2
        readonly property int bigBorder: 3
        readonly property color borderColor: Colours.paper
        readonly property color backgroundColor: Colours.accent
        readonly property color fontColor: Colours.onAccent
        readonly property int fontPixelSize: TextScale.px(14)
        readonly property int bigFontPixelSize: TextScale.px(24)
    }

    readonly property QtObject delegate: QtObject {
        readonly property color backgroundColor: Colours.paper
        readonly property color backgroundSelectColor: Colours.accent
        readonly property color fontColor: Colours.text
        readonly property color fontSelectColor: Colours.onAccent
        readonly property int mainFontPixelSize: TextScale.px(15)
        readonly property int secondFontPixelSize: TextScale.px(15)
    }

    readonly property QtObject button: QtObject {
        readonly property color textColor: Colours.accentText
        readonly property color textPressColor: Colours.text
        readonly property color textHoverColor: Colours.accentText
        readonly property int textFontPixelSize: TextScale.px(13)
        readonly property color flatColor: Colours.accent
        readonly property color flatPressColor: Colours.accentPressed
        readonly property color flatHoverColor: Colours.accentHover
        readonly property color flatFontColor: Colours.onAccent
        readonly property color flatPressFontColor: Colours.onAccent
        readonly property color flatHoverFontColor: Colours.onAccent
        readonly property int flatFontPixelSize: TextScale.px(15)
    }

    readonly property QtObject dialogList: QtObject {
        readonly property color borderColor: Colours.accent
        readonly property int borderWidth: 1
        readonly property color titleFontColor: Colours.text
        readonly property int titleFontPixelSize: TextScale.px(14)
        readonly property color itemFontColor: Colours.text
        readonly property int itemFontPixelSize: TextScale.px(14)
    }

    readonly property QtObject icon: QtObject {
        readonly property string path: "qrc:/style/newStyle/pics/administration/"
        readonly property string add: path + "add_button.png"
        readonly property string add_disable: path + "add_button_disable.png"
        readonly property string add_user: path + "add_user.png"
        readonly property string add_user_disable: path + "add_user_disable.png"
        readonly property string add_group: path + "add_group.png"
        readonly property string add_group_disable: path + "add_group_disable.png"
        readonly property string info: path + "info_button.png"
        readonly property string info_disable: path + "info_button_disable.png"
        readonly property string folder: path + "folder.png"
        readonly property string folder_white: path + "folder_white.png"
        readonly property string folder_gray: path + "folder_gray.png"
        readonly property string group: path + "group.png"
        readonly property string group_white: path + "group_white.png"
        readonly property string group_gray: path + "group_gray.png"
        readonly property string erase: path + "delete_icon.png"
        readonly property string erase_white: path + "delete_icon_white.png"
        readonly property string admin: path + "admin.png"
        readonly property string ou: path + "ou.png"
        readonly property string users: path + "users.png"
    }
}
