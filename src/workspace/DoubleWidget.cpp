#include "DoubleWidget.h"

#include "AdminSection.h"
#include "Announcer.h"
#include "AppSectionController.h"
#include "AppSectionPanel.h"
#include "ChatSection.h"
#include "FilesSection.h"
#include "Functions.h"
#include "MessageSearch.h"
#include "NoteSection.h"
#include "QmlPage.h"
#include "SectionPane.h"
#include "SettingsSection.h"
#include "SharedDefaults.h"
#include "TextScale.h"
#include "WSClient.h"

#include <QSplitter>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kLeftPaneMinimumWidth = 300;
constexpr int kPanelMinimumHeight = 65;
// The line of the current section's title at the bottom of the bar, as drawn
// (its text 13 px); it grows with the text scale.
constexpr int kPanelTitleLine = 18;

} // namespace

DoubleWidget::DoubleWidget(QWidget *parent, WSClient *link, Build build)
    : QWidget(parent)
    , m_search(std::make_unique<MessageSearch>(MessageSearch::Services {link}))
    , m_hub(parent, ContactChatFlow::Services {link, nullptr, nullptr, nullptr, nullptr, m_search.get()})
    , m_controller(new AppSectionController(nullptr, link))
    , m_link(link)
    , m_build(build)
{
    setStyleSheet(QString::fromUtf8(QuorvelCommon::Functions::getResFile(
        SharedDefaults::styleSheetPath(QStringLiteral("wnd/DoubleWidget.qss")))));

    connect(&m_hub, &ContactChatFlow::requestCall, this, &DoubleWidget::requestCall);
    connect(&m_hub, &ContactChatFlow::requestChatCall, this, &DoubleWidget::requestChatCall);
    connect(&m_hub, &ContactChatFlow::widgetCreated, this, &DoubleWidget::newWatchedWidget);

    // Both panes are named by the section shown: a screen reader says it as
    // focus comes in from a section of another name.
    auto *left = m_left = new SectionPane;
    left->setObjectName(QStringLiteral("leftWidget"));
    left->setMinimumWidth(kLeftPaneMinimumWidth);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    leftLayout->addLayout(m_controller->leftLayout());

    auto *right = m_right = new SectionPane;
    right->setObjectName(QStringLiteral("rightWidget"));
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(m_controller->rightLayout());

    auto *splitter = new QSplitter;
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    connect(m_controller, &AppSectionController::widgetActivated, this, &DoubleWidget::newWatchedWidget);
    if (m_build == Build::InParts)
        // After the turn that made the rest: the sections are styled and
        // placed, and the bar's objects started, on a turn of their own.
        QTimer::singleShot(0, this, &DoubleWidget::finishBuilding);
    else
        buildSections();
}

bool DoubleWidget::isBuilding() const
{
    return !m_sectionsBuilt || m_panel->isBuilding();
}

void DoubleWidget::finishBuilding()
{
    if (m_sectionsBuilt)
        return;
    // The bar's objects a slice at a time, as for the rest of the workspace
    // built behind the page in front; shown, the bar is finished at once.
    const QmlPage::Ahead ahead;
    buildSections();
    if (m_panel->isBuilding())
        connect(m_panel, &AppSectionPanel::built, this, &DoubleWidget::built);
    else
        Q_EMIT built();
}

void DoubleWidget::setQuietRules(QuietRules *rules)
{
    m_quiet = rules;
    m_hub.setQuietRules(rules);
}

void DoubleWidget::buildSections()
{
    m_sectionsBuilt = true;
    SectionPane *left = m_left;
    SectionPane *right = m_right;
    m_chats = new ChatSection(m_hub, ContactListWidgetV2::Chats);
    m_admin = new AdminSection;
    m_notes = new NoteSection;
    // What the vault asked for on a lost link is asked again once signed in again.
    connect(m_hub.link(), &WSClient::contactListReceived, m_notes->director(),
            &logic::note::Director::linkSignedIn);
    m_contacts = new ChatSection(m_hub, ContactListWidgetV2::Contacts);
    SettingsSection::Services settings;
    settings.search = m_search.get();
    settings.quiet = m_quiet;
    m_settings = new SettingsSection(this, m_link, settings);
    m_controller->append(m_contacts);
    m_controller->append(m_chats);
    m_controller->append(m_admin);
    m_controller->append(new FilesSection(m_link));
    m_controller->append(m_notes);
    m_controller->append(m_settings);

    m_panel = new AppSectionPanel(m_controller, left);
    QuorvelCommon::TextScale::follow(m_panel, [panel = m_panel] {
        panel->setMinimumHeight(kPanelMinimumHeight - kPanelTitleLine
                                + QuorvelCommon::TextScale::pixels(kPanelTitleLine));
    });
    static_cast<QVBoxLayout *>(left->layout())->addWidget(m_panel, 0, Qt::AlignBottom);

    const auto nameThePanes = [this, left, right] {
        QString title;
        for (int i = 0; i < m_controller->infos().count(); ++i) {
            if (m_controller->infos().at(i)->id() == m_controller->current())
                title = m_controller->infos().at(i)->title();
        }
        left->setAccessibleName(title);
        right->setAccessibleName(title);
    };
    connect(m_controller, &AppSectionController::currentChanged, this, nameThePanes);
    // Where the keyboard stays in its pane (Contacts and Chats share their
    // list and its search), or lands on a tab, the panes' new name is not
    // said: the section's name is, on its own.
    connect(m_controller, &AppSectionController::enteredUnnamed, this,
            [left] { Announcer::announce(left, left->accessibleName()); });
    m_controller->setCurrent(m_chats->id());
    nameThePanes();
    if (m_loginKnown)
        onLogin(m_isAdmin);
}

DoubleWidget::~DoubleWidget()
{
    delete m_controller;
    m_controller = nullptr;
}

void DoubleWidget::activeDoubleWidget()
{
    finishBuilding();
    if (conversationSectionIsCurrent())
        m_hub.activeContactChatFlow();
}

void DoubleWidget::onLogin(bool isAdmin)
{
    m_isAdmin = isAdmin;
    m_loginKnown = true;
    if (!m_sectionsBuilt)
        return;
    m_admin->info()->setVisible(isAdmin);
    m_settings->setVisibleAdminTools(isAdmin);
}

void DoubleWidget::openPasswordChange()
{
    finishBuilding();
    m_controller->setCurrent(m_settings->id());
    m_settings->openPasswordChange();
}

bool DoubleWidget::settingsSectionIsCurrent() const
{
    return m_settings && m_controller->current() == m_settings->id();
}

void DoubleWidget::onNotificationMessageClicked(ZKBaseChat *model)
{
    finishBuilding();
    m_controller->setCurrent(m_chats->id());
    m_chats->openChat(model);
}

void DoubleWidget::onPressEscape()
{
    finishBuilding();
    if (conversationSectionIsCurrent())
        m_hub.onPressEscape();
}

bool DoubleWidget::conversationSectionIsCurrent() const
{
    const QVariant current = m_controller->current();
    return current == m_contacts->id() || current == m_chats->id();
}

#include "moc_DoubleWidget.cpp"
