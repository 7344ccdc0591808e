/*
 * Fixes the shared item conversion for group chats: isGroupChat() answers true, while the failure
 * text, the right to send keys and the file command are overridden.
 */
#pragma once

#include "MessageConverter.h"

class ZK_Chat;

// The converter of a group chat.
class JsonChatAdapter : public MessageConverter
{
    Q_OBJECT

public:
    JsonChatAdapter(ZK_Chat *chat, bool favourites, QObject *parent = nullptr);
    JsonChatAdapter(ZK_Chat *chat, bool favourites, ContactList *store, QObject *parent = nullptr);

protected:
    bool isGroupChat() const override { return true; }
    const char *decryptFailureText() const override;
    bool canSendKeys() const override;
    QString fileSentCommand() const override;
};
