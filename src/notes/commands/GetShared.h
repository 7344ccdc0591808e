/*
 * Declares a request whose result is a node list that stays empty.
 */
#pragma once

#include "NodeList.h"
#include "NoteCommand.h"

#include <QPointer>

namespace command::note {

using logic::note::Node;

// "get_shared"; the reply is not read.
class GetShared : public NoteCommand<logic::note::NodeList>
{
public:
    explicit GetShared(QObject *parent);

    bool isTheSame(const ICommandHandler *other) const override;

protected:
    bool buildPayload(QJsonValue &payload) override;
    ParseResult onDeserialize(const QJsonValue &value) const override;

private:
    // Kept from the constructor; neither the payload nor the result depends on it.
    QPointer<QObject> m_parent;
};

} // namespace command::note
