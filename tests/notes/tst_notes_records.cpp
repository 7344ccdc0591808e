/*
 * Tests note records from single fields up to the model that shows them. Records go through the
 * old JSON form, where a folder's children are one encrypted array, and through the per-node form,
 * where a node has a wrapped key of its own. Requests are driven by hand: prepare comes first,
 * then a made-up reply goes to deserialize, so no server is needed. Most tests start from an owner
 * holding chosen group keys, because the newest key decides whether and how a record is written.
 * The last tests cover the storage, the tree model and the table of kinds.
 */
#include "Account.h"
#include "AddNote.h"
#include "BankCard.h"
#include "Contact.h"
#include "DisplayInfo.h"
#include "File.h"
#include "Folder.h"
#include "GetNodeTree.h"
#include "GetNodeValue.h"
#include "GetShared.h"
#include "GroupKey.h"
#include "JsonConvertor.h"
#include "Memo.h"
#include "NodeModel.h"
#include "OldGetNode.h"
#include "OldKey.h"
#include "RenameNote.h"
#include "SaveNote.h"
#include "Storage.h"
#include "TestRunner.h"
#include "Type.h"
#include "VaultCrypto.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

using namespace logic::note;
using command::note::OldGetNode;
using logic::GroupKey;
using KeyMap = QMap<int, QByteArray>;

namespace {

// Maps a key version to its bytes. QMap iterates in ascending order, so the newest version is set
// last; an empty map gives a user without group keys.
std::unique_ptr<ZK_User> ownerWith(const QMap<int, QByteArray> &keys)
{
    auto user = std::make_unique<ZK_User>(QJsonObject {{"id", 1}, {"login", "alice"}});
    for (auto it = keys.begin(); it != keys.end(); ++it)
        user->setGroupKey(it.key(), {QDateTime::currentDateTime(), true, it.value()});
    return user;
}

// QJsonObject sorts its members, so equal objects give equal text whatever order a row lists them
// in. A value that is neither array nor object comes out as "{}".
QString compact(const QJsonValue &value)
{
    return value.isArray()
        ? QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact))
        : QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

// An unknown tag falls through to Folder, just as "folder" does. The caller owns the node, which
// has no parent.
Node *kindOf(const QString &tag)
{
    if (tag == "account")
        return new Account;
    if (tag == "card")
        return new BankCard;
    if (tag == "contact")
        return new Contact;
    if (tag == "note")
        return new Memo;
    if (tag == "file")
        return new File;
    return new Folder;
}

// Both keys have the 32 bytes AES-256 needs and differ in each byte, so using the wrong version
// cannot go unnoticed.
const QByteArray kKey1(32, '\x11');
const QByteArray kKey2(32, '\x22');

} // namespace

