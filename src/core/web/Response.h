#pragma once

#include "ResponseError.h"

#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>

// The reply side shared by commands and notifications: a fixed command name,
// a parser entry point and a failure entry point.
//
// A response may be tied to a context object: once that object is destroyed the
// response runs none of its callbacks any more, so a reply that arrives after
// its owner is gone calls nothing.
class Response
{
public:
    explicit Response(const QString &name)
        : m_name(name)
    {
    }
    virtual ~Response() = default;

    Response(const Response &) = delete;
    Response &operator=(const Response &) = delete;

    virtual QString name() const { return m_name; }
    virtual bool deserialize(const QJsonValue &value) = 0;
    virtual void fail(ResponseError error, const QString &text) = 0;

    void setContext(const QObject *context)
    {
        m_context = context;
        m_hasContext = context != nullptr;
    }
    // True once the context given to setContext() has been destroyed.
    bool contextLost() const { return m_hasContext && m_context.isNull(); }

protected:
    const QString m_name;

private:
    QPointer<const QObject> m_context;
    bool m_hasContext = false;
};
