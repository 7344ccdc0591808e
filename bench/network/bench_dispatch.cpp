// Parses and dispatches 100,000 small mixed server messages with no widgets
// attached and prints the rate. Run it from a Release build.

#include "ContactList.h"
#include "WSClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTextStream>

// Builds every message text before the clock starts, then calls the client's receive slot directly
// in a loop, so the measured time holds no string building. The exit code tells a script whether
// the target rate was met.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("QuorvelBench"));
    QCoreApplication::setApplicationName(QStringLiteral("dispatch"));
    // Per-message info lines would measure the terminal, not the dispatch.
    QLoggingCategory::setFilterRules(QStringLiteral("quorvel.*.info=false"));

    // Each template has one %1, filled with the message's index, so ids differ between messages:
    // index 9 takes template 9 % 8 = 1, a chat_msg with msg_id 9.
    const QStringList kinds {
        QStringLiteral(
            R"({"command":"newmsg","from":5,"to":7,"msg_id":%1,"msg":"QUJDREVGR0g=","key_version":1})"),
        QStringLiteral(
            R"({"command":"chat_msg","chat_id":12,"from":5,"msg_id":%1,"msg":"QUJD","key_version":2})"),
        QStringLiteral(R"({"command":"status","user_id":%1,"status":"online"})"),
        QStringLiteral(R"({"command":"readed_msg","user_id":5,"msg_ids":[%1]})"),
        QStringLiteral(R"({"command":"unread_updated","type":"user","id":%1,"count":2})"),
        QStringLiteral(R"({"command":"getNode","actionId":%1,"status":"ok","payload":{}})"),
        QStringLiteral(R"({"command":"call_sdp","invite_id":"i%1","data":"v=0","type":"offer"})"),
        QStringLiteral(R"({"command":"chatCall.Notification.Ringing","chat_id":3,"user_id":%1})"),
    };
    constexpr int kMessages = 100000;
    QStringList messages;
    messages.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i)
        messages.append(kinds.at(i % kinds.size()).arg(i));

    // Declared before the client, which is given its address, so it is destroyed after it.
    ContactList store;
    WSClient client(nullptr, nullptr, nullptr, &store);
    client.setFrameSink([](const QString &) {});
    qint64 dispatched = 0;
    QObject counter;
    // A message that raises neither signal is not counted, so the printed total may differ from
    // kMessages.
    QObject::connect(&client, &WSClient::messageReceived, &counter,
                     [&dispatched](QJsonObject *) { ++dispatched; });
    QObject::connect(&client, &WSClient::response, &counter,
                     [&dispatched](const QJsonObject &) { ++dispatched; });

    QElapsedTimer timer;
    timer.start();
    // No event loop runs here, so work posted for later falls outside the measured time.
    for (const QString &message : qAsConst(messages))
        client.onTextMessageReceived(message);
    const qint64 nanoseconds = timer.nsecsElapsed();

    // For example, 500,000,000 ns gives 200,000 messages/s.
    const double perSecond = double(kMessages) * 1e9 / double(nanoseconds);
    QTextStream(stdout) << "dispatch: " << kMessages << " messages in " << nanoseconds / 1000000 << " ms, "
                        << qRound64(perSecond) << " messages/s (target >= 100000/s); " << dispatched
                        << " reached a counted receiver\n";
    // Compares the unrounded rate: 99,999.6 prints as 100000 yet returns 1.
    return perSecond >= 100000 ? 0 : 1;
}
