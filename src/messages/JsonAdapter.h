/*
 * Declares the MessageConverter variant for a conversation with a single ZK_User, fixing the
 * answers that differ by conversation kind.
 */
#pragma once

#include "MessageConverter.h"

class ZK_User;

// The converter of a one-to-one dialog (also the favourites dialog).
class JsonAdapter : public MessageConverter
{
    Q_OBJECT

public:
    JsonAdapter(ZK_User *user, bool favourites, QObject *parent = nullptr);
    JsonAdapter(ZK_User *user, bool favourites, ContactList *store, QObject *parent = nullptr);

protected:
    bool isGroupChat() const override { return false; }
    const char *decryptFailureText() const override;
    // Holds for every dialog, with no ownership check.
    bool canSendKeys() const override { return true; }
    QString fileSentCommand() const override;
};
