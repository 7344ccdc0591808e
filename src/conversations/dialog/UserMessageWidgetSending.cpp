// Sending: plain and self-destructing texts, and the copy into the user's own
// dialog ("Избранное").

#include "UserMessageWidget.h"

#include "ContactList.h"
#include "ForwardedText.h"
#include "OutgoingText.h"
#include "QZKLabel.h"
#include "UserPrompt.h"
#include "ZKTextEdit.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"
#include "dialog_logging.h"

#include <QFileInfo>
#include <QMenu>
#include <QStyle>
#include <QWidgetAction>

// Carries a text from the editor to the newMessage or sgNewSDMessage signal. A send first passes
// the checks for contact, link, key notice and write key; a check that fails leaves the text in
// the editor, and some of them call the same method again once the obstacle is gone. Sealing is
// asynchronous, so whatever a message needs later, such as its key version or its lifetime, is
// copied before the wait. Closures waiting for a new key share one queue, m_ownKeyWaiters.
// Forwarding repeats the checks but reports a reason, as its text is not in the editor.
void UserMessageWidget::sendMessageEnter()
{
    const QString text = m_editor->toPlainText().trimmed();
    // The trimmed text is written back because every early return below leaves the editor as it is
    // now; blanks alone become an empty editor.
    m_editor->setPlainText(text);
    if (text.isEmpty())
        return;
    // What cannot leave now stays in the editor: the link is not open, or
    // not yet signed in again after a loss.
    if (!m_user || !linkOpen() || !m_sync.linkUp()) {
        qCInfo(lcUserWidget)
            << "void UserMessageWidget::sendMessageEnter(): the link is down, the text stays";
        return;
    }
    // A change of the contact's key is seen before anything goes to the
    // contact, and a code the organisation wants compared is compared; the
    // text stays in the editor meanwhile (and after a cancel).
    if (!m_isFavorites
        && (m_crypt->contactKeys()->needsAttention(m_peerId)
            || m_crypt->contactKeys()->needsVerification(m_peerId))) {
        afterKeyNotice([this] { sendMessageEnter(); });
        return;
    }
    if (m_user->lastGroupKey().isEmpty()) {
        qCInfo(lcUserWidget) << "void UserMessageWidget::sendMessageEnter(): no key for dialog" << m_peerId
                             << "yet, the text stays";
        requestMissingKey();
        return;
    }
    // The server may know a key it handed out: the dialog gets one of the
    // client's own first, and the text stays until it is there.
    if (m_crypt->writeKeyState(m_user) != ZK_Crypt::WriteKeyState::Ready) {
        // The waiter reads the editor afresh, so changes made during the wait are sent. Pressing
        // Enter twice queues two waiters: the first sends and clears the editor, the second finds
        // it empty and returns.
        makeOwnKeyThen(m_user, [this] { sendMessageEnter(); });
        return;
    }

    m_editor->clear();
    switch (m_sdMode) {
    case Msg_SD_Widget::SD_ALWAYS:
        sendMessageEv(text);
        break;
    case Msg_SD_Widget::SD_ONCE:
        // The lifetime is copied inside this call, before the mode is reset below. With 30 seconds
        // chosen, the pieces still carry 30 although m_sdSeconds may be 0 by the time they are
        // sealed.
        sendMessageEv(text);
        if (m_sdChooser)
            m_sdChooser->setNoneTypeMsg();
        else
            setTypeMsgSD(Msg_SD_Widget::SD_NONE, 0);
        break;
    default:
        sendMessage(text);
        break;
    }
}

void UserMessageWidget::requestMissingKey()
{
    // Pressing Enter again while the keys are on their way starts no second request. The callback
    // only lowers the flag; the text is not sent by itself.
    if (m_keyRequestPending || !m_user)
        return;
    m_keyRequestPending = true;
    QPointer<UserMessageWidget> guard(this);
    m_crypt->getGroupKey(
        m_user,
        [guard] {
            if (guard)
                guard->m_keyRequestPending = false;
        },
        this);
}

void UserMessageWidget::sendMessage(QString text)
{
    // Runs once per piece, so a long text becomes several messages with a row each. The row is
    // registered under its sealed text, by which messageReceive() later recognises the server's
    // echo.
    sealThen(text, [this](const QString &sealed, const QString &piece, int version) {
        emit newMessage(m_peerId, sealed, version);
        addOwnRow(sealed, piece);
    });
}

void UserMessageWidget::sendMessageEv(QString msg)
{
    const int seconds = m_sdSeconds;
    sealThen(msg, [this, seconds](const QString &sealed, const QString &piece, int version) {
        emit sgNewSDMessage(m_peerId, sealed, seconds, version);
        addOwnRow(sealed, piece);
    });
}

