/*
 * Creates the settings menu and its pages as they are needed, wires them to the server link and
 * hands them to the section framework. A choice in the menu arrives as a signal and brings the
 * matching page to the front of the stack; requests from the pages go to WSClient, and its replies
 * come back to them as signals. The menu has to exist before the account page is wired, because
 * setupAccount() connects to it. The widgets are held in QPointers, so one destroyed elsewhere
 * reads as null.
 */
#include "SettingsSection.h"

#include "AccountWidget.h"
#include "AppSectionInfo.h"
#include "CallsSettingsWidget.h"
#include "ChoiceOfLanguageWidget.h"
#include "ContactKeysBox.h"
#include "ContactList.h"
#include "DoNotDisturbBox.h"
#include "IDynamicWidgetHandler.h"
#include "ISettingsSectionCallback.h"
#include "MessageSearchBox.h"
#include "SecurityWidget.h"
#include "SettingsWidget.h"
#include "WSClient.h"
#include "ZK_Crypt.h"

#include <QStackedWidget>

SettingsSection::SettingsSection(ISettingsSectionCallback *callback, WSClient *link)
    : SettingsSection(callback, link, Services())
{
}

SettingsSection::SettingsSection(ISettingsSectionCallback *callback, WSClient *link, const Services &services)
    // Its menu, its profile page and the page's stack are built ahead one
    // after the other: together they make a step too long for one turn of
    // the event loop.
    : AppSection(Widgets::BuiltOnFirstUse)
    , m_callback(callback)
    , m_link(link ? link : WSClient::getInstance())
    , m_services(services)
{
    Q_ASSERT(m_callback);
}

SettingsSection::~SettingsSection()
{
    // Normally the section controller's stacks own both; without them they go here.
    delete m_menu.data();
    // A profile page built ahead of its stack.
    if (m_account && !m_account->parent())
        delete m_account.data();
    // Pages added to the stack are its children and go with it. Deleting a null pointer does
    // nothing, so parts that were not built need no test.
    delete m_pages.data();
}

SettingsWidget *SettingsSection::menu()
{
    buildWidgets();
    return m_menu;
}

QStackedWidget *SettingsSection::pages()
{
    buildWidgets();
    return m_pages;
}

void SettingsSection::openPasswordChange()
{
    buildWidgets();
    if (!m_menu || !m_account)
        return;
    // Checks the account entry, clears the others and emits openAccountWidget, so the menu and the
    // stack stay in step.
    m_menu->showAccount();
    m_pages->setCurrentWidget(m_account);
    // The field is found by its object name; if that name changed in the page, the page would
    // still open but the focus would not move.
    if (auto *field = m_account->findChild<QWidget *>(QStringLiteral("oldPassEdit")))
        field->setFocus(Qt::OtherFocusReason);
}

AccountWidget *SettingsSection::accountPage()
{
    buildWidgets();
    return m_account;
}

SecurityWidget *SettingsSection::securityPage()
{
    buildWidgets();
    // buildWidgets() covers the menu and the account page, so this page is made on the first
    // request for it. If there is no stack to hold it, the result is null.
    if (!m_security && m_pages)
        setupSecurity();
    return m_security;
}

ChoiceOfLanguageWidget *SettingsSection::languagePage()
{
    buildWidgets();
    if (!m_language && m_pages)
        setupLanguage();
    return m_language;
}

CallsSettingsWidget *SettingsSection::callsPage()
{
    buildWidgets();
    if (!m_calls && m_pages)
        setupCalls();
    return m_calls;
}

// The flag is kept as well as applied: when the account page is not built yet, setupPages() passes
// it on later. Until the first call m_adminTools is empty, and a new page keeps its own default.
void SettingsSection::setVisibleAdminTools(bool isAdmin)
{
    m_adminTools = isAdmin;
    if (m_account)
        m_account->setVisibleAdminTools(isAdmin);
}

