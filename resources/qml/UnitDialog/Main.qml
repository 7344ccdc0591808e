import QtQuick 2.12
import "../ItemDialog" as ItemDialog

ItemDialog.Main {
    id: root

    function clear() {
        objectclear()
        if (mainPage.hasUnit && currentUnit.owner && currentUnit.owner.object)
            mainPage.parentUnit = currentUnit.owner.object
    }

    function create() {
        mainPage.saveName()
        currentUnit.setOwner(mainPage.parentUnit, false)
        if (mainPage.isClosed)
            Director.createUnitClose(currentUnit, Presenter.adminUserModel.list())
        else
            Director.createUnitFull(currentUnit, Presenter.adminUserModel.list())
        mainPage.nameField.isChange = false
        mainPage.parentField.isChange = false
        userPage.clear()
    }

    function change() {
        if (mainPage.nameField.isChange) {
            mainPage.saveName()
            Director.changeUnit(currentUnit)
            mainPage.nameField.isChange = false
        }
        if (mainPage.parentField.isChange) {
            Director.moveUnit(currentUnit, mainPage.parentUnit)
            mainPage.parentField.isChange = false
        }
        if (userPage.isChange) {
            Director.changeUsersToUnitAsAdmin(currentUnit, Presenter.adminUserModel.list())
            userPage.clear()
        }
    }

    content: [
        MainPage {
            id: mainPage
            objectName: "mainPage"
        },
        UserPage {
            id: userPage
        },
        AdditionPage {
            id: additionPage
        }
    ]

    Component.onCompleted: clear()
}
