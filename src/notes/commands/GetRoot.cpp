/*
 * Sends an empty object and answers any reply with an empty result.
 */
#include "GetRoot.h"

#include <QJsonObject>

namespace command::note {

GetRoot::GetRoot(QObject *parent)
    : NoteCommand(QStringLiteral("get_root"), nullptr)
    , m_parent(parent)
{
}

bool GetRoot::isTheSame(const ICommandHandler *other) const
{
    // No type test here: Director::send() has already picked the pending request by name.
    Q_UNUSED(other)
    return true;
}

bool GetRoot::buildPayload(QJsonValue &payload)
{
    payload = QJsonObject();
    return true;
}

GetRoot::ParseResult GetRoot::onDeserialize(const QJsonValue &value) const
{
    Q_UNUSED(value)
    return ParseResult::done({});
}

} // namespace command::note
