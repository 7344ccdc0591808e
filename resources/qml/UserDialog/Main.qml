import QtQuick 2.12
import "../ItemDialog" as ItemDialog

// The user dialog: in the simple view the data page alone.
ItemDialog.Main {
    id: root

    function clear() {
        objectclear()
        mainPage.clearOwner()
        if (mainPage.hasUser && currentUser.owner && currentUser.owner.object)
            mainPage.parentUnit = currentUser.owner.object
    }

    function create() {
        if (!mainPage.changeData())
            return false
        currentUser.setOwner(isSimple ? Director.firstUnit : mainPage.parentUnit, false)
        if (isSimple && currentUser.isAdmin)
            Director.createUserAsAdmin(currentUser)
        else
            Director.createUser(currentUser)
    }

    function change() {
        if (mainPage.isChangeData) {
            if (!mainPage.changeData())
                return false
            Director.changeUser(currentUser)
        }
        if (mainPage.isChangeOwner) {
            currentUser.setOwner(mainPage.parentUnit, false)
            Director.moveUser(currentUser)
            mainPage.parentField.isChange = false
        }
        if (mainPage.isChangeAdmin) {
            mainPage.changeData()
            Director.changeUserToLinkUnitAsAdmin(currentUser.owner, currentUser)
        }
        mainPage.clear()
        return true
    }

    function createInvite() {
        Director.createInvite()
        // The dialog is made on its first opening, not with the page.
        invite.active = true
        invite.item.open()
    }

    content: [
        MainPage {
            id: mainPage
            objectName: "mainPage"
        },
        AdminPage {
            id: adminPage
        },
        GroupPage {
            id: groupPage
        }
    ]

    Component.onCompleted: {
        if (isSimple) {
            removePage(groupPage)
            removePage(adminPage)
        }
        clear()
    }

    Loader {
        id: invite
        active: false
        sourceComponent: ItemDialog.InviteDialog {
            objectName: "inviteDialog"
            parent: root
            startX: root.width / 2
            startY: root.height / 2
        }
    }
}
