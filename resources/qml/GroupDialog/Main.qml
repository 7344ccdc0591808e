import QtQuick 2.12
import quorvel 1.0
import "../ItemDialog" as ItemDialog

ItemDialog.Main {
    id: root

    function clear() {
        objectclear()
        if (mainPage.hasGroup && currentGroup.owner && currentGroup.owner.object)
            mainPage.parentUnit = currentGroup.owner.object
    }

    function create() {
        mainPage.saveName()
        currentGroup.setOwner(mainPage.parentUnit, false)
        if (mainPage.isClosed)
            Director.createGroupClose(currentGroup, Presenter.linkItemModel.units, Presenter.linkItemModel.users)
        else
            Director.createGroupFull(currentGroup, Presenter.linkItemModel.users, Presenter.discoverableGroupModel.list,
                                     Presenter.linkItemModel.units)
        mainPage.clear()
        visiblePage.clear()
    }

    function change() {
        if (mainPage.nameField.isChange) {
            mainPage.saveName()
            Director.changeGroup(currentGroup)
            mainPage.nameField.isChange = false
        }
        if (mainPage.parentField.isChange) {
            currentGroup.setOwner(mainPage.parentUnit, false)
            Director.moveGroup(currentGroup)
            mainPage.parentField.isChange = false
        }
        if (visiblePage.isChangeDiscoverable) {
            Director.changeGroupDiscoverable(currentGroup, Presenter.discoverableGroupModel.list)
        }
        if (mainPage.members.isChange) {
            Director.changeUnitToGroupLink(currentGroup, Presenter.linkItemModel.units)
            Director.changeUserToGroupLink(currentGroup, Presenter.linkItemModel.users)
            mainPage.clear()
        }
        visiblePage.clear()
    }

    content: [
        MainPage {
            id: mainPage
            objectName: "mainPage"
        },
        VisiblePage {
            id: visiblePage
        }
    ]

    Component.onCompleted: clear()
}