// The class has no fields: each test builds its own owner, folders and requests, so the tests do
// not depend on their order.
class TestNotesRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the other tests. Registering the pointer type lets a signal
    // spy record arguments of that type.
    void initTestCase() { qRegisterMetaType<Folder *>(); }

    void oldItemJson_data()
    {
        QTest::addColumn<QJsonObject>("item");
        // Names the properties that the old JSON of this kind has no member for.
        QTest::addColumn<QStringList>("lost");
        QTest::newRow("account") << QJsonObject {{"type", "account"}, {"name", "Почта"}, {"login", "l"},
                                                 {"password", "p"},   {"email", "e"},    {"uri", "u"},
                                                 {"comment", "c"}}
                                 << QStringList();
        // A card has both nameNode and name, as a contact does; the row gives them different texts
        // so that mixing them up would show.
        QTest::newRow("card") << QJsonObject {{"type", "card"},       {"nameNode", "Карта"},
                                              {"numberCard", "4111"}, {"month", "01"},
                                              {"year", "2030"},       {"name", "IVAN"},
                                              {"surname", "PETROV"},  {"cvc", "123"},
                                              {"comment", "c"}}
                              << QStringList {"validThru"};
        QTest::newRow("contact") << QJsonObject {{"type", "contact"}, {"nameNode", "Врач"},  {"name", "Anna"},
                                                 {"surname", "S"},    {"company", "Clinic"}, {"number", "+1"},
                                                 {"email", "a@b"},    {"address", "street"}, {"comment", "c"}}
                                 << QStringList();
        QTest::newRow("memo") << QJsonObject {{"type", "note"}, {"name", "План"}, {"content", "текст"}}
                              << QStringList();
        QTest::newRow("file") << QJsonObject {{"type", "file"},
                                              {"name", "scan.png"},
                                              {"key_file", "k"},
                                              {"size", "10"},
                                              {"type_file", "png"}}
                              << QStringList {"comment"};
        QTest::newRow("folder") << QJsonObject {{"type", "folder"}, {"name", "Дом"}, {"key", "abc"}}
                                << QStringList();
    }
    // Each kind writes back exactly what it read; the fields the old JSON does
    // not carry (a card's validThru, a file's comment) keep their own values.
    void oldItemJson()
    {
        QFETCH(QJsonObject, item);
        QFETCH(QStringList, lost);
        std::unique_ptr<Node> node(kindOf(item.value("type").toString()));
        // The values are set before the read, so they survive only if fromOldJson leaves alone
        // what the JSON does not carry.
        for (const QString &property : lost)
            node->setProperty(property.toLatin1(), QStringLiteral("kept"));
        QSignalSpy names(node.get(), &Node::nameChanged);
        node->fromOldJson(item);
        QCOMPARE(compact(node->toOldJson()), compact(item));
        // Reading a record sets the name without emitting nameChanged.
        QCOMPARE(names.count(), 0);
        // A folder's item holds only its name and key, not its children, so a folder does not
        // count as loaded after this read.
        QCOMPARE(node->isLoaded(), !node->isFolder());
        for (const QString &property : lost)
            QCOMPARE(node->property(property.toLatin1()).toString(), QStringLiteral("kept"));
    }

    // A value that is not an object changes nothing. An object replaces the fields even where it
    // lacks them: with {"name": 5} the number is not taken as text and the absent content clears
    // the comment, so both end up empty.
    void fromOldJsonStrictness()
    {
        Memo memo;
        memo.setComment("old");
        memo.fromOldJson(QJsonValue("not an object"));
        QCOMPARE(memo.comment(), QStringLiteral("old"));
        QVERIFY(!memo.isLoaded());
        memo.fromOldJson(QJsonObject {{"name", 5}});
        QCOMPARE(memo.comment(), QString());
        QCOMPARE(memo.name(), QString());
        QVERIFY(memo.isLoaded());
    }

    void childrenArray_data()
    {
        QTest::addColumn<int>("folderId");
        QTest::addColumn<int>("children");
        QTest::addColumn<bool>("folderUp");
        QTest::newRow("root with two") << 0 << 2 << false;
        QTest::newRow("empty root") << 0 << 0 << false;
        // Id 0 marks the root; this row uses -1 to stand for a folder that is not the root.
        QTest::newRow("subfolder with one") << -1 << 1 << true;
        QTest::newRow("empty subfolder") << -1 << 0 << true;
    }
    void childrenArray()
    {
        QFETCH(int, folderId);
        QFETCH(int, children);
        QFETCH(bool, folderUp);
        Folder parent;
        parent.setName("Верх");
        parent.setOldKey(OldKey("parent-key"));
        auto *folder = new Folder(&parent);
        folder->setId(folderId);
        // The root rows get a parent folder too, so it is the id 0, and not a missing parent, that
        // keeps the folderUp entry out.
        folder->setFolder(&parent);
        for (int i = 0; i < children; ++i) {
            auto *memo = new Memo(folder);
            memo->setName(QString::number(i));
            folder->append(memo);
        }
        const QJsonArray array = folder->childToOldJson();
        // For "subfolder with one" that makes two entries, with folderUp first and the memo after
        // it.
        QCOMPARE(array.size(), children + (folderUp ? 1 : 0));
        if (folderUp)
            QCOMPARE(array.first().toObject(),
                     (QJsonObject {{"type", "folderUp"}, {"name", "Верх"}, {"key", "parent-key"}}));
        // A reader takes back exactly the records.
        Folder reread;
        // The parser must drop the folderUp entry, or a subfolder would gain a record with each
        // write and read. The nodes it makes point to the folder they were read into, not to the
        // one they were written from.
        OldGetNode::parse(array, &reread);
        QCOMPARE(reread.count(), children);
        for (int i = 0; i < children; ++i) {
            QCOMPARE(reread.value(i)->name(), QString::number(i));
            QCOMPARE(reread.value(i)->folder(), &reread);
        }
    }

    // The root's record key, computed by the server's own crypto code, changes
    // with the newest group key.
    void rootKeyKnownAnswer()
    {
        auto owner = ownerWith({{1, kKey1}});
        // The key must come out the same on each call with the same group key, since the root's
        // record is looked up by it.
        const QString first = OldKey::create("root", owner.get()).data();
        QCOMPARE(first, TestSupport::VaultCrypto::recordKey("root", kKey1));
        QCOMPARE(OldKey::create("root", owner.get()).data(), first);
        // Adding version 2 is enough to move the root to another record key; version 1 is still
        // there but no longer used for it.
        owner->setGroupKey(2, {QDateTime::currentDateTime(), true, kKey2});
        QCOMPARE(OldKey::create("root", owner.get()).data(),
                 TestSupport::VaultCrypto::recordKey("root", kKey2));
        QVERIFY(OldKey::create("root", owner.get()).data() != first);
    }

    void noUsableKey_data()
    {
        QTest::addColumn<KeyMap>("keys");
        QTest::addColumn<bool>("usable");
        QTest::newRow("empty table") << QMap<int, QByteArray>() << false;
        // Version 0 counts as a real version, so a lone key under it is usable.
        QTest::newRow("version 0 only") << QMap<int, QByteArray> {{0, kKey1}} << true;
        // An empty newest key is not replaced by the good version 1: only the newest version is
        // considered.
        QTest::newRow("newest empty") << QMap<int, QByteArray> {{1, kKey1}, {2, QByteArray()}} << false;
        // 16 bytes are half of the 32 a usable key has.
        QTest::newRow("newest short") << QMap<int, QByteArray> {{1, QByteArray(16, 'x')}} << false;
    }
    // Without a usable newest key nothing is derived or written: a root key
    // derived from nothing would name (and overwrite) a record of its own.
    void noUsableKey()
    {
        QFETCH(KeyMap, keys);
        QFETCH(bool, usable);
        auto owner = ownerWith(keys);
        QCOMPARE(GroupKey::isUsable(owner.get()), usable);
        QCOMPARE(OldKey::create("root", owner.get()).isEmpty(), !usable);
        Folder root;
        root.setId(0);
        root.setKey("root", owner.get());
        // The record comes out as an empty object when there is no usable key, even though the
        // folder itself is valid, so a caller must check for that before sending it.
        QCOMPARE(root.toOldKeyValue(owner.get()).isEmpty(), !usable);
        QVERIFY(!GroupKey::isUsable(nullptr));
        QVERIFY(GroupKey::encrypt("x", nullptr).isEmpty());
    }

    void folderKeyDrawing_data()
    {
        QTest::addColumn<QList<QByteArray>>("draws");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("ok");
        // Text ends at the first zero byte. The first draw therefore gives an empty key and is
        // thrown away, and the second gives "b".
        QTest::newRow("first zero byte: drawn again")
            << QList<QByteArray> {QByteArray(64, '\0'), "b" + QByteArray(63, '\0')} << "b" << true;
        // The first draw reads "taken", which the test's check reports as in use. The second has
        // no zero byte, so its 64 characters are the key.
        QTest::newRow("taken: drawn again")
            << QList<QByteArray> {"taken" + QByteArray(59, '\0'), QByteArray(64, 'c')} << QString(64, 'c')
            << true;
        // The literal is split because "\xffa" would be read as one hex escape. The byte 0xff is
        // not valid UTF-8 and becomes U+FFFD, while the "a" after it stays.
        QTest::newRow("invalid UTF-8") << QList<QByteArray> {QByteArray("\xff"
                                                                        "a")
                                                             + QByteArray(62, '\0')}
                                       << QString(QChar(0xFFFD)) + "a" << true;
        // The single draw is repeated without end, so generate has to give up by itself. It then
        // returns false and leaves the key empty, dropping "previous".
        QTest::newRow("never usable") << QList<QByteArray> {QByteArray(64, '\0')} << QString() << false;
    }
    void folderKeyDrawing()
    {
        QFETCH(QList<QByteArray>, draws);
        QFETCH(QString, expected);
        QFETCH(bool, ok);
        int drawn = 0;
        OldKey key("previous");
        const bool result = key.generate([](const QString &text) { return text == QLatin1String("taken"); },
                                         [&](int count) {
                                             // On failure QCOMPARE runs a bare return, which does
                                             // not fit a lambda that returns bytes, so it sits in
                                             // a void lambda of its own.
                                             [&] { QCOMPARE(count, 64); }();
                                             // Hands out the draws in order and then keeps
                                             // repeating the last one, so further attempts do not
                                             // run past the list.
                                             return draws.at(qMin(drawn++, draws.size() - 1));
                                         });
        QCOMPARE(result, ok);
        QCOMPARE(key.data(), expected);
    }

    // A new folder's key differs from every key of its tree, the root's included.
    void createOldKeyIsDistinct()
    {
        Storage storage;
        auto owner = ownerWith({{1, kKey1}});
        storage.root()->setKey("root", owner.get());
        auto *sub = new Folder(storage.root());
        // The key is created before the folder joins the tree, so that the next folder finds it
        // among those taken.
        QVERIFY(sub->createOldKey());
        storage.root()->append(sub);
        auto *fresh = new Folder(sub);
        QVERIFY(fresh->createOldKey());
        QVERIFY(!fresh->key().isEmpty());
        QVERIFY(fresh->key() != sub->key());
        QVERIFY(fresh->key() != storage.root()->key());
        // The new folder has sub as its parent object but was not appended to it, and its key is
        // still listed among those of the tree.
        QVERIFY(storage.root()->keysOfTree().contains(fresh->key()));
    }

    void getNodeReply_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QStringList>("names");
        // Builds a reply as the server would hold it: encrypted under the owner's version 1 key
        // and written as base64.
        const auto blob = [](const QByteArray &plain) {
            return QJsonValue(QString::fromLatin1(
                ZK_Crypt::encrypt(plain, kKey1, ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7).toBase64()));
        };
        QTest::newRow("no value") << QJsonValue(QJsonValue::Undefined) << QStringList {"old"};
        QTest::newRow("not a string") << QJsonValue(5) << QStringList {"old"};
        // Eight base64 characters are 6 bytes, less than one 16-byte AES block, so nothing can be
        // decrypted.
        QTest::newRow("does not decrypt") << QJsonValue("AAAAAAAA") << QStringList {"old"};
        // This one decrypts and parses, but a folder's record has to be an array, so the old child
        // stays.
        QTest::newRow("an object") << blob(R"({"type":"note"})") << QStringList {"old"};
        QTest::newRow("folderUp and two records")
            << blob(R"([{"type":"folderUp","name":"x","key":"y"},{"type":"note","name":"a"},)"
                    R"({"type":"account","name":"b"}])")
            << QStringList {"a", "b"};
        // Kinds are matched by exact text: "Account" differs in case, 1 is not a string and the
        // third entry has no type, which leaves only the file.
        QTest::newRow("other case and numbers skipped") << blob(
            R"([{"type":"Account","name":"a"},{"type":1,"name":"b"},{"name":"c"},{"type":"file","name":"d"}])")
                                                        << QStringList {"d"};
    }
    // A read replaces the children only with a readable array; the old ones
    // leave the tree at once and are deleted on the next turn.
    void getNodeReply()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QStringList, names);
        auto owner = ownerWith({{1, kKey1}});
        Folder folder;
        folder.setOldKey(OldKey("k"));
        // The QPointer turns null when the memo is deleted, which is how the test sees the moment
        // of deletion.
        QPointer<Memo> old = new Memo(&folder);
        old->setName("old");
        folder.append(old);
        command::note::OldGetNode request(&folder, owner.get());
        QVERIFY(request.prepare());
        Folder *done = nullptr;
        request.onDone = [&done](Folder *result) { done = result; };
        // An unreadable value is not a failure here: deserialize returns true and onDone gets the
        // folder, with its old children still in place.
        QVERIFY(request.deserialize(value));
        QCOMPARE(done, &folder);
        QStringList got;
        for (Node *child : folder.children())
            got << child->name();
        QCOMPARE(got, names);
        if (names != QStringList {"old"}) {
            // Right after the reply the old memo must still exist, since other code may hold a
            // pointer to it in this turn. QTRY_VERIFY then runs the event loop until the deletion
            // has happened.
            QVERIFY(old);
            QTRY_VERIFY(!old);
        }
    }

    // A read whose folder is gone touches nothing.
    void getNodeForGoneFolder()
    {
        auto owner = ownerWith({{1, kKey1}});
        auto *folder = new Folder;
        folder->setOldKey(OldKey("k"));
        command::note::OldGetNode request(folder, owner.get());
        // The folder still exists during prepare and is deleted only afterwards, as when a user
        // removes it while the reply is on its way.
        QVERIFY(request.prepare());
        delete folder;
        bool failed = false;
        request.onFail = [&failed](ResponseError, const QString &) { failed = true; };
        QVERIFY(!request.deserialize(QJsonValue("x")));
        QVERIFY(failed);
    }

    void jsonConvertorReader_data()
    {
        QTest::addColumn<QString>("drop");
        QTest::addColumn<int>("infoType");
        QTest::addColumn<bool>("made");
        QTest::addColumn<QString>("log");
        QTest::newRow("good memo") << QString() << 1 << true << QString();
        QTest::newRow("no key") << "key" << 1 << false << "bad json, not find key key";
        QTest::newRow("no key_version")
            << "key_version" << 1 << false << "bad json, not find key key_version";
        QTest::newRow("kind 9") << QString() << 9 << false << QString();
        QTest::newRow("folder") << QString() << 0 << true << QString();
    }
    void jsonConvertorReader()
    {
        QFETCH(QString, drop);
        QFETCH(int, infoType);
        QFETCH(bool, made);
        QFETCH(QString, log);
        // With two versions in the table, the JSON must name the newest one, 2, as the version its
        // key is wrapped with.
        auto owner = ownerWith({{1, kKey1}, {2, kKey2}});
        Memo source;
        source.setName("Plan");
        // The source is a Memo in each row; only the number in its info changes. The reader has to
        // choose the class from that number, so 0 gives a folder.
        source.info().setType(infoType);
        QJsonObject json = JsonConvertor::createJson(&source, owner.get()).toObject();
        QCOMPARE(json.value("key_version").toInt(), 2);
        // The ids are put in by hand and differ from each other, so taking one for the other would
        // show.
        json.insert("id", 7);
        json.insert("parent_id", 3);
        json.remove(drop);
        // The expected message must really appear: ignoreMessage fails the test when it does not.
        if (!log.isEmpty())
            QTest::ignoreMessage(QtCriticalMsg, qPrintable(log));
        QObject parent;
        // The node must be declared after its parent object. It is then destroyed first and
        // detaches itself; the other way round the parent would delete it and the pointer would
        // delete it again.
        std::unique_ptr<Node> node(JsonConvertor::createNode(json, &parent, owner.get()));
        QCOMPARE(bool(node), made);
        if (!node)
            return;
        QCOMPARE(node->info().type(), infoType);
        QCOMPARE(node->isFolder(), infoType == 0);
        QCOMPARE(node->id(), 7);
        QCOMPARE(node->parentId(), 3);
        // The reader only records the parent's id. The link to the actual folder has to be made by
        // whoever builds the tree.
        QCOMPARE(node->folder(), nullptr);
        QCOMPARE(node->name(), QStringLiteral("Plan"));
        QCOMPARE(node->key().version(), 2);
        // The bytes match the source's own key, which shows that unwrapping undid the wrapping.
        QCOMPARE(node->key().bytes(), source.key().bytes());
        QCOMPARE(node->parent(), &parent);
    }

    // The writer carries the content: setValue of the written "value" gives
    // the fields back; a version the owner lacks unwraps to nothing.
    void perNodeValueRoundTrip()
    {
        auto owner = ownerWith({{1, kKey1}});
        Contact source;
        QCOMPARE(source.info().type(), 3);
        source.setName("Врач");
        source.setPhoneNumber("+7 900");
        source.setComment("по вторникам");
        const QJsonObject json = JsonConvertor::createJson(&source, owner.get()).toObject();
        QVERIFY(!json.value("value").toString().isEmpty());
        std::unique_ptr<Node> node(JsonConvertor::createNode(json, nullptr, owner.get()));
        QVERIFY(node);
        QSignalSpy changed(node.get(), &Node::valueChanged);
        // The fields are filled by this call, not by createNode, so the spy is set up first to
        // count its single signal.
        node->setValue(json.value("value").toString());
        QCOMPARE(changed.count(), 1);
        QVERIFY(node->isLoaded());
        QCOMPARE(node->property("phoneNumber").toString(), QStringLiteral("+7 900"));
        QCOMPARE(node->comment(), QStringLiteral("по вторникам"));
        // The encrypted text is not kept once the fields have been read from it.
        QCOMPARE(node->value(), QString());

        auto stranger = ownerWith({{5, kKey2}});
        QVERIFY(!JsonConvertor::createNode(json, nullptr, stranger.get()));
        // Without a group key the node's key cannot be wrapped, so the writer returns an undefined
        // value instead of half a record.
        auto keyless = ownerWith({});
        QVERIFY(JsonConvertor::createJson(&source, keyless.get()).isUndefined());
    }

    // The text is encrypted with the memo's own key, so it decrypts well and only its shape is
    // wrong. The signal is still emitted, which means that valueChanged alone does not prove that
    // the node was loaded.
    void setValueIgnoresNonObjects()
    {
        Memo memo;
        memo.setComment("kept");
        QSignalSpy changed(&memo, &Node::valueChanged);
        memo.setValue(memo.key().encrypt("[1,2]"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(memo.comment(), QStringLiteral("kept"));
        QVERIFY(!memo.isLoaded());
    }

    void sameness_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("sameTarget");
        QTest::addColumn<bool>("same");
        // kind 0: AddNote by name, 1: GetNodeValue by id, 2: RenameNote vs SaveNote classes, 3: GetShared, 4:
        // GetNodeTree
        QTest::newRow("add_note, same name") << 0 << true << true;
        QTest::newRow("add_note, other name") << 0 << false << false;
        QTest::newRow("get_note, same id") << 1 << true << true;
        QTest::newRow("get_note, other id") << 1 << false << false;
        // The targets differ here and the requests still count as the same, because this kind asks
        // for one shared list, whatever the node.
        QTest::newRow("get_shared always") << 3 << false << true;
        QTest::newRow("get_note_tree always") << 4 << false << true;
    }
    void sameness()
    {
        QFETCH(int, kind);
        QFETCH(bool, sameTarget);
        QFETCH(bool, same);
        Memo first;
        first.setId(8);
        first.setName("a");
        Memo second;
        second.setId(sameTarget ? 8 : 9);
        second.setName(sameTarget ? "a" : "b");
        std::unique_ptr<ICommandHandler> pending;
        std::unique_ptr<ICommandHandler> fresh;
        switch (kind) {
        case 0:
            // The handlers are only compared and not prepared or sent, so null can stand in for
            // the owner.
            pending = std::make_unique<command::note::AddNote>(&first, nullptr);
            fresh = std::make_unique<command::note::AddNote>(&second, nullptr);
            break;
        case 1:
            pending = std::make_unique<command::note::GetNodeValue>(&first);
            fresh = std::make_unique<command::note::GetNodeValue>(&second);
            break;
        case 3:
            pending = std::make_unique<command::note::GetShared>(nullptr);
            fresh = std::make_unique<command::note::GetShared>(nullptr);
            break;
        default:
            pending = std::make_unique<command::note::GetNodeTree>(nullptr, nullptr);
            fresh = std::make_unique<command::note::GetNodeTree>(nullptr, nullptr);
        }
        QCOMPARE(pending->isSame(fresh.get()), same);
    }

    // RenameNote and SaveNote share nothing; a rename carries the new title.
    void renameCarriesTitle()
    {
        auto owner = ownerWith({{1, kKey1}});
        Memo memo;
        memo.setId(4);
        memo.setName("old");
        command::note::RenameNote rename(&memo, "new", owner.get());
        QVERIFY(rename.prepare());
        const QJsonObject payload = rename.serialize().toObject();
        // The title travels encrypted, so it is read back with the memo's own key. The memo keeps
        // its old name: building the request does not rename it.
        DisplayInfo info(payload.value("display_info"), memo.key());
        QCOMPARE(info.name(), QStringLiteral("new"));
        QCOMPARE(memo.name(), QStringLiteral("old"));
        command::note::SaveNote save(&memo, owner.get());
        QVERIFY(!rename.isSame(&save));
        // Without an owner there is no group key to write with, so prepare refuses and nothing
        // would be sent.
        command::note::SaveNote keyless(&memo, nullptr);
        QVERIFY(!keyless.prepare());
    }

    void fullPathAndFolders()
    {
        Storage storage;
        auto *a = new Folder(storage.root());
        a->setName("A");
        a->setFolder(storage.root());
        storage.root()->append(a);
        auto *b = new Memo(a);
        b->setName("B");
        QSignalSpy folderSpy(b, &Node::folderChanged);
        b->setFolder(a);
        b->setFolder(a);
        // Setting the same folder a second time emits the signal again, so a listener must cope
        // with repeats.
        QCOMPARE(folderSpy.count(), 2);
        // The path follows the folder link upwards. The memo was not appended to A, so A's list of
        // children plays no part in it.
        QCOMPARE(b->fullPath(), storage.root()->name() + "/A/B");
        QCOMPARE(storage.root()->fullPath(), storage.root()->name());
        // An index on either side of the range gives null instead of reading past the list.
        QCOMPARE(a->value(-1), nullptr);
        QCOMPARE(a->value(a->count()), nullptr);
        Memo stranger;
        // Removing a node that is not a child does nothing.
        a->remove(&stranger);
        QCOMPARE(a->count(), 0);
    }

    void fileCreate()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Report.final.PDF");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2048, 'x'));
        // Closing flushes the data, so the size read from disk is the full 2048 bytes.
        file.close();
        File record;
        record.create(QUrl::fromLocalFile(path));
        QCOMPARE(record.name(), QStringLiteral("Report.final.PDF"));
        // The type is what follows the last dot, with its case kept: "Report.final.PDF" gives
        // "PDF", not "final.PDF" or "pdf".
        QCOMPARE(record.type(), QStringLiteral("PDF"));
        QCOMPARE(record.size(), QStringLiteral("2048"));
        QCOMPARE(record.keyFile().size(), 44);
    }

    void storage()
    {
        Storage storage;
        QCOMPARE(storage.root()->id(), 0);
        QCOMPARE(storage.root()->name(), QStringLiteral("Мои записи"));
        storage.root()->setOldKey(OldKey("root-key"));
        QPointer<Memo> child = new Memo(storage.root());
        storage.root()->append(child);
        NodeList list {new Memo, new Memo, new Memo};
        QPointer<Node> listed = list.first();
        // The storage takes the nodes over and leaves the caller's list empty, so they are not
        // owned from two sides.
        storage.setList(list);
        QVERIFY(list.isEmpty());
        QCOMPARE(storage.list().size(), 3);
        storage.clear();
        // Clearing deletes the nodes at once, without a turn of the event loop, so pointers to
        // them must not be used afterwards.
        QVERIFY(!child);
        QVERIFY(!listed);
        // The root and its key outlast the clearing; only what it held is gone.
        QCOMPARE(storage.root()->key(), QStringLiteral("root-key"));
        QVERIFY(!storage.canChange(nullptr));
    }

    // Rows move only through the model's own signals, also while the tree
    // already holds changes the server has not confirmed.
    void modelSnapshot()
    {
        Storage storage;
        Folder *root = storage.root();
        auto *sub = new Folder(root);
        sub->setFolder(root);
        root->append(sub);
        for (int i = 0; i < 3; ++i) {
            auto *memo = new Memo(root);
            memo->setName(QString::number(i));
            root->append(memo);
        }
        NodeModel model(root);
        // The tester listens to the model and checks at each signal that rows are added and
        // removed consistently.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 4);
        QVERIFY(model.isRoot());
        // The tree runs ahead of the model.
        auto *added = new Memo(root);
        root->append(added);
        // Row 1 is the memo "0", since the subfolder is in row 0. The tree now holds sub, "1", "2"
        // and the added memo, while the model still shows sub, "0", "1" and "2".
        Node *removed = root->value(1);
        root->remove(removed);
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.data(model.index(1, 0), NodeModel::NodeRole).value<Node *>(), removed);
        // The model catches up one step at a time: 4 rows become 5 with the new memo at index 4,
        // and then 4 again once the removed one is taken out.
        model.appendNode(added);
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(model.nodeAt(4), added);
        model.removeNode(removed);
        QCOMPARE(model.rowCount(), 4);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.changeNode(added);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.data(model.index(0, 0), NodeModel::IsFolderRole).toBool(), true);
        // The model serves its data through its own roles, so a view that asks for the standard
        // display text gets nothing.
        QVERIFY(!model.data(model.index(0, 0), Qt::DisplayRole).isValid());
        QCOMPARE(model.data(model.index(0, 0), NodeModel::SmallIconRole).toUrl(),
                 QUrl("qrc:/style/newStyle/pics/note/folder_small.png"));

        QSignalSpy current(&model, &NodeModel::currentFolderChanged);
        QSignalSpy rootSpy(&model, &NodeModel::isRootChanged);
        model.select(sub);
        // Selecting the folder already on show is announced again, hence two signals.
        model.select(sub);
        QCOMPARE(current.count(), 2);
        QCOMPARE(rootSpy.last().first().toBool(), false);
        QCOMPARE(model.rowCount(), 0);
        // A node of another folder does not join the rows on show.
        model.appendNode(added);
        QCOMPARE(model.rowCount(), 0);
        // A row whose node is gone answers nothing.
        model.select(root);
        // After selecting the root the rows are read from the tree again: sub, "1", "2" and the
        // added memo. The last row is thus the deleted one, and it must stay in the count while
        // giving no data.
        delete added;
        QVERIFY(!model.data(model.index(model.rowCount() - 1, 0), NodeModel::NameRole).isValid());
    }

    void typeTable()
    {
        // A number without a page of its own gives an empty address and is not taken for a folder.
        Type type(6);
        QVERIFY(type.page().isEmpty());
        QVERIFY(!type.isFolder());
        // A number written as a string is refused and sets the type to -1; the plain number 2 is
        // accepted below.
        type.fromJson(QJsonValue("2"));
        QCOMPARE(type.type(), -1);
        type.fromJson(QJsonValue(2));
        QCOMPARE(type.page(), QUrl("qrc:/qml/Note/AccountPage.qml"));
        QCOMPARE(BankCard().bigIcon(), QUrl("qrc:/style/newStyle/pics/note/bankcard_big.png"));
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestNotesRecords)
#include "tst_notes_records.moc"
