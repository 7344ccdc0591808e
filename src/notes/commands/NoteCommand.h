#pragma once

#include "CommandHandler.h"
#include "ZKBaseChat.h"

#include <QJsonValue>
#include <QPointer>

namespace command::note {

// Base of the vault's requests. The payload is built once, by prepare(),
// before the request is handed to the request layer; a request whose payload
// cannot be built (a target gone, no usable key) is refused there and never
// sent, so no half-made record reaches the server.
//
// Targets are held by QPointer: a reply for a target that is gone touches nothing.
template<class T> class NoteCommand : public CommandHandler<T>
{
public:
    NoteCommand(const QString &name, const ZKBaseChat *owner)
        : CommandHandler<T>(name)
        , m_owner(owner)
    {
    }

    // Builds the payload; false when the request must not be sent.
    [[nodiscard]] bool prepare()
    {
        m_prepared = buildPayload(m_payload);
        return m_prepared;
    }
    bool isPrepared() const { return m_prepared; }

protected:
    virtual bool buildPayload(QJsonValue &payload) = 0;
    QJsonValue onSerialize() const override { return m_payload; }
    const ZKBaseChat *owner() const { return m_owner.data(); }

private:
    QPointer<const ZKBaseChat> m_owner;
    QJsonValue m_payload;
    bool m_prepared = false;
};

} // namespace command::note
