#pragma once

// A small organisation for converter tests: the signed-in user 1 ("Me"),
// contacts 2 ("Anna") and 3 ("Boris"), chat-only member 7 ("Gala") and the
// group chat 100 owned by Anna, each conversation holding one fixed key.

#include "ContactList.h"
#include "Parameters.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

struct ConverterFixture
{
    static constexpr int kOwnId = 1;
    static constexpr int kKeyVersion = 3;

    ContactList store;

    ConverterFixture()
    {
        QuorvelSettings::Parameters::getInstance()->setId(kOwnId);
        const QJsonObject list = QJsonDocument::fromJson(R"({
            "users": [
                {"id": 1, "name": "Me", "login": "me", "auth": "authed"},
                {"id": 2, "name": "Anna", "login": "anna", "auth": "authed"},
                {"id": 3, "name": "Boris", "login": "boris", "auth": "authed"}
            ],
            "chats": [{"id": 100, "name": "Team", "owner": 2, "users": [1, 2, 3]}]
        })")
                                     .object();
        store.loadContactList(list, kOwnId);
        ZK_User *gala = new ZK_User(QJsonDocument::fromJson(R"({"id": 7, "name": "Gala"})").object());
        store.addContactForChat(gala);
        dialog()->setGroupKey(kKeyVersion, {QDateTime::currentDateTime(), true, key()});
        chat()->setGroupKey(kKeyVersion, {QDateTime::currentDateTime(), true, key()});
    }

    static QByteArray key() { return QByteArray(32, 'k'); }

    ZK_User *dialog() const { return store.findUserById(2); }
    ZK_Chat *chat() const { return store.findChatById(100); }

    // The Base64 text of a blob holding the text, as a peer sends it.
    static QString seal(const QByteArray &text, const QByteArray &withKey = key())
    {
        return QString::fromLatin1(
            ZK_Crypt::encrypt(text, withKey, ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7).toBase64());
    }

    // JSON text with "$SEAL{text}" replaced by the sealed text.
    static QJsonObject item(QString json)
    {
        int at;
        while ((at = json.indexOf(QLatin1String("$SEAL{"))) >= 0) {
            const int end = json.indexOf(QLatin1Char('}'), at);
            const QString clear = json.mid(at + 6, end - at - 6);
            QByteArray bytes = clear.toUtf8();
            bytes.replace("\\u0000", QByteArray(1, '\0'));
            json.replace(at, end - at + 1, seal(bytes));
        }
        const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
        return document.object();
    }
};
