#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

namespace TestSupport {

// One text frame a client sent, as the server read it.
struct ReceivedFrame
{
    QString sessionId;
    int userId = 0; // the user signed in on that connection when it arrived
    QString command;
    QJsonObject json;
    QString text;
};

} // namespace TestSupport

Q_DECLARE_METATYPE(TestSupport::ReceivedFrame)
