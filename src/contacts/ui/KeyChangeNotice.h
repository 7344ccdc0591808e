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
    // The contacts among users that need the notice (in the given order).
    static QList<ZK_User *> needingNotice(ZK_Crypt &crypt, const QList<ZK_User *> &users);
    // done(true) at once when none of users needs the notice; otherwise the
    // question, and done(true) once the user went on (the changes count as
    // seen, held keys as accepted) or done(false) for a cancel. done is
    // dropped when context goes first.
    static void confirm(QWidget *parent, ZK_Crypt &crypt, const QList<ZK_User *> &users, QObject *context,
                        std::function<void(bool)> done);
    // The question's texts (for tests).
    static QString title();
    static QString text(ZK_Crypt &crypt, const QList<ZK_User *> &users);
};
