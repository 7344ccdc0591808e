#pragma once

#include <QObject>

class QWidget;

// Stand-in for the messaging hub until the conversations area lands: the
// signals the workspace relays and the two calls it makes.
class ContactChatFlow : public QObject
{
    Q_OBJECT

public:
    explicit ContactChatFlow(QWidget *parent = nullptr);

    // The window was activated while Contacts or Chats is current.
    void activeContactChatFlow();
    // Escape while Contacts or Chats is current.
    void onPressEscape();

    int activationCount() const { return m_activations; }
    int escapeCount() const { return m_escapes; }

Q_SIGNALS:
    void requestCall(int userId);
    void requestChatCall(int chatId);
    void widgetCreated(QWidget *widget);

private:
    int m_activations = 0;
    int m_escapes = 0;
};
