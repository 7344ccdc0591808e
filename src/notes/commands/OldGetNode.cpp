/*
 * Fetches a folder's record by the folder's key and turns the reply into child nodes. The reply
 * text is decrypted with that same key, read as a JSON array and passed to parse, which builds a
 * node for each known type and attaches it through createObject. The folder is held by a weak
 * pointer, so it is checked both before sending and when the reply arrives.
 */
#include "OldGetNode.h"

#include "Account.h"
#include "BankCard.h"
#include "Contact.h"
#include "File.h"
#include "Memo.h"
#include "notes_logging.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace command::note {

OldGetNode::OldGetNode(Folder *folder, const ZKBaseChat *owner)
    : NoteCommand(QStringLiteral("getNode"), owner)
    , m_folder(folder)
{
}

bool OldGetNode::buildPayload(QJsonValue &payload)
{
    // The key is the record's name in the request, so without one there is nothing to ask for.
    if (!m_folder || m_folder->key().isEmpty())
        return false;
    payload = QJsonObject {{"key", m_folder->key()}};
    return true;
}

OldGetNode::ParseResult OldGetNode::onDeserialize(const QJsonValue &value) const
{
    qCInfo(oldGetNoteLogger) << Q_FUNC_INFO;
    Folder *folder = m_folder.data();
    if (!folder)
        return ParseResult::fail(QStringLiteral("the folder is gone"));
    if (value.isString()) {
        const QByteArray plain = logic::note::OldKey(folder->key()).decrypt(value.toString(), owner());
        const QJsonDocument document = QJsonDocument::fromJson(plain);
        if (document.isArray()) {
            // Clearing waits until the array is confirmed, so a bad reply cannot empty the folder.
            // It must also come before parse, which only appends and would otherwise leave old and
            // new children side by side.
            folder->clearLater();
            parse(document.array(), folder);
        }
    }
    return ParseResult::done(folder);
}

void OldGetNode::parse(const QJsonArray &array, Folder *folder)
{
    for (const QJsonValue &element : array) {
        const QJsonObject object = element.toObject();
        // A "type" that is no text reads as the empty one and matches no kind.
        const QString type = object.value(QLatin1String("type")).toString();
        Node *node = nullptr;
        if (type == QLatin1String("account"))
            node = new logic::note::Account(folder);
        else if (type == QLatin1String("card"))
            node = new logic::note::BankCard(folder);
        else if (type == QLatin1String("contact"))
            node = new logic::note::Contact(folder);
        else if (type == QLatin1String("note"))
            node = new logic::note::Memo(folder);
        else if (type == QLatin1String("folder"))
            node = new Folder(folder);
        else if (type == QLatin1String("file"))
            node = new logic::note::File(folder);
        if (node)
            createObject(object, node, folder);
    }
}

void OldGetNode::createObject(const QJsonObject &object, Node *node, Folder *folder)
{
    // The fields are read first, so the node is already filled when it joins the folder.
    node->fromOldJson(object);
    folder->append(node);
    node->setFolder(folder);
}

} // namespace command::note
