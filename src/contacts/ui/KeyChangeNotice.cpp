/*
 * Decides whether an action towards some contacts may go ahead given the state of their keys, and
 * asks the user where it may not do so silently. confirm first refuses contacts whose code must be
 * compared, then asks about changed keys with the wording from text, and accepts exactly the keys
 * it noted before asking. The answer reaches the caller through done, and a key that changes in
 * the meantime sends confirm round again with the same contacts.
 */
#include "KeyChangeNotice.h"

#include "ContactKeys.h"
#include "UserPrompt.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"
#include "contacts_ui_logging.h"

#include <QPointer>
#include <QStringList>

namespace {

// Names come out in list order, separated by commas. The pointers are used unchecked, so callers
// pass lists without nulls.
QString namesOf(const QList<ZK_User *> &users)
{
    QStringList names;
    for (const ZK_User *user : users)
        names << user->name();
    return names.join(QStringLiteral(", "));
}

} // namespace

// Null entries are skipped; a contact listed twice comes back twice. Either condition is enough,
// while confirm treats the two separately, since one can be answered and the other only refused.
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

QString KeyChangeNotice::requiredCallText(const QList<ZK_User *> &users)
{
    return tr("Ваша организация разрешает звонить только собеседникам, с которыми вы сравнили код "
              "безопасности. Сравните код при встрече и отметьте его как проверенный (в сведениях о "
              "собеседнике): %1.")
        .arg(namesOf(users));
}

// Sorts the contacts by key state and writes one paragraph per non-empty group, then the closing
// advice. Two held contacts and one unconfirmed give three paragraphs: unconfirmed, held, advice.
// The users must be non-null.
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
        // Any state other than held or unconfirmed lands here, even one without a change, so the
        // list has to be filtered by needsAttention first, as confirm does.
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

// Both checks finish before anything is accepted. done gets its answer at once when nobody needs a
// notice, otherwise from the question's callback, so callers must put what follows into done and
// not after the call.
void KeyChangeNotice::confirm(QWidget *parent, ZK_Crypt &crypt, const QList<ZK_User *> &users,
                              QObject *context, std::function<void(bool)> done, Purpose purpose)
{
    const ContactKeys *contactKeys = crypt.contactKeys();
    QList<ZK_User *> unverified;
    for (ZK_User *user : users) {
        if (user && contactKeys->needsVerification(user->id()))
            unverified.append(user);
    }
    // One contact that needs comparing stops the action for the whole list, and this comes before
    // the question on changes: accepting a new key would not lift the requirement. The warning
    // names only those contacts, and its single button leads to done(false).
    if (!unverified.isEmpty()) {
        qCInfo(lcContactListWidget) << (purpose == Purpose::Call ? "no call with" : "no keys for")
                                    << unverified.size()
                                    << "contacts: the organisation requires compared codes";
        UserPrompt::question(
            parent, QMessageBox::Warning, requiredTitle(),
            purpose == Purpose::Call ? requiredCallText(unverified) : requiredText(unverified),
            {{tr("Закрыть"), QMessageBox::RejectRole}}, context, [done](int) { done(false); });
        return;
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
    // A single held key is enough to make the button speak of accepting a new code, since pressing
    // it then does more than note a change.
    bool anyHeld = false;
    // The keys the notice is about: pressing on accepts these and no other,
    // whatever the server named while the question was open.
    QList<QPair<int, QByteArray>> shown;
    for (const ZK_User *user : needing) {
        shown.append({user->id(), contactKeys->currentKey(user->id())});
        anyHeld = anyHeld || contactKeys->state(user->id()) == ContactKeys::KeyState::Held;
    }
    // Keeps the full list and not just needing: a contact without a change now may have one by the
    // time the question is asked again. Weak pointers, because users can be deleted while it is
    // open.
    QList<QPointer<ZK_User>> asked(users.cbegin(), users.cend());
    const QString goOn = anyHeld ? tr("Принять новый код") : tr("Продолжить");
    QPointer<ContactKeys> keys(crypt.contactKeys());
    QPointer<QWidget> parentGuard(parent);
    QPointer<ZK_Crypt> cryptGuard(&crypt);
    QPointer<QObject> contextGuard(context);
    UserPrompt::question(
        parent, QMessageBox::Warning, title(), text(crypt, needing),
        {{goOn, QMessageBox::AcceptRole}, {tr("Отмена"), QMessageBox::RejectRole}}, context,
        [keys, shown, asked, done, parentGuard, cryptGuard, contextGuard, purpose](int answer) {
            // 0 is the first button in the list above, the one that goes on; any other answer
            // counts as a cancel. Without the key store nothing can be accepted, so that ends as a
            // cancel too.
            if (answer != 0 || !keys) {
                done(false);
                return;
            }
            bool allTaken = true;
            // The loop does not stop at a key that is refused. With two contacts of whom only the
            // second got another key meanwhile, the first is still accepted, and allTaken turns
            // false because of the second.
            for (const auto &[id, key] : shown) {
                if (keys->acceptNewKey(id, key)) {
                    qCInfo(lcContactListWidget) << "key change of" << id << "seen by the user";
                } else {
                    allTaken = false;
                }
            }
            if (allTaken) {
                done(true);
                return;
            }
            // Another key came while the question was open: what the user
            // saw is not what would be used. Asked again about what holds now.
            qCWarning(lcContactListWidget) << "a key changed again while its notice was open; asked again";
            // Asking again needs the crypt object for the current keys and the context for the new
            // question, so losing either ends in done(false). The parent may be gone: the question
            // then gets a null parent.
            if (!cryptGuard || !contextGuard) {
                done(false);
                return;
            }
            QList<ZK_User *> again;
            for (const QPointer<ZK_User> &user : asked) {
                if (user)
                    again.append(user.data());
            }
            // Starts from the beginning, so the requirement to compare codes is checked again and
            // the new keys are noted afresh. If no contact needs a notice any more, done(true)
            // follows at once.
            confirm(parentGuard, *cryptGuard, again, contextGuard, done, purpose);
        });
}
