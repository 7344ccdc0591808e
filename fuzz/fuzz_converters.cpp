// Feeds one input to the message converters: the first byte picks the
// conversation (dialog or group chat) and the road (a history page or live
// events), the rest is JSON as a peer could send it. Every record made gets
// its row built offscreen, as the history view would.

#include "BaseMessage.h"
#include "ContactList.h"
#include "JsonAdapter.h"
#include "JsonChatAdapter.h"
#include "Parameters.h"
#include "ZK_Chat.h"
#include "ZK_User.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace {

// Built once, on the first input, and shared by all later ones, so the store and both adapters
// keep their state from one input to the next.
struct Harness
{
    // QApplication keeps references to argc and argv, so they are members that live as long as it
    // does, not constructor locals.
    int argc = 1;
    char name[32] = "fuzz_converters";
    char *argv[2] = {name, nullptr};
    QApplication *app = nullptr;
    ContactList store;
    JsonAdapter *dialog = nullptr;
    JsonChatAdapter *chat = nullptr;

    Harness()
    {
        // Must be set before the QApplication is constructed, which is when the platform plugin is
        // chosen.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = new QApplication(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("QuorvelFuzz"));
        QCoreApplication::setApplicationName(QStringLiteral("converters"));
        QLoggingCategory::setFilterRules(QStringLiteral("quorvel.*=false"));
        QuorvelSettings::Parameters::getInstance()->setId(1);
        store.loadContactList(QJsonDocument::fromJson(R"({
            "users": [{"id": 1, "name": "Me"}, {"id": 2, "name": "Anna"}, {"id": 3, "name": "Boris"}],
            "chats": [{"id": 100, "name": "Team", "owner": 1, "users": [1, 2, 3]}]})")
                                  .object(),
                              1);
        // One 32-byte key under versions 0 to 3, for the user and the chat alike.
        const CLDeclarations::GKData key {QDateTime::currentDateTime(), true, QByteArray(32, 'k')};
        for (int version : {0, 1, 2, 3}) {
            store.findUserById(2)->setGroupKey(version, key);
            store.findChatById(100)->setGroupKey(version, key);
        }
        // The adapters take pointers looked up in the store, so the contacts have to be loaded
        // first.
        dialog = new JsonAdapter(store.findUserById(2), false, &store);
        chat = new JsonChatAdapter(store.findChatById(100), false, &store);
    }
};

// Takes ownership of the records; each widget goes before the record it was made from.
void show(const QVector<BaseMessage *> &records)
{
    for (BaseMessage *record : records) {
        delete record->createWidget();
        delete record;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Harness harness;
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(reinterpret_cast<const char *>(data + 1), static_cast<int>(size - 1)));
    MessageConverter *converter = (mode & 1) ? static_cast<MessageConverter *>(harness.chat) : harness.dialog;
    // Anything but an array becomes one item; malformed JSON gives a single empty object.
    QJsonArray items = document.isArray() ? document.array() : QJsonArray {document.object()};
    if (mode & 2) {
        show(converter->getMessages(items, false));
    } else {
        for (const QJsonValue &value : items) {
            QJsonObject item = value.toObject();
            try {
                // A null record is skipped, and a runtime_error drops only this item.
                if (BaseMessage *record = converter->getMessage(&item))
                    show({record});
            } catch (const std::runtime_error &) {
            }
        }
    }
    // Mode 5, for example, is the group chat, live events, then a clear.
    if (mode & 4)
        converter->clear();
    // No event loop runs between inputs, so objects released with deleteLater would otherwise pile
    // up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