void UserMessageWidget::sealThen(const QString &text,
                                 std::function<void(const QString &, const QString &, int)> send)
{
    if (!m_user)
        return;
    // The key is taken once for all pieces, and its version travels in the closure. A write key
    // that changes during sealing therefore cannot put a wrong version on a piece.
    const ZK_Crypt::WriteKey key = m_crypt->writeKey(m_user);
    if (!key.isValid()) {
        qCWarning(lcUserWidget) << "no key to write under in dialog" << m_peerId << ", nothing sent";
        return;
    }
    const QStringList pieces = OutgoingText::pieces(text, kMaxPieceLength);
    // Signed on the crypto worker; the pieces leave in order when they are sealed.
    m_crypt->sealTexts(m_user, false, pieces, key, this,
                       [pieces, version = key.version, send = std::move(send)](const QStringList &sealed) {
                           // The index pairs a seal with its plain text. If the second of three
                           // seals is empty, pieces 0 and 2 go, each still beside its own row
                           // text.
                           for (int i = 0; i < sealed.size() && i < pieces.size(); ++i) {
                               if (!sealed.at(i).isEmpty())
                                   send(sealed.at(i), pieces.at(i), version);
                           }
                       });
}

void UserMessageWidget::makeOwnKeyThen(ZKBaseChat *conversation, std::function<void()> go)
{
    if (!conversation)
        return;
    // One key for everything that waits for it (a text and a file at once).
    m_ownKeyWaiters.push_back(std::move(go));
    // The first waiter starts the request, later ones only join the queue: a text makes the size 1
    // and asks, a file right after makes it 2 and returns.
    if (m_ownKeyWaiters.size() > 1)
        return;
    QPointer<UserMessageWidget> guard(this);
    m_crypt->makeWriteKey(conversation, this, [guard](bool made) {
        if (!guard)
            return;
        // The queue is emptied before anything runs. A waiter that calls makeOwnKeyThen() again
        // then finds size 1 and starts a new request, and the loop does not walk a list that is
        // growing. After a failure the waiters are dropped unrun.
        const std::vector<std::function<void()>> waiters = std::exchange(guard->m_ownKeyWaiters, {});
        if (made) {
            for (const auto &go : waiters)
                go();
            return;
        }
        qCWarning(lcUserWidget) << "no key of the client's own for dialog" << guard->m_peerId
                                << ": nothing sent";
        UserPrompt::warning(guard, tr("Текст не отправлен"),
                            tr("Сервер не сохранил новый ключ переписки, а ключом, который он выдал сам, "
                               "мессенджер не шифрует. Текст остался в поле ввода: попробуйте ещё раз."));
    });
}

Msg_SD_Widget *UserMessageWidget::sdChooser()
{
    // In the user's own dialog none is created here, so callers must expect null.
    if (!m_sdChooser && !m_isFavorites)
        initWidgetMsgSD();
    return m_sdChooser;
}

void UserMessageWidget::initWidgetMsgSD()
{
    m_sdChooser = new Msg_SD_Widget();
    connect(m_sdChooser, &Msg_SD_Widget::sgGetTimeMsg, this, &UserMessageWidget::setTypeMsgSD);
    m_sdMenu = new QMenu(this);
    m_sdMenu->setObjectName(QStringLiteral("sd_menu"));
    auto *action = new QWidgetAction(m_sdMenu);
    // The action takes ownership of the chooser, the menu owns the action and this widget owns the
    // menu; m_sdChooser must not be deleted on its own.
    action->setDefaultWidget(m_sdChooser);
    m_sdMenu->addAction(action);
    // The chooser stays up while the user works in it.
    connect(m_sdMenu, &QMenu::triggered, this, [this] { m_sdMenu->popup(m_sdMenu->pos()); });
}

void UserMessageWidget::openMenuMsgTimeLive()
{
    if (m_sdButton && !m_sdMenu)
        initWidgetMsgSD();
    // The offset counts from the button's top left corner: a button at (500, 700) on the screen
    // opens the menu at (370, 510).
    if (m_sdMenu && m_sdButton)
        m_sdMenu->popup(m_sdButton->mapToGlobal(QPoint(-130, -190)));
}

void UserMessageWidget::setTypeMsgSD(Msg_SD_Widget::TYPE_SD_MSG typeMsg, int time)
{
    // Any other value leaves mode and seconds as they were.
    if (typeMsg == Msg_SD_Widget::SD_NONE || typeMsg == Msg_SD_Widget::SD_ONCE
        || typeMsg == Msg_SD_Widget::SD_ALWAYS) {
        m_sdMode = typeMsg;
        m_sdSeconds = time;
    }
    setStyleBtnSendByTimeLive();
}

