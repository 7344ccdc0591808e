#pragma once

#include "ContactListWidgetV2.h"

#include <QObject>
#include <QPointer>

class ContactList;
class QWidget;
class WSClient;
namespace QuorvelSettings {
class Parameters;
}

// Stand-in for the messaging hub until the conversations area lands: it owns
// the contact-list panel, feeds it from the contact store on every contact
// list, serves its local and server searches, and carries the signals the
// workspace relays. The panel's other actions are signals nobody acts on yet.
class ContactChatFlow : public QObject
{
    Q_OBJECT

public:
    // link, store and parameters: null takes the process-wide ones.
    explicit ContactChatFlow(QWidget *parent = nullptr, WSClient *link = nullptr,
                             ContactList *store = nullptr,
                             const QuorvelSettings::Parameters *parameters = nullptr);
    ~ContactChatFlow() override;

    ContactListWidgetV2 *panel() const { return m_panel; }
    // Puts the panel into the pane (a section's left widget) in the mode.
    void showPanelIn(QWidget *pane, int mode);

    // The window was activated while Contacts or Chats is current.
    void activeContactChatFlow();
    // Escape while Contacts or Chats is current: the panel drops its selection.
    void onPressEscape();

    int activationCount() const { return m_activations; }
    int escapeCount() const { return m_escapes; }

Q_SIGNALS:
    void requestCall(int userId);
    void requestChatCall(int chatId);
    void widgetCreated(QWidget *widget);

private:
    QPointer<ContactListWidgetV2> m_panel;
    ContactList *m_store;
    int m_activations = 0;
    int m_escapes = 0;
};
