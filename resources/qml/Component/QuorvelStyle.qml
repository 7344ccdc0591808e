pragma Singleton
import QtQuick 2.12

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
    readonly property int inputPlaceholderFontPixelSize: 15
    readonly property color inputPlaceholderFontColor: "black"
    readonly property int inputTextFontPixelSize: 15
    readonly property color inputTextFontColor: "black"

    readonly property string checkBoxDisabled: "qrc:/style/newStyle/pics/form/cb-disabled.png"
    readonly property string checkBoxCheckedDisabled: "qrc:/style/newStyle/pics/form/cb-checked-disabled.png"
    readonly property string checkBoxEnabled: "qrc:/style/newStyle/pics/form/cb_checked.png"
    readonly property int checkBoxFontPixelSize: 12
    readonly property color checkBoxFontColor: "black"

    readonly property string searchIcon: "qrc:/style/newStyle/pics/search.png"
    readonly property int searchFontPixelSize: 14
    readonly property color searchFontColor: "black"

    readonly property int controlCaptionFontPixelSize: 12
    readonly property color controlCaptionFontColor: "black"
    readonly property string controlArrowClose: "qrc:/style/oldStyle/pics/contact-list/group_collapsed.png"
    readonly property string controlArrowOpen: "qrc:/style/oldStyle/pics/contact-list/group_expanded.png"
    readonly property int controlButtonFontPixelSize: 13
    readonly property color controlButtonFontColor: "black"

    readonly property color userDelegateBackgroundColor: "white"
    readonly property int userDelegateNameFontPixelSize: 15
    readonly property int userDelegateLoginFontPixelSize: 15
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
        readonly property int fontPixelSize: 14
        readonly property int bigFontPixelSize: 24
    }

    readonly property QtObject delegate: QtObject {
        readonly property color backgroundColor: "white"
        readonly property color backgroundSelectColor: "#3761AB"
        readonly property color fontColor: "black"
        readonly property color fontSelectColor: "white"
        readonly property int mainFontPixelSize: 15
        readonly property int secondFontPixelSize: 15
    }

    readonly property QtObject button: QtObject {
        readonly property color textColor: "#3761AB"
        readonly property color textPressColor: "black"
        readonly property color textHoverColor: "#3761AB"
        readonly property int textFontPixelSize: 13
        readonly property color flatColor: "#3761AB"
        readonly property color flatPressColor: "black"
        readonly property color flatHoverColor: "darkblue"
        readonly property color flatFontColor: "white"
        readonly property color flatPressFontColor: "white"
        readonly property color flatHoverFontColor: "white"
        readonly property int flatFontPixelSize: 15
    }

    readonly property QtObject dialogList: QtObject {
        readonly property color borderColor: "#3761AB"
        readonly property int borderWidth: 1
        readonly property color titleFontColor: "black"
        readonly property int titleFontPixelSize: 14
        readonly property color itemFontColor: "black"
        readonly property int itemFontPixelSize: 14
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
