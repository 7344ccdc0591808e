#include "UserWidget.h"

#include "Director.h"
#include "EditSetModels.h"
#include "ObjectListModels.h"
#include "Presenter.h"
#include "User.h"
#include "admin_logging.h"

#include <QApplication>
#include <QQuickItem>
#include <QTimer>

UserWidget::UserWidget(logic::ou::Director *director, bool isSimple, QWidget *parent)
    : BaseRightWidget(director, parent)
{
    setName(QStringLiteral("isSimple"), isSimple);
    setName(QStringLiteral("isCreate"), false);
    setName(QStringLiteral("currentUser"), false);
    setName(QStringLiteral("userWidget"), this);
    connect(director, &logic::ou::Director::userCreated, this, &UserWidget::onUserCreated);
    setHelpPage();
}

QString UserWidget::helpPage() const
{
    return firstPage().toString();
}

QUrl UserWidget::firstPage()
{
    return QUrl(QStringLiteral("qrc:/qml/UserDialog/HelpPage.qml"));
}

QString UserWidget::mainPage() const
{
    return QStringLiteral("qrc:/qml/UserDialog/Main.qml");
}

void UserWidget::setCurrent(logic::ou::User *user, bool isCreate)
{
    m_current = user;
    m_isCreate = isCreate;
    setName(QStringLiteral("isCreate"), isCreate);
    setName(QStringLiteral("currentUser"), QVariant::fromValue(user));
    m_director->presenter()->groupInUserModel()->setUser(user);
    m_director->presenter()->unitWhenAdminModel()->setUser(user);
    callQMLClearFunction();
}

void UserWidget::setEmptyUser()
{
    // The password must be typed before the user can be created.
    auto *user = new logic::ou::User(this);
    user->setPassword(PasswordValue(QString(), false));
    setCurrent(user, true);
}

void UserWidget::setUser(logic::ou::User *user)
{
    qCDebug(lcAdminUserWidget) << "editing" << (user ? user->login().value() : QString());
    setCurrent(user, false);
}

void UserWidget::clearContext()
{
    m_current = nullptr;
    m_isCreate = false;
    setName(QStringLiteral("currentUser"), false);
}

void UserWidget::onUserCreated(logic::ou::User *user)
{
    // The page opens the stored user as any other (saving again would ask the
    // server for the same user a second time).
    if (!user || user != m_current || !m_isCreate)
        return;
    // The page is built again around the stored user: the keyboard that was
    // in it (on "Сохранить") goes to its first field, not nowhere.
    const bool keyboardHere = hasFocus();
    setCurrent(user, false);
    setMainPage();
    if (keyboardHere)
        takeKeyboard();
}

void UserWidget::createInvite()
{
    QWidget *opener = QApplication::focusWidget();
    m_inviteOpener = opener != this ? opener : nullptr;
    callRoot("createInvite");
    // The invitation opens on this page: the keyboard goes with it, and
    // comes back once it closes (the dialog's own return stays inside this
    // page, where its opener is not).
    setFocus(Qt::OtherFocusReason);
    if (rootObject()) {
        const QList<QObject *> dialogs
            = rootObject()->findChildren<QObject *>(QStringLiteral("inviteDialog"));
        for (QObject *dialog : dialogs)
            connect(dialog, SIGNAL(closed()), this, SLOT(inviteClosed()), Qt::UniqueConnection);
    }
}

void UserWidget::inviteClosed()
{
    QWidget *opener = m_inviteOpener;
    m_inviteOpener = nullptr;
    if (opener && hasFocus() && opener->window() == window() && opener->isVisible() && opener->isEnabled())
        opener->setFocus(Qt::OtherFocusReason);
}

void UserWidget::createUser()
{
    QTimer::singleShot(0, this, &UserWidget::setEmptyUser);
    QTimer::singleShot(0, this, &UserWidget::setMainPage);
}

#include "moc_UserWidget.cpp"
