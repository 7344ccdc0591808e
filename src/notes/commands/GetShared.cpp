/*
 * Sends an empty object and gives an empty node list for any reply.
 */
#include "GetShared.h"

#include <QJsonObject>

namespace command::note {

GetShared::GetShared(QObject *parent)
    : NoteCommand(QStringLiteral("get_shared"), nullptr)
    , m_parent(parent)
{
}

bool GetShared::isTheSame(const ICommandHandler *other) const
{
    // True for whatever is passed in, so the caller must compare by name first.
    Q_UNUSED(other)
    return true;
}

bool GetShared::buildPayload(QJsonValue &payload)
{
    payload = QJsonObject();
    return true;
}

GetShared::ParseResult GetShared::onDeserialize(const QJsonValue &value) const
{
    Q_UNUSED(value)
    return ParseResult::done({});
}

} // namespace command::note
