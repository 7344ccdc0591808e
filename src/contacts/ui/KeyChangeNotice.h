#pragma once

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QObject;
class QWidget;
class ZK_Crypt;
class ZK_User;

// The notice the user sees the first time they write to, hand keys to, call,
// add to a chat or mail a contact whose key changed (or could not be
// confirmed after the store of remembered keys was lost). Until it was seen,
// nothing is wrapped for that key; a key held aside for a verified contact is
// wrapped for only once the user accepts the new code here (the contact is no
// longer verified then). See docs/KEY_VERIFICATION.md.
class KeyChangeNotice
{
    Q_DECLARE_TR_FUNCTIONS(KeyChangeNotice)

public:
    // What the user is about to do: something that wraps keys for the
    // contacts (writing, handing keys over, a chat, a mailing), or a call,
    // whose keys are the call's own.
    enum class Purpose { Keys, Call };

    // The contacts among users that need the notice (in the given order),
    // and, where the organisation requires compared codes, those whose code
    // was not compared.
    static QList<ZK_User *> needingNotice(ZK_Crypt &crypt, const QList<ZK_User *> &users);
    // done(true) at once when none of users needs the notice; otherwise the
    // question, and done(true) once the user went on (the changes count as
    // seen, held keys as accepted) or done(false) for a cancel. Only the keys
    // the question named are accepted: when the server named another one
    // meanwhile, the question comes again. Keys for, or a call with, a
    // contact whose code the organisation wants compared first: a warning
    // naming them, and done(false). done is dropped when context goes first.
    static void confirm(QWidget *parent, ZK_Crypt &crypt, const QList<ZK_User *> &users, QObject *context,
                        std::function<void(bool)> done, Purpose purpose = Purpose::Keys);
    // The question's texts (for tests).
    static QString title();
    static QString text(ZK_Crypt &crypt, const QList<ZK_User *> &users);
    static QString requiredTitle();
    static QString requiredText(const QList<ZK_User *> &users);
    static QString requiredCallText(const QList<ZK_User *> &users);
};
