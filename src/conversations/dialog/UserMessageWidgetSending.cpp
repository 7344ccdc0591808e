// Sending: plain and self-destructing texts, and the copy into the user's own
// dialog ("Избранное").

#include "UserMessageWidget.h"

#include "ContactList.h"
#include "OutgoingText.h"
#include "QZKLabel.h"
#include "ZKTextEdit.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"
#include "dialog_logging.h"

#include <QMenu>
#include <QStyle>
#include <QWidgetAction>

void UserMessageWidget::sendMessageEnter()
{
    const QString text = m_editor->toPlainText().trimmed();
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

    m_editor->clear();
    switch (m_sdMode) {
    case Msg_SD_Widget::SD_ALWAYS:
        sendMessageEv(text);
        break;
    case Msg_SD_Widget::SD_ONCE:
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
    for (const QString &piece : OutgoingText::pieces(text, kMaxPieceLength)) {
        const QPair<QString, int> sealed = encryptV2(piece);
        if (sealed.first.isEmpty()) {
            qCWarning(lcUserWidget) << "void UserMessageWidget::sendMessage(QString): no key for dialog"
                                    << m_peerId << ", nothing sent";
            return;
        }
        emit newMessage(m_peerId, sealed.first, sealed.second);
        addOwnRow(sealed.first, piece);
    }
}

void UserMessageWidget::sendMessageEv(QString msg)
{
    for (const QString &piece : OutgoingText::pieces(msg, kMaxPieceLength)) {
        const QPair<QString, int> sealed = encryptV2(piece);
        if (sealed.first.isEmpty()) {
            qCWarning(lcUserWidget) << "void UserMessageWidget::sendMessageEv(QString): no key for dialog"
                                    << m_peerId << ", nothing sent";
            return;
        }
        emit sgNewSDMessage(m_peerId, sealed.first, m_sdSeconds, sealed.second);
        addOwnRow(sealed.first, piece);
    }
}

QPair<QString, int> UserMessageWidget::encryptV2(const QString &text) const
{
    if (text.isEmpty() || !m_user)
        return {QString(), -1};
    const QString sealed = OutgoingText::encrypt(text, m_user->lastGroupKey());
    if (sealed.isEmpty())
        return {QString(), -1};
    return {sealed, m_user->maxKeyVersion()};
}

Msg_SD_Widget *UserMessageWidget::sdChooser()
{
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
    action->setDefaultWidget(m_sdChooser);
    m_sdMenu->addAction(action);
    // The chooser stays up while the user works in it.
    connect(m_sdMenu, &QMenu::triggered, this, [this] { m_sdMenu->popup(m_sdMenu->pos()); });
}

void UserMessageWidget::openMenuMsgTimeLive()
{
    if (m_sdButton && !m_sdMenu)
        initWidgetMsgSD();
    if (m_sdMenu && m_sdButton)
        m_sdMenu->popup(m_sdButton->mapToGlobal(QPoint(-130, -190)));
}

void UserMessageWidget::setTypeMsgSD(Msg_SD_Widget::TYPE_SD_MSG typeMsg, int time)
{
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
    m_sdButton->style()->unpolish(m_sdButton);
    m_sdButton->style()->polish(m_sdButton);
}

void UserMessageWidget::saveToFavorites(QString msg)
{
    QPointer<ZK_User> own = m_contacts->ownRecord();
    if (!own) {
        qCWarning(lcUserWidget) << "void UserMessageWidget::saveToFavorites(QString): no own record";
        return;
    }
    if (!own->lastGroupKey().isEmpty()) {
        encryptForFavorites(msg);
        return;
    }
    QPointer<UserMessageWidget> guard(this);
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
    ZK_User *own = m_contacts->ownRecord();
    if (!own)
        return;
    // The copy goes whole, not in pieces.
    const QString sealed = OutgoingText::encrypt(msg, own->lastGroupKey());
    if (sealed.isEmpty()) {
        qCWarning(lcUserWidget) << "void UserMessageWidget::encryptForFavorites(const QString&): no own key";
        return;
    }
    emit newMessage(m_myId, sealed, own->maxKeyVersion());
}
