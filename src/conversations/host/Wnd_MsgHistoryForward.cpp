// Forwarding: the conversations a message goes to are chosen in a dialog, and
// the text goes to each through its pane, as a typed text goes.

#include "Wnd_MsgHistory.h"

#include "Announcer.h"
#include "ChatWidget.h"
#include "ForwardDialog.h"
#include "ForwardedText.h"
#include "UserMessageWidget.h"
#include "UserPrompt.h"
#include "ZK_Chat.h"
#include "ZK_User.h"
#include "conversations_host_logging.h"

#include <QCollator>

#include <algorithm>

namespace {

constexpr int kPreviewLength = 200;

} // namespace

void Wnd_MsgHistory::openForward(const QString &author, const QString &text)
{
    QList<ForwardDialog::Target> people;
    QList<ForwardDialog::Target> chats;
    for (ZK_User *user : store()->contacts())
        if (user && !store()->isMyId(user->id()))
            people << ForwardDialog::Target {ContactList::Dialog, user->id(), user->name()};
    for (ZK_Chat *chat : store()->chats())
        if (chat)
            chats << ForwardDialog::Target {ContactList::GroupChat, chat->id(), chat->name()};
    QCollator collator;
    const auto byName = [&collator](const ForwardDialog::Target &a, const ForwardDialog::Target &b) {
        return collator.compare(a.name, b.name) < 0;
    };
    std::sort(people.begin(), people.end(), byName);
    std::sort(chats.begin(), chats.end(), byName);

    const QString marked = ForwardedText::make(author, text);
    QString preview = marked.simplified();
    if (preview.size() > kPreviewLength)
        preview = preview.left(kPreviewLength - 1) + QChar(0x2026);
    auto *dialog = new ForwardDialog(people + chats, preview, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this,
            [this, dialog, marked] { forwardTo(dialog->chosen(), marked); });
    dialog->open();
}

void Wnd_MsgHistory::forwardTo(const QList<ForwardDialog::Target> &targets, const QString &text)
{
    QStringList sent;
    QStringList waiting;
    QStringList refused;
    for (const ForwardDialog::Target &target : targets) {
        QString reason;
        bool later = false;
        if (target.type == ContactList::Dialog) {
            ZK_User *user = store()->findUserById(target.id);
            int index = user ? findUserIndex(user) : -1;
            if (user && index < 0)
                index = addUser(user);
            UserMessageWidget *pane = dialogPane(index);
            reason = pane ? pane->forwardText(text, &later) : tr("собеседника больше нет в контактах");
        } else {
            ZK_Chat *chat = store()->findChatById(target.id);
            int index = chat ? findChatIndex(chat) : -1;
            if (chat && index < 0)
                index = addChat(chat);
            ChatWidget *pane = chatPane(index);
            reason = pane ? pane->forwardText(text, &later) : tr("чата больше нет");
        }
        if (reason.isEmpty()) {
            (later ? waiting : sent) << target.name;
        } else {
            qCInfo(lcConversationHost) << "not forwarded to" << target.type << target.id << ":" << reason;
            refused << tr("«%1»: %2.").arg(target.name, reason);
        }
    }
    QStringList told;
    if (!sent.isEmpty())
        told << tr("Переслано: %1.").arg(sent.join(QStringLiteral(", ")));
    if (!waiting.isEmpty())
        told << tr("Уйдёт, когда будет ключ: %1.").arg(waiting.join(QStringLiteral(", ")));
    if (refused.isEmpty()) {
        Announcer::announce(this, told.join(QLatin1Char(' ')));
        return;
    }
    QString said;
    if (!told.isEmpty())
        said = told.join(QLatin1Char('\n')) + QStringLiteral("\n\n");
    said += tr("Не переслано:") + QLatin1Char('\n') + refused.join(QLatin1Char('\n'));
    UserPrompt::warning(this, tr("Пересылка"), said);
}
