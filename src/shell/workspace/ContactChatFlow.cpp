#include "ContactChatFlow.h"

#include "ContactList.h"
#include "ContactListWidgetV2.h"
#include "WSClient.h"

#include <QVBoxLayout>
#include <QWidget>

ContactChatFlow::ContactChatFlow(QWidget *parent, WSClient *link, ContactList *store,
                                 const QuorvelSettings::Parameters *parameters)
    : QObject(parent)
    , m_panel(new ContactListWidgetV2)
    , m_store(store ? store : ContactList::getInstance())
{
    if (!link)
        link = WSClient::getInstance();
    m_panel->setParameters(parameters);
    m_panel->setData(m_store);
    connect(link, &WSClient::contactListReceived, this, [this] {
        if (m_panel)
            m_panel->setData(m_store);
    });
    connect(m_panel, &ContactListWidgetV2::sgGetLocalSearch, this,
            [this](const std::function<void(ContactList *)> &getLocal) { getLocal(m_store); });
    connect(m_panel, &ContactListWidgetV2::sgGetGlobalSearch, link, &WSClient::search);
    connect(link, &WSClient::searchResult, m_panel, &ContactListWidgetV2::setGlobalSearchResponse);
}

ContactChatFlow::~ContactChatFlow()
{
    delete m_panel;
}

void ContactChatFlow::showPanelIn(QWidget *pane, int mode)
{
    if (!m_panel || !pane)
        return;
    if (!pane->layout()) {
        auto *layout = new QVBoxLayout(pane);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    if (m_panel->parentWidget() != pane)
        pane->layout()->addWidget(m_panel);
    m_panel->setMode(ContactListWidgetV2::Mode(mode));
    m_panel->show();
}

void ContactChatFlow::activeContactChatFlow()
{
    ++m_activations;
}

void ContactChatFlow::onPressEscape()
{
    ++m_escapes;
    if (m_panel)
        m_panel->unselect();
}
