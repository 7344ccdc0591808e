#pragma once

#include "Request.h"
#include "Response.h"

#include <QJsonValue>

// One server request as the request layer sees it.
class ICommandHandler : public Request, public Response
{
public:
    explicit ICommandHandler(const QString &name)
        : Response(name)
    {
    }

    QString name() const override { return Response::name(); }
    // Seconds to wait for the reply; values below 1 mean the layer's default.
    virtual int timeoutSeconds() const = 0;
    virtual QJsonValue serialize() const = 0;
    // The reply did not come in time.
    virtual void expire() = 0;
    // True when `other` duplicates this request, so it need not be sent.
    virtual bool isSame(const ICommandHandler *other) const = 0;
    // An equal request is already pending; this one is dropped unsent.
    virtual void alreadyRunning() = 0;
};
