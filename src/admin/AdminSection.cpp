/*
 * Ties the administration list on the left to a stack of detail pages on the right, with one
 * Director supplying the data to both. The Director exists from construction, while the widgets
 * appear only when buildWidgets() first runs. After that, signals of the list choose which page is
 * in front and what it shows, and signals of the Director reset the pages or are read out. The
 * setup methods each add a page to the same stack and connect it to the same list.
 */
#include "AdminSection.h"

#include "AdministrationWidget.h"
#include "Announcer.h"
#include "AppSectionInfo.h"
#include "Director.h"
#include "GroupWidget.h"
#include "QPaintedWidgetClick.h"
#include "QmlPage.h"
#include "SecurityGroup.h"
#include "UnitWidget.h"
#include "User.h"
#include "UserWidget.h"

#include <QStackedWidget>

namespace {

// The section shows the users alone.
constexpr bool kSimple = true;

} // namespace

AdminSection::AdminSection()
    : AppSection(Widgets::BuiltOnFirstUse)
    , m_director(std::make_unique<logic::ou::Director>())
{
}

QList<QUrl> AdminSection::pagesAhead() const
{
    // No widget is built here, only addresses are returned. kSimple has to match the value given
    // to the view in onBuildWidgets(), or the address would be that of a page the section does not
    // show.
    return {AdministrationWidget::page(kSimple), UserWidget::firstPage()};
}

void AdminSection::onBuildWidgets()
{
    m_right = new QStackedWidget;
    // The pages never hold a first visit: each shows once built, a slice at
    // a time (the server's users reach the list's model meanwhile, and the
    // user's page shows the outcome of that first load once it is built).
    const QmlPage::Sliced sliced;
    m_view = new AdministrationWidget(m_director.get(), kSimple, nullptr);
    auto *empty = new QPaintedWidgetClick;
    m_right->addWidget(empty);
    m_right->setCurrentWidget(empty);
    // setupUser() adds its page to m_right and connects to m_view, so both must be set by now.
    UserWidget *userPage = setupUser();
    m_right->setCurrentWidget(userPage);
    // Connected after setupUser(), so on reloadAll the user page clears its context before
    // getAllList() runs: direct connections are called in the order they were made. Pages that
    // setupUnit() or setupGroup() add later are cleared after it.
    QObject::connect(m_view, &AdministrationWidget::reloadAll, m_director.get(),
                     &logic::ou::Director::getAllList);
    // The pages show the outcome of a change in a pop-up; a screen reader says it.
    const auto say = [this](const QString &message) { Announcer::announce(m_right, message); };
    // With m_right as the context object, the announcements end when the stack is destroyed, so
    // the lambda never runs with a null m_right.
    QObject::connect(m_director.get(), &logic::ou::Director::okMessage, m_right, say);
    QObject::connect(m_director.get(), &logic::ou::Director::errorMessage, m_right, say);
}

// m_director is a member and so outlives this body. Both pointers are QPointers: they are null if
// the widgets were never built or a parent has already deleted them, and deleting null does
// nothing.
AdminSection::~AdminSection()
{
    // The pages show the Director; they go first, wherever they are.
    delete m_view.data();
    delete m_right.data();
}

AdministrationWidget *AdminSection::administrationView()
{
    buildWidgets();
    return m_view;
}

QStackedWidget *AdminSection::rightPane()
{
    buildWidgets();
    return m_right;
}

void AdminSection::onDescribe(AppSectionInfo *info) const
{
    info->setIcon(QStringLiteral("image://icons/style/newStyle/pics/panel/admin_active.png"));
    // The text is looked up in the QObject translation context. The class's own tr() would search
    // under AdminSection and miss a translation filed there.
    info->setTitle(QObject::tr("Админ"));
}

// Hands over the widgets as they stand and builds nothing, so buildWidgets() must have run before,
// or both panes are null.
void AdminSection::onLoaded(IAppSectionHandler::Data *data) const
{
    onDescribe(data->info);
    data->leftWidget = m_view;
    data->rightWidget = m_right;
}

void AdminSection::onActivated()
{
    // Every visit loads the organisation anew; its success is told without
    // growing a pop-up over the list the visit has just shown.
    m_director->loadOnVisit();
}

