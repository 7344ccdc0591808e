#include "KeyChangeNotice.h"

#include "ContactKeys.h"
#include "UserPrompt.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"
#include "contacts_ui_logging.h"

#include <QPointer>
#include <QStringList>

namespace {

QString namesOf(const QList<ZK_User *> &users)
{
    QStringList names;
    for (const ZK_User *user : users)
        names << user->name();
    return names.join(QStringLiteral(", "));
}

} // namespace

QList<ZK_User *> KeyChangeNotice::needingNotice(ZK_Crypt &crypt, const QList<ZK_User *> &users)
{
    QList<ZK_User *> result;
    for (ZK_User *user : users) {
        if (user
            && (crypt.contactKeys()->needsAttention(user->id())
                || crypt.contactKeys()->needsVerification(user->id())))
            result.append(user);
    }
    return result;
}

QString KeyChangeNotice::title()
{
    return tr("Код безопасности изменился");
}

QString KeyChangeNotice::requiredTitle()
{
    return tr("Сначала сравните код безопасности");
}

QString KeyChangeNotice::requiredText(const QList<ZK_User *> &users)
{
    return tr("Ваша организация требует, чтобы ключи переписки шифровались только для собеседников, с "
              "которыми вы сравнили код безопасности. Сравните код и отметьте его как проверенный (в "
              "сведениях о собеседнике): %1.")
        .arg(namesOf(users));
}

QString KeyChangeNotice::text(ZK_Crypt &crypt, const QList<ZK_User *> &users)
{
    const ContactKeys *keys = crypt.contactKeys();
    QList<ZK_User *> changed;
    QList<ZK_User *> held;
    QList<ZK_User *> unconfirmed;
    for (ZK_User *user : users) {
        switch (keys->state(user->id())) {
        case ContactKeys::KeyState::Held:
            held.append(user);
            break;
        case ContactKeys::KeyState::Unconfirmed:
            unconfirmed.append(user);
            break;
        default:
            changed.append(user);
            break;
        }
    }
    QStringList parts;
    if (!changed.isEmpty())
        parts << tr("Сервер назвал новый ключ для: %1. Так бывает, когда человек сбросил пароль или "
                    "начал заново, но так же выглядел бы и сервер, который хочет читать вашу переписку.")
                     .arg(namesOf(changed));
    if (!unconfirmed.isEmpty())
        parts << tr("Сохранённые ключи собеседников были утрачены, поэтому ключи этих людей не с чем "
                    "сравнить: %1.")
                     .arg(namesOf(unconfirmed));
    if (!held.isEmpty())
        parts << tr("Вы проверяли код безопасности с: %1. Пока вы не примете новый код, для нового ключа "
                    "ничего не шифруется. Примите его, если знаете, что ключ сменился, а лучше сначала "
                    "сравните новый код.")
                     .arg(namesOf(held));
    parts << tr("Сравните коды безопасности (в сведениях о собеседнике), чтобы быть уверенными.");
    return parts.join(QStringLiteral("\n\n"));
}

void KeyChangeNotice::confirm(QWidget *parent, ZK_Crypt &crypt, const QList<ZK_User *> &users,
                              QObject *context, std::function<void(bool)> done, Purpose purpose)
{
    const ContactKeys *contactKeys = crypt.contactKeys();
    if (purpose == Purpose::Keys) {
        QList<ZK_User *> unverified;
        for (ZK_User *user : users) {
            if (user && contactKeys->needsVerification(user->id()))
                unverified.append(user);
        }
        if (!unverified.isEmpty()) {
            qCInfo(lcContactListWidget)
                << "no keys for" << unverified.size() << "contacts: the organisation requires compared codes";
            UserPrompt::question(parent, QMessageBox::Warning, requiredTitle(), requiredText(unverified),
                                 {{tr("Закрыть"), QMessageBox::RejectRole}}, context,
                                 [done](int) { done(false); });
            return;
        }
    }
    QList<ZK_User *> needing;
    for (ZK_User *user : users) {
        if (user && contactKeys->needsAttention(user->id()))
            needing.append(user);
    }
    if (needing.isEmpty()) {
        done(true);
        return;
    }
    bool anyHeld = false;
    QList<int> ids;
    for (const ZK_User *user : needing) {
        ids.append(user->id());
        anyHeld = anyHeld || crypt.contactKeys()->state(user->id()) == ContactKeys::KeyState::Held;
    }
    const QString goOn = anyHeld ? tr("Принять новый код") : tr("Продолжить");
    QPointer<ContactKeys> keys(crypt.contactKeys());
    UserPrompt::question(parent, QMessageBox::Warning, title(), text(crypt, needing),
                         {{goOn, QMessageBox::AcceptRole}, {tr("Отмена"), QMessageBox::RejectRole}}, context,
                         [keys, ids, done](int answer) {
                             if (answer != 0 || !keys) {
                                 done(false);
                                 return;
                             }
                             for (const int id : ids) {
                                 qCInfo(lcContactListWidget) << "key change of" << id << "seen by the user";
                                 keys->acceptNewKey(id);
                             }
                             done(true);
                         });
}
