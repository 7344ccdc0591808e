/*
 * Edits a fixture by copying an array out of the JSON object, changing the copy and inserting it
 * again, because Qt's JSON values are copies and not references into their parent. Each edit
 * returns the editor, so calls can be chained before the result is read.
 */
#include "FixtureEditor.h"

#include <QJsonArray>

namespace TestSupport {

namespace {

// Applies change to every element of the array member whose key equals value.
template<class Change>
void editElements(QJsonObject &fixture, const char *member, const char *key, const QJsonValue &value,
                  Change change)
{
    // A missing member reads as an empty array, and the insert at the end then adds it as one.
    // When no element matches, the contents stay as they were, without a warning.
    QJsonArray elements = fixture.value(member).toArray();
    for (int i = 0; i < elements.size(); ++i) {
        QJsonObject element = elements.at(i).toObject();
        // The types must match too: the id 7 matches the number 7, not the text "7".
        if (element.value(key) == value) {
            change(element);
            elements.replace(i, element);
        }
    }
    fixture.insert(member, elements);
}

} // namespace

FixtureEditor &FixtureEditor::withKeyPair(const QString &login, const PeerCrypto::KeyPair &pair)
{
    editElements(m_fixture, "users", "login", login, [&pair](QJsonObject &user) {
        user.insert("public_key", QString::fromLatin1(pair.publicPem));
        user.insert("private_key", QString::fromLatin1(pair.privatePem));
    });
    return *this;
}

FixtureEditor &FixtureEditor::withChatKeys(int chatId, const QMap<int, QByteArray> &keys)
{
    QJsonObject versions;
    // JSON names are text, so version 2 goes under "2"; the raw key bytes become Base64.
    for (auto it = keys.begin(); it != keys.end(); ++it)
        versions.insert(QString::number(it.key()), QString::fromLatin1(it.value().toBase64()));
    editElements(m_fixture, "chats", "id", chatId,
                 [&versions](QJsonObject &chat) { chat.insert("keys", versions); });
    return *this;
}

FixtureEditor &FixtureEditor::withChatFile(int chatId, const QString &sender, const QString &name,
                                           const QString &content, int keyVersion)
{
    QJsonArray files = m_fixture.value("files").toArray();
    files.append(QJsonObject {{"chat", chatId},
                              {"sender", sender},
                              {"name", name},
                              {"content", content},
                              {"key_version", keyVersion}});
    m_fixture.insert("files", files);
    return *this;
}

} // namespace TestSupport