void SettingsSection::onDescribe(AppSectionInfo *info) const
{
    info->setIcon(QStringLiteral("image://icons/style/newStyle/pics/panel/properties_new_active.png"));
    info->setTitle(QObject::tr("Настройки"));
}

// Builds nothing itself: a widget not yet built is handed over as null.
void SettingsSection::onLoaded(IAppSectionHandler::Data *data) const
{
    onDescribe(data->info);
    data->leftWidget = m_menu;
    data->rightWidget = m_pages;
}

// Each part is tested separately, since onBuildAheadStep() may already have made some of them.
void SettingsSection::onBuildWidgets()
{
    if (!m_menu)
        setupMenu();
    if (!m_pages)
        setupPages();
}

// Builds at most one part in a call and returns whether it built one. Starting from nothing, three
// calls make the menu, the account page and the stack, each returning true; the fourth returns
// false.
bool SettingsSection::onBuildAheadStep()
{
    if (!m_menu) {
        setupMenu();
        return true;
    }
    // The profile page, then its stack: the two together make a step too
    // long for one turn of the event loop.
    if (!m_account) {
        makeAccount();
        return true;
    }
    if (!m_pages) {
        setupPages();
        return true;
    }
    return false;
}

// The lambdas capture this, so their context is the member m_context: when the section is
// destroyed the connections end, and no signal calls into a dead object.
void SettingsSection::setupMenu()
{
    m_menu = new SettingsWidget(nullptr, m_services.settings, m_services.parameters);
    // The profile is the page on show; the others are built when the menu
    // first opens them.
    QObject::connect(m_menu, &SettingsWidget::openSecurityWidget, &m_context,
                     [this] { openPage(securityPage(), &SecurityWidget::init); });
    QObject::connect(m_menu, &SettingsWidget::openChoiceOfLanguageWidget, &m_context,
                     [this] { openPage(languagePage(), &ChoiceOfLanguageWidget::init); });
    QObject::connect(m_menu, &SettingsWidget::openCallSettingsWidget, &m_context,
                     [this] { openPage(callsPage(), &CallsSettingsWidget::init); });
}

// The stack comes first because setupAccount() adds the page to it; the page itself may already
// exist from an earlier build-ahead step.
void SettingsSection::setupPages()
{
    m_pages = new QStackedWidget;
    setupAccount();
    m_pages->setCurrentWidget(m_account);
    if (m_adminTools)
        m_account->setVisibleAdminTools(*m_adminTools);
}

// Uses both pointers without a test, so the menu and the account page must be built before the
// section is activated.
void SettingsSection::onActivated()
{
    m_account->loadAccount();
    m_menu->updateVersion();
}

void SettingsSection::onReseted()
{
    // Pages not built yet hold nothing of the signed-in user.
    if (!widgetsBuilt())
        return;
    m_account->reset();
    // Pages built later start from the store anyway.
    if (m_security)
        m_security->reset();
    if (m_language)
        m_language->init();
}

void SettingsSection::reportDynamicWidget(QWidget *widget)
{
    if (dynamicWidgetHandler)
        dynamicWidgetHandler->handleDynamicWidget(widget);
}

// The page has no parent until setupAccount() adds it to the stack; up to then the destructor
// deletes it directly.
void SettingsSection::makeAccount()
{
    m_account = new AccountWidget(nullptr, m_services.store, m_services.settings, m_services.parameters);
}

