#pragma once

#include "BaseSystemMessage.h"

#include <QString>
#include <QStringList>

// A row of the conversation, made here and never by the server: the server
// named another public key for a contact of the dialog or a member of the
// chat, so the security code with that person changed.
class SystemKeyChangeMessage : public BaseSystemMessage
{
public:
    enum class Kind {
        Changed, // the new key is taken (the contact was not verified)
        Held, // the contact was verified: the new key waits for the user
        Unconfirmed, // the remembered keys were lost: nothing to compare with
    };

    SystemKeyChangeMessage(const QDateTime &time, int userId, const QString &name, Kind kind);

    int userId() const { return m_userId; }
    QString name() const { return m_name; }
    Kind changeKind() const { return m_kind; }
    // The row's lines, and its sentence (the lines joined).
    QStringList lines() const;
    QString text() const;

    QWidget *createWidget() override;

private:
    int m_userId;
    QString m_name;
    Kind m_kind;
};
