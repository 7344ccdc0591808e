#include "DemoHistory.h"

#include "MessageStore.h"
#include "PeerCrypto.h"
#include "TestServer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <functional>

namespace TestSupport {

namespace {

constexpr int kMessages = 3000;
constexpr int kDays = 5;
constexpr int kRunStart = 1200; // a long run of one sender from here
constexpr int kRunLength = 400;
constexpr int kMonthDays = 30;

// A month before the rest of the chat's history: a decision and its answer.
const char *const kDecision[] = {
    "Решили на встрече: бюджет пилотного проекта утверждён, запуск первого числа. Протокол — в файлах чата.",
    "Принято, начинаю подготовку пилота.",
};
constexpr int kDecisionCount = int(sizeof kDecision / sizeof kDecision[0]);

const char *const kTexts[] = {
    "Доброе утро!",
    "Собрание переносится на 15:00.",
    "Посмотрите, пожалуйста, черновик отчёта: https://docs.demo.invalid/report",
    "Готово, выложил новую сборку.",
    "Кто сегодня дежурит?",
    "Спасибо!",
    "Напоминаю: до пятницы нужно сдать квартальный план. Если кто-то не успевает, "
    "напишите заранее, чтобы мы могли перераспределить задачи.",
    "Ок",
    "Проверил на тестовом стенде — ошибка больше не воспроизводится.",
    "Теги вроде <b>этого</b> показываются как текст.",
    "Первая строка\nвторая строка\nтретья строка",
    "Обед в 13:00 в переговорной «Север».",
    "Клиент подтвердил встречу на вторник.",
    "Можно подробнее?",
    "Сейчас посмотрю.",
    "Ссылка на задачу: https://tracker.demo.invalid/QV-1024",
};

QString sealText(const QString &text, const QByteArray &key)
{
    return QString::fromLatin1(PeerCrypto::encryptBlob(text.toUtf8(), key).toBase64());
}

QString jsonText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Adds one raw item from a sender; returns its id.
using AddItem = std::function<int(int from, const QJsonObject &item)>;

// The system and file items that appear once each, placed over the history:
// each group at one place, its items "after" seconds apart (a call's steps).
QList<QList<QJsonObject>> everyKind(bool dialog, const QList<int> &senders, int keyVersion)
{
    const int owner = senders.at(0);
    const int other = senders.at(1);
    QList<QList<QJsonObject>> items {
        {{{"type", dialog ? "gk_request" : "chat_gk_request"}, {"from", other}}},
        {{{"type", dialog ? "gk_sent" : "chat_gk_sent"}, {"from", owner}, {"to", other}}},
        // A call talked for a minute and 47 seconds.
        {{{"type", "call_invite"}, {"from", owner}},
         {{"type", "call_accept"}, {"from", other}, {"after", 5}},
         {{"type", "call_reject"}, {"from", other}, {"after", 107}}},
        {{{"type", "chat_update"}}},
        {{{"type", "file_sent"},
          {"from", other},
          {"key_version", keyVersion},
          {"msg", jsonText({{"name", "Презентация.pdf"}, {"size", 2483017}, {"key", "demo-file"}})}}},
        {{{"type", "something_new"}, {"from", other}}},
    };
    if (dialog) {
        items.append(QList<QJsonObject> {{{"type", "subscribe_request"}, {"from", other}}});
        items.append(QList<QJsonObject> {{{"type", "subscribe_accepted"}, {"from", owner}}});
        items.append(QList<QJsonObject> {{{"type", "subscribe_canceled"}, {"from", other}}});
        items.append(QList<QJsonObject> {{{"type", "contact_update"}}});
        items.append(QList<QJsonObject> {{{"type", "contact_delete"}, {"from", other}}});
        // A call the other one declined, and one nobody answered.
        items.append(QList<QJsonObject> {{{"type", "call_invite"}, {"from", owner}},
                                         {{"type", "call_reject"}, {"from", other}, {"after", 8}}});
        items.append(QList<QJsonObject> {{{"type", "call_invite"}, {"from", other}},
                                         {{"type", "missing_call"}, {"from", other}, {"after", 45}}});
    }
    return items;
}

// When the seeded history ends: an hour ago.
qint64 historyEnd()
{
    return QDateTime::currentSecsSinceEpoch() - 3600;
}

qint64 historyStart(qint64 end)
{
    return end - qint64(kDays) * 24 * 3600;
}

// Texts over kDays days ending at end: senders take turns in blocks of
// one to four, except for a long run of the second sender; the items of
// every kind are spread over the history. Returns the ids of the items.
QList<int> fillHistory(const AddItem &add, const QList<int> &senders, const QByteArray &key, int keyVersion,
                       bool dialog, quint32 seed, qint64 end)
{
    QRandomGenerator random(seed);
    const qint64 start = historyStart(end);
    const QList<QList<QJsonObject>> kinds = everyKind(dialog, senders, keyVersion);
    const int kindEvery = kMessages / (kinds.size() + 1);
    const int textCount = int(sizeof kTexts / sizeof kTexts[0]);
    QList<int> ids;
    int sender = senders.first();
    int blockLeft = 0;
    for (int i = 0; i < kMessages; ++i) {
        const qint64 time = start + (end - start) * i / kMessages;
        if (i >= kRunStart && i < kRunStart + kRunLength) {
            sender = senders.at(1);
        } else if (blockLeft-- <= 0) {
            sender = senders.at(int(random.bounded(senders.size())));
            blockLeft = int(random.bounded(4));
        }
        const QString text = QString::fromUtf8(kTexts[random.bounded(textCount)]);
        ids.append(add(sender,
                       {{"type", "msg"},
                        {"from", sender},
                        {"msg", sealText(text, key)},
                        {"key_version", keyVersion},
                        {"receivedtime", time}}));
        const int kind = i / kindEvery - 1;
        if (i % kindEvery == 0 && kind >= 0 && kind < kinds.size()) {
            qint64 at = time + 1;
            for (QJsonObject item : kinds.at(kind)) {
                at += item.value("after").toInt();
                item.remove("after");
                item.insert("receivedtime", at);
                ids.append(add(item.value("from").toInt(senders.first()), item));
            }
        }
    }
    return ids;
}

} // namespace

bool DemoHistory::seed(TestServer &server, int chatId, const QString &owner, const QString &peer)
{
    Organisation &organisation = server.organisation();
    MessageStore &messages = server.messages();
    const UserRecord *ownerRecord = organisation.userByLogin(owner);
    const UserRecord *peerRecord = organisation.userByLogin(peer);
    const ChatRecord *chat = organisation.chat(chatId);
    if (!ownerRecord || !peerRecord || !chat || ownerRecord->publicKey.isEmpty() || chat->members.size() < 3)
        return false;
    const int ownerId = ownerRecord->id;
    const int peerId = peerRecord->id;

    // The group chat: the owner, then two other members.
    QList<int> chatSenders {ownerId};
    for (const int member : chat->members) {
        if (member != ownerId && chatSenders.size() < 3)
            chatSenders.append(member);
    }
    // What the chat held before its history (its first few messages): read
    // like the rest of the history, so the unread ones are the newest.
    QList<int> earlierChatIds;
    for (int before = 0;;) {
        const QList<StoredMessage> earlier = messages.chatHistory(chatId, before, 0);
        if (earlier.isEmpty())
            break;
        for (const StoredMessage &message : earlier)
            earlierChatIds.prepend(message.id);
        before = earlier.last().id;
    }
    // They come first in the history: the chat began a month ago, ten
    // minutes apart.
    const qint64 end = historyEnd();
    const qint64 monthAgo = end - qint64(kMonthDays) * 24 * 3600;
    for (int i = 0; i < earlierChatIds.size(); ++i)
        messages.setTime(earlierChatIds.at(i), monthAgo - qint64(earlierChatIds.size() - i) * 600);
    const QByteArray chatKey = PeerCrypto::randomBytes(32);
    const int chatVersion = organisation.addChatKey(chatId, chatKey);
    if (chatVersion < 0)
        return false;
    // Last month's decision, to be found by search and opened at its place.
    QList<int> decisionIds;
    for (int i = 0; i < kDecisionCount; ++i) {
        const int from = i == 1 ? chatSenders.at(1) : chatSenders.value(2, chatSenders.at(1));
        const int id = messages
                           .addRawChatItem(chatId, from,
                                           {{"type", "msg"},
                                            {"from", from},
                                            {"msg", sealText(QString::fromUtf8(kDecision[i]), chatKey)},
                                            {"key_version", chatVersion}})
                           .id;
        messages.setTime(id, monthAgo + i * 300);
        decisionIds.append(id);
    }
    const QList<int> chatIds = earlierChatIds + decisionIds
        + fillHistory([&](int from,
                          const QJsonObject &item) { return messages.addRawChatItem(chatId, from, item).id; },
                      chatSenders, chatKey, chatVersion, false, 19, end);

    // The dialog of the owner with the peer.
    const QByteArray dialogKey = PeerCrypto::randomBytes(32);
    const QDateTime keyDate = QDateTime::currentDateTimeUtc().addDays(-kDays - 1);
    // Only the owner's copy: the peer has no key pair before a first sign-in
    // (making one here would cost seconds at every start) and asks the owner
    // for the key as the client does.
    const int dialogVersion = organisation.addDialogKey(
        ownerId, peerId, PeerCrypto::wrapKey(dialogKey, ownerRecord->publicKey), QByteArray(), keyDate);
    QList<int> dialogIds = fillHistory(
        [&](int from, const QJsonObject &item) {
            return messages.addRawDialogItem(from, from == ownerId ? peerId : ownerId, item).id;
        },
        {ownerId, peerId}, dialogKey, dialogVersion, true, 20, end);
    // A call of the peer's the owner missed a few minutes ago: the one row
    // of the dialog the owner has not seen (its invitation a client reports
    // read as it comes).
    // After the last text of the history (its messages are about 144 s apart).
    const qint64 missedAt = end - 100;
    dialogIds.append(
        messages.addRawDialogItem(peerId, ownerId, {{"type", "call_invite"}, {"receivedtime", missedAt}}).id);
    messages.addRawDialogItem(peerId, ownerId, {{"type", "missing_call"}, {"receivedtime", missedAt + 40}});
    // The newest: a self-destructing message the owner has not revealed yet.
    messages.addDialogMessage(
        peerId, ownerId, QStringLiteral("msg_sd"),
        jsonText({{"text", sealText(QStringLiteral("Пароль от Wi-Fi: demo-guest"), dialogKey)},
                  {"ttl", 60},
                  {"time_passed", 0}}),
        dialogVersion);

    // Everything read, except the newest few of the chat for the owner.
    for (const int member : chatSenders)
        messages.markChatRead(member, chatId,
                              member == ownerId ? chatIds.mid(0, chatIds.size() - 3) : chatIds);
    messages.markDialogRead(ownerId, peerId, dialogIds);
    messages.markDialogRead(peerId, ownerId, dialogIds);
    return true;
}

} // namespace TestSupport
