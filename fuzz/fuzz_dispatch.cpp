// Feeds one input to the server link's message dispatch. Lines of the input
// are separate messages, so sequences (sign-in, contact list, unread counts)
// are explored too. Frames the link writes go to a sink.

#include "ContactList.h"
#include "Parameters.h"
#include "WSClient.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

namespace {

struct Harness
{
    int argc = 1;
    char name[16] = "fuzz_dispatch";
    char *argv[2] = {name, nullptr};
    QCoreApplication app {argc, argv};
    ContactList store;
    WSClient *client = nullptr;

    Harness()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("QuorvelFuzz"));
        QCoreApplication::setApplicationName(QStringLiteral("dispatch"));
        QLoggingCategory::setFilterRules(QStringLiteral("quorvel.*=false"));
        client = new WSClient(nullptr, nullptr, nullptr, &store);
        client->setFrameSink([](const QString &) {});
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Harness harness;
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<int>(size));
    int messages = 0;
    for (const QByteArray &line : input.split('\n')) {
        if (++messages > 16)
            break;
        harness.client->onTextMessageReceived(QString::fromUtf8(line));
    }
    // Records the store replaced and single-shot reports run here, as in the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return 0;
}
