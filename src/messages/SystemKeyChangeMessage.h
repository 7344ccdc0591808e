#pragma once

#include "BaseSystemMessage.h"

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// A row of the conversation, made here and never by the server: the server
// named another public key for a contact of the dialog or a member of the
// chat, so the security code with that person changed; or it names the key
// the user verified again. The row offers to compare the code and, while a
// verified contact's new key waits, to accept it.
class SystemKeyChangeMessage : public BaseSystemMessage
{
public:
    enum class Kind {
        Changed, // the new key is taken (the contact was not verified)
        Held, // the contact was verified: the new key waits for the user
        Unconfirmed, // the remembered keys were lost: nothing to compare with
        NamedAgain, // the verified key is named again: the new one was dropped
    };

    // What the row's buttons do; a button without its action is not shown.
    struct Actions
    {
        std::function<void()> compare; // opens the code with that person
        // Whether the key of this row still waits to be accepted, and accepting it.
        std::function<bool()> canAccept;
        std::function<bool()> accept;
        // Calls changed, for as long as receiver lives, whenever what the
        // row offers may have changed (another key named, one accepted).
        std::function<void(QObject *receiver, std::function<void()> changed)> watch;
    };

    SystemKeyChangeMessage(const QDateTime &time, int userId, const QString &name, Kind kind,
                           Actions actions = {});

    int userId() const { return m_userId; }
    QString name() const { return m_name; }
    Kind changeKind() const { return m_kind; }
    // The row's lines, and its sentence (the lines joined).
    QStringList lines() const;
    QString text() const;
    // The buttons' texts.
    static QString compareText();
    static QString acceptText();

    QWidget *createWidget() override;

private:
    int m_userId;
    QString m_name;
    Kind m_kind;
    Actions m_actions;
};