void UserMessageWidget::setStyleBtnSendByTimeLive()
{
    if (!m_sdButton)
        return;
    m_sdButton->setProperty("active", m_sdMode != Msg_SD_Widget::SD_NONE);
    // Qt does not re-evaluate a style sheet's property selectors when a dynamic property changes;
    // without this pair the button would keep its old look.
    m_sdButton->style()->unpolish(m_sdButton);
    m_sdButton->style()->polish(m_sdButton);
}

void UserMessageWidget::saveToFavorites(QString msg)
{
    // The own record can vanish while the keys are fetched, hence the guarded pointer.
    QPointer<ZK_User> own = m_contacts->ownRecord();
    if (!own) {
        qCWarning(lcUserWidget) << "void UserMessageWidget::saveToFavorites(QString): no own record";
        return;
    }
    if (m_crypt->writeKeyState(own) == ZK_Crypt::WriteKeyState::Ready) {
        encryptForFavorites(msg);
        return;
    }
    QPointer<UserMessageWidget> guard(this);
    // A key exists but may not be written under, so one of the client's own is made. Only with no
    // key at all are the keys fetched.
    if (!own->lastGroupKey().isEmpty()) {
        makeOwnKeyThen(own, [guard, msg] {
            if (guard)
                guard->encryptForFavorites(msg);
        });
        return;
    }
    m_crypt->getGroupKey(
        own,
        [guard, own, msg] {
            if (guard && own)
                guard->encryptForFavorites(msg);
        },
        this);
}

void UserMessageWidget::encryptForFavorites(const QString &msg)
{
    // Looked up anew, since this may run long after saveToFavorites() was called.
    ZK_User *own = m_contacts->ownRecord();
    if (!own)
        return;
    const ZK_Crypt::WriteKey key = m_crypt->writeKey(own);
    if (!key.isValid()) {
        qCWarning(lcUserWidget) << "void UserMessageWidget::encryptForFavorites(const QString&): no own key";
        return;
    }
    // The copy goes whole, not in pieces.
    m_crypt->sealTexts(own, false, {msg}, key, this,
                       [this, version = key.version](const QStringList &sealed) {
                           if (!sealed.isEmpty() && !sealed.first().isEmpty())
                               emit newMessage(m_myId, sealed.first(), version);
                       });
}

// Returns why the text was refused, for the caller to show. An empty string means it was passed on
// or is waiting for a key, and *waiting tells the two apart.
QString UserMessageWidget::forwardText(const QString &text, bool *waiting)
{
    if (waiting)
        *waiting = false;
    if (!m_user)
        return tr("собеседника больше нет в контактах");
    if (!linkOpen() || !m_sync.linkUp())
        return tr("нет связи с сервером");
    // Nothing goes to a key the person has not seen changed or not compared where that is asked.
    if (!m_isFavorites
        && (m_crypt->contactKeys()->needsAttention(m_peerId)
            || m_crypt->contactKeys()->needsVerification(m_peerId)))
        return tr("ключ собеседника изменился или его код безопасности не сверен: сверьте код в беседе");
    if (m_user->lastGroupKey().isEmpty()) {
        // A dialog never written in: the text goes once its key is there,
        // through these checks again.
        QPointer<UserMessageWidget> guard(this);
        m_crypt->getGroupKey(
            m_user,
            [guard, text] {
                if (!guard)
                    return;
                // The caller has long returned, so a refusal is shown here instead. forwardText()
                // runs again only if a key has arrived, which keeps a fruitless fetch from
                // repeating itself.
                const QString reason = guard->m_user && !guard->m_user->lastGroupKey().isEmpty()
                    ? guard->forwardText(text)
                    : tr("ключа переписки нет");
                if (!reason.isEmpty())
                    UserPrompt::warning(guard, tr("Пересылка"),
                                        tr("Не переслано в беседу с %1: %2.")
                                            .arg(guard->m_user ? guard->m_user->name() : QString(), reason));
            },
            this);
        if (waiting)
            *waiting = true;
        return {};
    }
    if (m_crypt->writeKeyState(m_user) != ZK_Crypt::WriteKeyState::Ready) {
        // Unlike the editor's path, the text must travel in the closure. The plain "this" is
        // reached only after the guard in makeOwnKeyThen() has found the widget alive.
        makeOwnKeyThen(m_user, [this, text] { sendMessage(text); });
        if (waiting)
            *waiting = true;
        return {};
    }
    sendMessage(text);
    return {};
}

QString UserMessageWidget::forwardFile(const QString &author, const QString &path, bool *waiting)
{
    // The note names the file without its folders: /tmp/a/report.pdf gives report.pdf. A refusal
    // of the note holds the file back too.
    const QString reason = forwardText(ForwardedText::make(author, QFileInfo(path).fileName()), waiting);
    if (reason.isEmpty())
        m_transfer->send(path);
    return reason;
}