// Each call adds a further page that answers the same signals, and onBuildWidgets() already makes
// one. The lambdas hold plain pointers: the stack owns the page, and the page is the context
// object, so the connections end before the stack is gone.
UserWidget *AdminSection::setupUser()
{
    buildWidgets();
    auto *page = new UserWidget(m_director.get(), kSimple, nullptr);
    m_right->addWidget(page);
    QStackedWidget *right = m_right;
    AdministrationWidget *view = m_view;
    QObject::connect(view, &AdministrationWidget::changeUserPage, page, [right, page] {
        right->setCurrentWidget(page);
        page->setHelpPage();
    });
    // The form is emptied before it is shown, and the keyboard is taken last, when the page is
    // already in front.
    QObject::connect(view, &AdministrationWidget::addUser, page, [right, page] {
        right->setCurrentWidget(page);
        page->setEmptyUser();
        page->setMainPage();
        page->takeKeyboard();
    });
    // Unlike changeUserPage, this changes only what the page shows and leaves the stack's current
    // widget alone, so another page in front stays there.
    QObject::connect(view, &AdministrationWidget::deleteUser, page, &UserWidget::setHelpPage);
    QObject::connect(view, &AdministrationWidget::selectUser, page, [right, page](logic::ou::User *user) {
        right->setCurrentWidget(page);
        page->setUser(user);
        page->setMainPage();
    });
    QObject::connect(view, &AdministrationWidget::createInvite, page, &UserWidget::createInvite);
    QObject::connect(view, &AdministrationWidget::reloadAll, page, &UserWidget::clearContext);
    QObject::connect(m_director.get(), &logic::ou::Director::beginResetData, page, &UserWidget::setHelpPage);
    return page;
}

// onBuildWidgets() adds no unit page, so one exists only after this call. It is not brought to the
// front until the view asks for it.
UnitWidget *AdminSection::setupUnit()
{
    buildWidgets();
    auto *page = new UnitWidget(m_director.get(), nullptr);
    m_right->addWidget(page);
    QStackedWidget *right = m_right;
    AdministrationWidget *view = m_view;
    logic::ou::Director *director = m_director.get();
    QObject::connect(view, &AdministrationWidget::changeUnitPage, page, [right, page] {
        right->setCurrentWidget(page);
        page->setHelpPage();
    });
    QObject::connect(view, &AdministrationWidget::addUnit, page, [right, page] {
        right->setCurrentWidget(page);
        page->setEmptyUnit();
        page->setMainPage();
        page->takeKeyboard();
    });
    QObject::connect(view, &AdministrationWidget::deleteUnit, page, &UnitWidget::setHelpPage);
    QObject::connect(view, &AdministrationWidget::selectUnit, page,
                     [right, page](logic::ou::OrganizationalUnit *unit) {
                         right->setCurrentWidget(page);
                         page->setUnit(unit);
                         page->setMainPage();
                     });
    // The root is fetched at each signal and not captured once, so the page gets the one the
    // Director holds at that moment. The captured Director stays valid because the destructor
    // deletes the pages first.
    QObject::connect(view, &AdministrationWidget::selectRoot, page, [right, page, director] {
        right->setCurrentWidget(page);
        page->setUnit(director->rootUnit());
        page->setMainPage();
    });
    QObject::connect(view, &AdministrationWidget::reloadAll, page, &UnitWidget::clearContext);
    QObject::connect(director, &logic::ou::Director::beginResetData, page, &UnitWidget::setHelpPage);
    return page;
}

GroupWidget *AdminSection::setupGroup()
{
    buildWidgets();
    auto *page = new GroupWidget(m_director.get(), nullptr);
    m_right->addWidget(page);
    QStackedWidget *right = m_right;
    AdministrationWidget *view = m_view;
    QObject::connect(view, &AdministrationWidget::changeGroupPage, page, [right, page] {
        right->setCurrentWidget(page);
        page->setHelpPage();
    });
    QObject::connect(view, &AdministrationWidget::addGroup, page, [right, page] {
        right->setCurrentWidget(page);
        page->setEmptyGroup();
        page->setMainPage();
        page->takeKeyboard();
    });
    QObject::connect(view, &AdministrationWidget::deleteGroup, page, &GroupWidget::setHelpPage);
    QObject::connect(view, &AdministrationWidget::selectGroup, page,
                     [right, page](logic::ou::SecurityGroup *group) {
                         right->setCurrentWidget(page);
                         page->setGroup(group);
                         page->setMainPage();
                     });
    // Clears this page alone; the reload itself is started by the connection made in
    // onBuildWidgets().
    QObject::connect(view, &AdministrationWidget::reloadAll, page, &GroupWidget::clearContext);
    QObject::connect(m_director.get(), &logic::ou::Director::beginResetData, page, &GroupWidget::setHelpPage);
    return page;
}

// Puts a new blank page in front on each call. Earlier pages stay in the stack with their
// connections, so a later selection can bring them back.
void AdminSection::setupEmpty()
{
    buildWidgets();
    auto *empty = new QPaintedWidgetClick;
    m_right->addWidget(empty);
    m_right->setCurrentWidget(empty);
}