// Must run once for a page: a second run would double its connections, and each request would go
// out twice.
void SettingsSection::setupAccount()
{
    if (!m_account)
        makeAccount();
    m_pages->addWidget(m_account);
    AccountWidget *page = m_account;
    QStackedWidget *pages = m_pages;
    // The page is the connection's context and a child of the stack, so the connection goes away
    // together with the two captured pointers.
    QObject::connect(m_menu, &SettingsWidget::openAccountWidget, page,
                     [pages, page] { pages->setCurrentWidget(page); });
    QObject::connect(page, &AccountWidget::saveAccountSettings, m_link, &WSClient::saveAccountSettings);
    QObject::connect(page, &AccountWidget::saveUserInfo, m_link, &WSClient::savePublicInfo);
    QObject::connect(page, &AccountWidget::logout, m_link, &WSClient::proceedLogout);
    QObject::connect(m_link, &WSClient::accountSettingsChangeResult, page,
                     &AccountWidget::showAccountSettingsChangeResult);
    QObject::connect(page, &AccountWidget::requestUserSearchCode, m_link, &WSClient::requestUserSearchCode);
    QObject::connect(m_link, &WSClient::onUserSearchCode, page, &AccountWidget::responseUserSearchCode);
    QObject::connect(page, &AccountWidget::sendInvite, m_link, &WSClient::trySendInvite);
    QObject::connect(m_link, &WSClient::onSendInvite, page, &AccountWidget::responseSendInvite);
    QObject::connect(page, &AccountWidget::newWatchedWidget, &m_context,
                     [this](QWidget *widget) { reportDynamicWidget(widget); });
}

// openPage() calls init() only after this has returned, so a request the page sends from there
// already reaches the link.
void SettingsSection::setupSecurity()
{
    m_security = new SecurityWidget(nullptr, m_services.settings, m_services.parameters);
    m_pages->addWidget(m_security);
    SecurityWidget *page = m_security;
    ZK_Crypt *crypt = m_services.crypt ? m_services.crypt : ZK_Crypt::getInstance();
    if (m_services.quiet)
        page->addBlock(new DoNotDisturbBox(m_services.quiet, page));
    page->addBlock(new ContactKeysBox(
        crypt->contactKeys(), m_services.store ? m_services.store : ContactList::getInstance(), page));
    QObject::connect(page, &SecurityWidget::settingsUpdated, &m_context,
                     [this] { m_callback->settingsUpdated(); });
    QObject::connect(page, &SecurityWidget::saveBlockPass, m_link, &WSClient::changeBlockPassword);
    QObject::connect(m_link, &WSClient::change_block_password, page, &SecurityWidget::onBlockPass);
    QObject::connect(page, &SecurityWidget::getSessionList, m_link, &WSClient::getSessionList);
    QObject::connect(m_link, &WSClient::onSessionList, page, &SecurityWidget::onSessionList);
    QObject::connect(page, &SecurityWidget::requestTerminateSession, m_link, &WSClient::terminateSession);
    QObject::connect(m_link, &WSClient::onTerminateSession, page, &SecurityWidget::onTerminateSession);
    if (m_services.search)
        page->addGroup(new MessageSearchBox(m_services.search, page));
    // Reported last, so the handler receives the page with its added blocks and group already
    // inside.
    reportDynamicWidget(page);
}

// Nothing is connected to the server link here: the page is given only the settings store.
void SettingsSection::setupLanguage()
{
    m_language = new ChoiceOfLanguageWidget(nullptr, m_services.settings);
    m_pages->addWidget(m_language);
    reportDynamicWidget(m_language);
}

void SettingsSection::setupCalls()
{
    m_calls = new CallsSettingsWidget(nullptr, m_services.settings);
    m_pages->addWidget(m_calls);
    // Widgets the page announces through this signal go to the same handler as the page itself.
    QObject::connect(m_calls, &CallsSettingsWidget::newWatchedWidget, &m_context,
                     [this](QWidget *widget) { reportDynamicWidget(widget); });
    reportDynamicWidget(m_calls);
}

// init() runs at each opening, not just the first, and after the page has become the current one.
// A null page, which an accessor returns when there is no stack, is ignored. The template can be
// defined here because it is private and its callers are in this file.
template<class Page> void SettingsSection::openPage(Page *page, void (Page::*init)())
{
    if (!page || !m_pages)
        return;
    m_pages->setCurrentWidget(page);
    (page->*init)();
}
