// Feeds one input to the readers of the notes vault. The first byte picks:
//   bit 0  0: the per-node format: the rest is the "get_note_tree" answer
//             (a JSON array of nodes); each node then gets the "get_note"
//             answer for its own "value"
//          1: folder records: each line is the record of a folder ("getNode"),
//             the first the root's, the next ones those of the folders found,
//             in the order found
//   bit 1  the harness encrypts what the server would have encrypted: in
//          the per-node format a member "key" {"seal": text} becomes the
//          node key text wrapped with the group key of "key_version", and
//          "display_info" and "value" objects are encrypted with that node
//          key; a folder record (a JSON array) is encrypted with the newest
//          group key. Without it the texts go in as they are.
// What was read is shown in the folder list model and written back: a node
// written and read again is the same node, a folder record written and read
// again gives the same record, and the record text written straight from the
// members is the text QJsonDocument writes.

#include "Folder.h"
#include "FuzzSupport.h"
#include "GetNodeTree.h"
#include "GetNodeValue.h"
#include "JsonConvertor.h"
#include "NodeModel.h"
#include "OldGetNode.h"
#include "OldRecordText.h"
#include "Storage.h"
#include "ZK_Crypt.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

using logic::note::Folder;
using logic::note::Node;

namespace {

struct Harness
{
    FuzzSupport::Application app {"fuzz_vault", false};
    ContactList store;
    const ZKBaseChat *owner = nullptr;

