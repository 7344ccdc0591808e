#include "DemoChatFile.h"

#include "FileSeeder.h"
#include "FileService.h"
#include "PeerCrypto.h"
#include "TestServer.h"

#include <QJsonDocument>

namespace TestSupport {

namespace {

const char kName[] = "Расписание релиза.txt";

QByteArray content()
{
    QByteArray text("Расписание релиза\n\n");
    for (int day = 1; day <= 30; ++day)
        text += QStringLiteral("День %1: сборка, проверка, заметки команды.\n").arg(day).toUtf8();
    return text;
}

} // namespace

bool DemoChatFile::seed(TestServer &server, const QJsonObject &fixture, int chatId, const QString &sender)
{
    const UserRecord *user = server.organisation().userByLogin(sender);
    const QByteArray key = FileSeeder::chatKey(fixture, chatId, 1);
    if (!user || !server.organisation().isChatMember(chatId, user->id) || key.size() != 32)
        return false;
    const QByteArray clear = content();
    const QString name = QString::fromUtf8(kName);
    const QString stored = server.files().store(user->id, name, PeerCrypto::encryptBlob(clear, key), 1);
    if (stored.isEmpty())
        return false;
    server.files().shareWithChat(stored, chatId);
    const QJsonObject meta {{"name", name}, {"size", QString::number(clear.size())}, {"key", stored}};
    server.messages().addRawChatItem(
        chatId, user->id,
        {{"type", "file_sent"},
         {"msg", QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact))},
         {"key_version", 1}});
    return true;
}

} // namespace TestSupport
