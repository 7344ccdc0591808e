/*
 * Builds nodes from the per-node JSON and writes them back. Reading follows the order of the keys:
 * the group key unwraps the node key, the display information is read with that key, and the kind
 * found there decides which class is made. The encrypted content is not read here;
 * Node::setValue() takes it separately. Writing wraps the node key first and then encrypts the
 * content with it.
 */
#include "JsonConvertor.h"

#include "Account.h"
#include "BankCard.h"
#include "Contact.h"
#include "File.h"
#include "Folder.h"
#include "GroupKey.h"
#include "Json.h"
#include "JsonError.h"
#include "Memo.h"
#include "Type.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <memory>

namespace logic::note {

Node *JsonConvertor::createNode(int type, QObject *parent)
{
    switch (type) {
    case Type::Folder:
        return new Folder(parent);
    case Type::Memo:
        return new Memo(parent);
    case Type::Account:
        return new Account(parent);
    case Type::Contact:
        return new Contact(parent);
    case Type::BankCard:
        return new BankCard(parent);
    case Type::File:
        return new File(parent);
    default:
        return nullptr;
    }
}

Node *JsonConvertor::createNode(const QJsonValue &value, QObject *parent)
{
    return createNode(value, parent, GroupKey::defaultOwner());
}

Node *JsonConvertor::createNode(const QJsonValue &value, QObject *parent, const ZKBaseChat *owner)
{
    if (!value.isObject())
        return nullptr;
    const QJsonObject json = value.toObject();
    try {
        const Key key(json, owner);
        const DisplayInfo info(json.value(QLatin1String("display_info")), key);
        // Made without a parent and held by a unique_ptr, so an early return or an exception
        // deletes it, and the parent receives the node only once it is filled in.
        std::unique_ptr<Node> node(createNode(info.type(), nullptr));
        if (!node)
            return nullptr;
        // 0: none (a record not saved yet; the server's tree leaves such out).
        node->setId(QuorvelCommon::Json::toIdOrZero(json.value(QLatin1String("id"))));
        // setFolder() also resets the parent id to -1, so it has to run before setParentId(), or
        // the stored id would be lost.
        node->setFolder(nullptr);
        // 0: at the top of the vault.
        node->setParentId(QuorvelCommon::Json::toIdOrZero(json.value(QLatin1String("parent_id"))));
        node->key() = key;
        node->info() = info;
        node->setParent(parent);
        return node.release();
    } catch (const JsonError &error) {
        qCritical().noquote() << QStringLiteral("bad json, ") + QString::fromUtf8(error.what());
        return nullptr;
    }
}

QJsonValue JsonConvertor::createJson(Node *node)
{
    return createJson(node, GroupKey::defaultOwner());
}

QJsonValue JsonConvertor::createJson(Node *node, const ZKBaseChat *owner)
{
    return node ? createJson(node, owner, node->name()) : QJsonValue(QJsonValue::Undefined);
}

QJsonValue JsonConvertor::createJson(Node *node, const ZKBaseChat *owner, const QString &title)
{
    if (!node)
        return QJsonValue::Undefined;
    QJsonObject json;
    // Done first because it can refuse. It also moves the node key to the owner's newest version,
    // so asking for the JSON changes the node.
    if (!node->key().toJson(json, owner))
        return QJsonValue::Undefined;
    json.insert(QLatin1String("id"), node->id());
    // The live link wins over the stored number, which is a copy taken in setFolder() and goes
    // stale if the folder gets its id afterwards.
    json.insert(QLatin1String("parent_id"), node->folder() ? node->folder()->id() : node->parentId());
    DisplayInfo info(node->key());
    info = node->info();
    // The title goes into the local object, so the node keeps its own name and no nameChanged is
    // emitted.
    info.setName(title);
    json.insert(QLatin1String("display_info"), info.toJson());
    const QJsonValue value = node->toJson();
    json.insert(QLatin1String("value"),
                value.isObject() ? node->key().encrypt(
                    QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)))
                                 : QString());
    return json;
}

} // namespace logic::note
