pragma Singleton
import QtQuick 2.12
import Quorvel.Common 1.0

// Colours, sizes and pictures shared by the kit and the pages.
QtObject {
    readonly property color primaryColor: "#3761AB"
    readonly property color primaryColorText: "white"
    readonly property bool darkTheme: true

    readonly property color backgroundColor: "lightgrey"
    readonly property color paperColor: "white"
    readonly property color selectColor: "#3761AB"
    readonly property color fontColor: "black"
    readonly property color selectFontColor: "white"

    readonly property int inputLineWidth: 2
    readonly property color inputLineColor: "#3761AB"
    readonly property int inputPlaceholderFontPixelSize: TextScale.px(15)
    readonly property color inputPlaceholderFontColor: "black"
    readonly property int inputTextFontPixelSize: TextScale.px(15)
    readonly property color inputTextFontColor: "black"

    readonly property string checkBoxDisabled: "qrc:/style/newStyle/pics/form/cb-disabled.png"
    readonly property string checkBoxCheckedDisabled: "qrc:/style/newStyle/pics/form/cb-checked-disabled.png"
    readonly property string checkBoxEnabled: "qrc:/style/newStyle/pics/form/cb_checked.png"
    readonly property int checkBoxFontPixelSize: TextScale.px(12)
    readonly property color checkBoxFontColor: "black"

    readonly property string searchIcon: "qrc:/style/newStyle/pics/search.png"
    readonly property int searchFontPixelSize: TextScale.px(14)
    readonly property color searchFontColor: "black"

    readonly property int controlCaptionFontPixelSize: TextScale.px(12)
    readonly property color controlCaptionFontColor: "black"
    readonly property string controlArrowClose: "qrc:/style/oldStyle/pics/contact-list/group_collapsed.png"
    readonly property string controlArrowOpen: "qrc:/style/oldStyle/pics/contact-list/group_expanded.png"
    readonly property int controlButtonFontPixelSize: TextScale.px(13)
    readonly property color controlButtonFontColor: "black"

    readonly property color userDelegateBackgroundColor: "white"
    readonly property int userDelegateNameFontPixelSize: TextScale.px(15)
    readonly property int userDelegateLoginFontPixelSize: TextScale.px(15)
    readonly property color userDelegateNameFontColor: "#3761AB"
    readonly property color userDelegateNameFontSelectedColor: "white"
    readonly property color userDelegateLoginFontColor: "#676767"
    readonly property color userDelegateLoginFontSelectedColor: "#d6e2f5"

    readonly property QtObject avatar: QtObject {
        readonly property int bigSize: 76 * 0.7
        readonly property int size: 44
        readonly property int border: 2
        readonly property int bigBorder: 3
        readonly property color borderColor: "white"
        readonly property color backgroundColor: "#3761AB"
        readonly property color fontColor: "white"
        readonly property int fontPixelSize: TextScale.px(14)
        readonly property int bigFontPixelSize: TextScale.px(24)
    }

    readonly property QtObject delegate: QtObject {
        readonly property color backgroundColor: "white"
        readonly property color backgroundSelectColor: "#3761AB"
        readonly property color fontColor: "black"
        readonly property color fontSelectColor: "white"
        readonly property int mainFontPixelSize: TextScale.px(15)
        readonly property int secondFontPixelSize: TextScale.px(15)
    }

    readonly property QtObject button: QtObject {
        readonly property color textColor: "#3761AB"
        readonly property color textPressColor: "black"
        readonly property color textHoverColor: "#3761AB"
        readonly property int textFontPixelSize: TextScale.px(13)
        readonly property color flatColor: "#3761AB"
        readonly property color flatPressColor: "black"
        readonly property color flatHoverColor: "darkblue"
        readonly property color flatFontColor: "white"
        readonly property color flatPressFontColor: "white"
        readonly property color flatHoverFontColor: "white"
        readonly property int flatFontPixelSize: TextScale.px(15)
    }

    readonly property QtObject dialogList: QtObject {
        readonly property color borderColor: "#3761AB"
        readonly property int borderWidth: 1
        readonly property color titleFontColor: "black"
        readonly property int titleFontPixelSize: TextScale.px(14)
        readonly property color itemFontColor: "black"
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
