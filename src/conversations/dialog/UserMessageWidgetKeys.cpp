// The dialog's keys handed to the contact on request, and the conference room
// of the two users, whose link goes into the dialog as a message.

#include "UserMessageWidget.h"

#include "ConferenceRoomRequest.h"
#include "KeyHandOver.h"
#include "Parameters.h"
#include "UserPrompt.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"
#include "dialog_logging.h"

#include <QNetworkAccessManager>

void UserMessageWidget::sendDialogKeysToPeer()
{
    if (!m_user)
        return;
    qCInfo(lcUserWidget) << "void UserMessageWidget::sendDialogKeysToPeer()";
    if (m_crypt->contactKeys()->needsAttention(m_peerId)
        || m_crypt->contactKeys()->needsVerification(m_peerId)) {
        afterKeyNotice([this] { sendDialogKeysToPeer(); });
        return;
    }
    QPointer<UserMessageWidget> guard(this);
    // The contact's current public key first: a stale one would hand over
    // keys the contact cannot open.
    m_crypt->getPublicKey(
        m_user,
        [guard] {
            if (!guard || !guard->m_user)
                return;
            // The key just fetched may be one the user has not seen: asked
            // about first, and handed over once accepted.
            if (guard->m_crypt->contactKeys()->needsAttention(guard->m_peerId)
                || guard->m_crypt->contactKeys()->needsVerification(guard->m_peerId)) {
                guard->afterKeyNotice([guard] {
                    if (guard)
                        guard->sendDialogKeysToPeer();
                });
                return;
            }
            ZK_User *peer = guard->m_user;
            const auto table
                = KeyHandOver::wrapFor(*guard->m_crypt, peer, guard->m_crypt->writableVersions(peer));
            if (!table) {
                qCWarning(lcUserWidget)
                    << "no usable public key of" << guard->m_peerId << "- the keys are not handed over";
                UserPrompt::warning(guard, tr("Ключи не переданы"),
                                    tr("Для ключа собеседника сейчас ничего нельзя зашифровать. "
                                       "Попросите его запросить ключи ещё раз."));
                return;
            }
            if (table->isEmpty()) {
                // Only versions the server set up: an empty hand-over would
                // read as access restored.
                qCWarning(lcUserWidget)
                    << "no key version of dialog" << guard->m_peerId << "may be handed over";
                UserPrompt::warning(
                    guard, tr("Ключи не переданы"),
                    tr("Передать нечего: мессенджер передаёт только ключи, которые создал сам или которые "
                       "собеседник подтвердил подписью. Написанное дальше собеседник прочтёт."));
                return;
            }
            emit guard->sgSendGKToUser(guard->m_peerId, *table);
        },
        this);
}

void UserMessageWidget::createConferenceRoom()
{
    if (m_isFavorites)
        return;
    const QString roomId = ConferenceRoomRequest::dialogRoomId(m_myId, m_peerId);
    if (!m_conferenceNetwork)
        m_conferenceNetwork = std::make_unique<QNetworkAccessManager>();
    auto *request = new ConferenceRoomRequest(m_conferenceNetwork.get(), m_parameters->getBbbServer(), roomId,
                                              tr("Quorvel Private Room"), {200}, this);
    connect(request, &ConferenceRoomRequest::linkReady, this, &UserMessageWidget::onConferenceLink);
}

void UserMessageWidget::onConferenceLink(const QString &link)
{
    if (!m_user)
        return;
    sendMessage(ConferenceRoomRequest::invitationText() + link);
}
