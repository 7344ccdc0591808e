/*
 * Holds the out-of-line parts of the common message record and registers the types that messages
 * pass around as QVariant payloads or signal arguments. Registration must come before the first
 * queued delivery of such a type, which Qt otherwise cannot copy.
 */
#include "BaseMessage.h"

#include "SystemGkRequestMessage.h"
#include "SystemGkSentMessage.h"
#include "SystemSubscribeRequestMessage.h"
#include "SystemUserNameMessage.h"
#include "UserFileMessage.h"
#include "UserSdMessage.h"

#include <QMetaType>
#include <QTemporaryFile>

BaseMessage::BaseMessage(Kind kind, int id, const QDateTime &time, const QVariant &info)
    : m_kind(kind)
    , m_id(id)
    , m_time(time)
    , m_info(info)
{
}

BaseMessage::~BaseMessage() = default;

namespace Messages {

void registerMetaTypes()
{
    // The static initialiser runs the lambda on the first call only. Queued connections look types
    // up by name, so each string must match the spelling used in the signal signatures.
    static const bool done = [] {
        qRegisterMetaType<BaseMessage *>("BaseMessage*");
        qRegisterMetaType<QVector<BaseMessage *>>("QVector<BaseMessage*>");
        qRegisterMetaType<SystemUserNameMessage::UserInfo>("SystemUserNameMessage::UserInfo");
        qRegisterMetaType<SystemGkRequestMessage::GkRequestInfo>("SystemGkRequestMessage::GkRequestInfo");
        qRegisterMetaType<SystemSubscribeRequestMessage::SubscribeRequestInfo>(
            "SystemSubscribeRequestMessage::SubscribeRequestInfo");
        qRegisterMetaType<SystemGkSentMessage::GkSentInfo>("SystemGkSentMessage::GkSentInfo");
        qRegisterMetaType<UserFileMessage::FileInfo>("UserFileMessage::FileInfo");
        qRegisterMetaType<UserSdMessage::SdInfo>("UserSdMessage::SdInfo");
        qRegisterMetaType<QSharedPointer<QTemporaryFile>>("QSharedPointer<QTemporaryFile>");
        return true;
    }();
    Q_UNUSED(done)
}

} // namespace Messages