    Harness()
    {
        FuzzSupport::fillContacts(store);
        owner = store.findUserById(1);
    }
};

QString base64Text(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

QByteArray compact(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// The node as the server would hold it, from the node written in plain.
QJsonObject sealNode(QJsonObject node, QJsonValue *value)
{
    QByteArray nodeKey;
    const QJsonValue key = node.value("key");
    if (key.isObject()) {
        nodeKey = key.toObject().value("seal").toString().toUtf8();
        const int version = node.value("key_version").toInt(0);
        const QByteArray groupKey = FuzzSupport::knownKey(qBound(0, version, 2));
        node.insert(
            "key",
            base64Text(ZK_Crypt::encrypt(nodeKey, groupKey, ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7)));
    }
    for (const char *member : {"display_info", "value"}) {
        const QJsonValue plain = node.value(QLatin1String(member));
        if (plain.isObject() || plain.isArray())
            node.insert(QLatin1String(member),
                        base64Text(ZK_Crypt::encrypt(compact(plain), nodeKey, ZK_Crypt::AES256,
                                                     ZK_Crypt::PaddingPKCS7)));
    }
    *value = node.value("value");
    return node;
}

// Every string of the value read as Base64 both ways must give the same bytes.
void compareBase64(const QJsonValue &value)
{
    if (value.isString()) {
        const QString text = value.toString();
        if (logic::note::oldrecord::readBase64(text) != QByteArray::fromBase64(text.toUtf8()))
            FuzzSupport::broken("readBase64 differs from QByteArray::fromBase64");
    } else if (value.isObject()) {
        for (const QJsonValue &member : value.toObject())
            compareBase64(member);
    } else if (value.isArray()) {
        for (const QJsonValue &element : value.toArray())
            compareBase64(element);
    }
}

void showIn(logic::note::NodeModel &model, Folder *folder)
{
    model.select(folder);
    const QList<int> roles = model.roleNames().keys();
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int role : roles)
            (void)model.data(model.index(row), role);
        if (Node *node = model.nodeAt(row))
            (void)node->fullPath();
    }
}

// A node written and read again keeps its kind, title, key and value.
void checkNodeRoundTrip(Node *node, const ZKBaseChat *owner)
{
    if (node->key().bytes().size() != ZK_Crypt::kKeySize)
        return; // a node key of another size cannot encrypt: nothing is written
    const QJsonValue written = logic::note::JsonConvertor::createJson(node, owner);
    if (!written.isObject())
        FuzzSupport::broken("a node with a usable key was not written");
    QObject parent;
    Node *again = logic::note::JsonConvertor::createNode(written, &parent, owner);
    if (!again)
        FuzzSupport::broken("a written node was not read again");
    if (again->info().type() != node->info().type() || again->name().toUtf8() != node->name().toUtf8()
        || again->key().bytes() != node->key().bytes() || again->id() != node->id())
        FuzzSupport::broken("a written node reads back differently");
    again->setValue(written.toObject().value("value").toString());
    if (compact(again->toJson()) != compact(node->toJson()))
        FuzzSupport::broken("a written node value reads back differently");
}

void perNode(const QByteArray &text, bool sealed, const Harness &harness)
{
    QJsonArray nodes = QJsonDocument::fromJson(text).array();
    QHash<int, QJsonValue> values;
    for (int i = 0; i < nodes.size(); ++i) {
        QJsonValue value;
        if (sealed)
            nodes[i] = sealNode(nodes.at(i).toObject(), &value);
        else
            value = nodes.at(i).toObject().value("value");
        compareBase64(nodes.at(i));
        values.insert(nodes.at(i).toObject().value("id").toInt(0), value);
    }

    QObject parent;
    logic::note::Storage storage;
    command::note::GetNodeTree tree(&parent, harness.owner);
    tree.onDone = [&storage](logic::note::NodeList list) { storage.setList(list); };
    tree.deserialize(nodes);

    Folder shown;
    for (Node *node : storage.list()) {
        command::note::GetNodeValue read(node);
        read.deserialize(
            QJsonObject {{"id", node->id()}, {"version", 1}, {"value", values.value(node->id())}});
        shown.append(node);
        checkNodeRoundTrip(node, harness.owner);
    }
    logic::note::NodeModel model(nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    showIn(model, &shown);
    model.select(storage.root());
    storage.clear();
}

// The record text of a folder read back: the children as they were.
void checkRecordRoundTrip(Folder *folder, const ZKBaseChat *owner)
{
    const QByteArray text = folder->childrenText();
    if (text != QJsonDocument(folder->childToOldJson()).toJson(QJsonDocument::Compact))
        FuzzSupport::broken("the record text differs from what QJsonDocument writes");
    const QJsonObject entry = folder->toOldKeyValue(owner);
    if (entry.isEmpty())
        return; // a folder without a record key is never written
    Folder copy;
    copy.setId(folder->id());
    copy.setOldKey(folder->oldKey());
    if (Folder *up = folder->folder())
        copy.setFolder(up);
    command::note::OldGetNode read(&copy, owner);
    read.deserialize(entry.value("value"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (copy.childrenText() != text)
        FuzzSupport::broken("a written folder record reads back differently");
}

void folderRecords(const QList<QByteArray> &records, bool sealed, const Harness &harness)
{
    Folder root;
    root.setId(0);
    root.setKey(QStringLiteral("root"), harness.owner);
    logic::note::NodeModel model(&root);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<QPointer<Folder>> waiting {&root};
    int nextId = 1;
    for (const QByteArray &record : records) {
        if (waiting.isEmpty())
            break;
        QPointer<Folder> folder = waiting.takeFirst();
        if (!folder)
            continue;
        QString value = QString::fromUtf8(record);
        if (sealed) {
            const QByteArray plain = compact(QJsonDocument::fromJson(record).array());
            value = base64Text(
                ZK_Crypt::encrypt(plain, FuzzSupport::knownKey(2), ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7));
        }
        compareBase64(value);
        command::note::OldGetNode read(folder, harness.owner);
        read.deserialize(value);
        // The children replaced go when control returns to the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (Node *child : folder->children()) {
            if (auto *sub = qobject_cast<Folder *>(child)) {
                sub->setId(nextId++);
                waiting.append(sub);
            }
        }
        showIn(model, folder);
        checkRecordRoundTrip(folder, harness.owner);
    }
    showIn(model, &root);
    root.clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Harness harness;
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const bool sealed = mode & 2;
    if (mode & 1) {
        folderRecords(FuzzSupport::lines(data + 1, size - 1, 6), sealed, harness);
    } else {
        perNode(QByteArray(reinterpret_cast<const char *>(data + 1), static_cast<int>(size - 1)), sealed,
                harness);
    }
    FuzzSupport::settle();
    return 0;
}
