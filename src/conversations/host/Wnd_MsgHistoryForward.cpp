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
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// Counted in QChar units and including the ellipsis: a 250-unit line is cut to 199 units plus the
// ellipsis, while one of exactly 200 stays whole.
constexpr int kPreviewLength = 200;

} // namespace

void Wnd_MsgHistory::openForward(const QString &author, const QString &text)
{
    // The empty path is what marks this as a text forward, both in openForwardOf and later in
    // forwardTo.
    openForwardOf(author, text, QString());
}

void Wnd_MsgHistory::openForwardFile(const QString &author, const QString &name,
                                     QSharedPointer<QTemporaryFile> copy)
{
    // The copy stays while this host lives (an upload tried again reads it
    // again), in a folder only this user reads, one folder per forward.
    if (!m_forwardFiles)
        m_forwardFiles = std::make_unique<QTemporaryDir>();
    // Only the last component is kept, so "docs/report.pdf" becomes "report.pdf" and the copy
    // lands directly in its own folder.
    QString fileName = QFileInfo(name).fileName();
    // A name ending in a slash leaves nothing, and the dot names mean directories, so none of them
    // could name the copy.
    if (fileName.isEmpty() || fileName == QStringLiteral(".") || fileName == QStringLiteral(".."))
        fileName = QStringLiteral("file");
    // The counter rises before use and also when the copy then fails, so a number is not reused.
    // Two forwards of "a.txt" go to "1/a.txt" and "2/a.txt"; in one folder the second would fail,
    // as QFile::copy does not overwrite.
    const QString folder = m_forwardFiles->filePath(QString::number(++m_forwardCount));
    const QString path = QDir(folder).filePath(fileName);
    // The order matters: copy is tested for null before its fileName() is read, and the folder has
    // to exist before the file is copied into it.
    if (!m_forwardFiles->isValid() || !copy || !QDir().mkpath(folder)
        || !QFile::copy(copy->fileName(), path)) {
        qCWarning(lcConversationHost) << "no copy of a file to forward";
        UserPrompt::warning(this, tr("Пересылка"),
                            tr("Файл «%1» не переслан: его копию не удалось сохранить.").arg(name));
        return;
    }
    openForwardOf(author, QString(), path);
}

void Wnd_MsgHistory::openForwardOf(const QString &author, const QString &text, const QString &path)
{
    // People and chats are gathered apart so that each group is sorted by itself; the user's own
    // record is left out.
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

    // For a file the marked line carries its name. The preview shows this line, and forwardTo gets
    // it as text but sends it only when path is empty.
    const QString marked = ForwardedText::make(author, path.isEmpty() ? text : QFileInfo(path).fileName());
    QString preview = marked.simplified();
    if (preview.size() > kPreviewLength)
        preview = preview.left(kPreviewLength - 1) + QChar(0x2026);
    auto *dialog = new ForwardDialog(people + chats, preview, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The lambda holds its strings by value, because open() returns at once and the choice comes
    // after this method has ended.
    connect(dialog, &QDialog::accepted, this,
            [this, dialog, author, marked, path] { forwardTo(dialog->chosen(), author, marked, path); });
    dialog->open();
}

void Wnd_MsgHistory::forwardTo(const QList<ForwardDialog::Target> &targets, const QString &author,
                               const QString &text, const QString &path)
{
    QStringList sent;
    QStringList waiting;
    QStringList refused;
    for (const ForwardDialog::Target &target : targets) {
        QString reason;
        bool later = false;
        if (target.type == ContactList::Dialog) {
            // Targets carry ids, so the record is looked up again here: the contact may have gone
            // while the dialog was open. Without a record the index stays -1 and the target is
            // refused with a reason.
            ZK_User *user = store()->findUserById(target.id);
            int index = user ? findUserIndex(user) : -1;
            if (user && index < 0)
                index = addUser(user);
            UserMessageWidget *pane = dialogPane(index);
            if (!pane)
                reason = tr("собеседника больше нет в контактах");
            else
                reason = path.isEmpty() ? pane->forwardText(text, &later)
                                        : pane->forwardFile(author, path, &later);
        } else {
            ZK_Chat *chat = store()->findChatById(target.id);
            int index = chat ? findChatIndex(chat) : -1;
            if (chat && index < 0)
                index = addChat(chat);
            ChatWidget *pane = chatPane(index);
            if (!pane)
                reason = tr("чата больше нет");
            else
                reason = path.isEmpty() ? pane->forwardText(text, &later)
                                        : pane->forwardFile(author, path, &later);
        }
        // An empty reason means the pane took the message; later then tells whether it went now or
        // waits for a key.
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
    // With nothing refused the result is only announced; a single refusal brings up a warning that
    // also lists what was sent or is waiting.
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
