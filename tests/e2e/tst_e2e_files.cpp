// Files between two clients through our server and its file service: alice's
// real panes under the conversation host (wired to her link as the hub wires
// it), bob a second client with his own loader. Files of a few MiB cross the
// transfer's chunk boundary; both sides compare SHA-256 of the clear bytes.

#include "../conversations_files/FilePaneRig.h"

#include "FileLoader.h"
#include "ForwardDialog.h"
#include "HistoryCursor.h"
#include "ScriptedPrompt.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "Wnd_MsgHistory.h"

#include <QAccessible>
#include <QBuffer>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

using namespace TestSupport;
using FilePaneRig::Kind;

// Sends files both ways over one TestServer that serves every test here. Alice is the process-wide
// link, contact list and crypto with her panes under m_host; bob is a SignedInClient with separate
// stores. initTestCase signs both in, fetches the keys and opens alice's two panes, and the tests
// depend on that state. Alice sends by a simulated drop and the announcement lands in m_bobInbox;
// bob uploads and downloads with a FileLoader made in each test. Rows and events of earlier tests
// stay, so a test counts from a value taken beforehand or finds its file by storage key.
class TestEndToEndFiles : public QObject
{
    Q_OBJECT

private:
    // Declared first and so destroyed last: members go in reverse order, and cleanupTestCase has
    // let go of the host, the prompt and bob before that.
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<SignedInClient> m_bob;
    std::unique_ptr<Wnd_MsgHistory> m_host;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    QTemporaryDir m_dir;
    // Copies of the file events bob's client received, in order of arrival. Nothing clears the
    // list, so a test notes the count before it sends and then reads the last entry.
    QList<QJsonObject> m_bobInbox;

    WSClient *link() const { return WSClient::getInstance(); }
    // The cast gives both branches of the conditional one type; pointers to a user and to a chat
    // have none in common by themselves, though each converts to ZKBaseChat.
    ZKBaseChat *atAlice(Kind kind) const
    {
        ContactList *contacts = ContactList::getInstance();
        return kind == Kind::Dialog ? static_cast<ZKBaseChat *>(contacts->findUserById(FilePaneRig::kBob))
                                    : contacts->findChatById(FilePaneRig::kChatId);
    }
    // A dialog is found under the other person's id, so bob looks for kAlice where alice looks for
    // kBob. The chat has one id for both, but bob's record comes from his own contact list with
    // its own keys.
    ZKBaseChat *atBob(Kind kind) const
    {
        return kind == Kind::Dialog
            ? static_cast<ZKBaseChat *>(m_bob->contacts->findUserById(FilePaneRig::kAlice))
            : m_bob->contacts->findChatById(FilePaneRig::kChatId);
    }

    // Null until openChat has made the pane. model() and files() use the result unchecked, so they
    // may be called only after initTestCase has verified both panes.
    UserMessageWidget *dialogPane() const { return m_host->findChild<UserMessageWidget *>(); }
    ChatWidget *chatPane() const { return m_host->findChild<ChatWidget *>(); }
    QWidget *pane(Kind kind) const
    {
        return kind == Kind::Dialog ? static_cast<QWidget *>(dialogPane()) : chatPane();
    }
    ChatModel *model(Kind kind) const
    {
        return kind == Kind::Dialog ? dialogPane()->model() : chatPane()->model();
    }

    // The list is built afresh on each call, so a polling condition sees rows that were added or
    // replaced since its last try. Check it for emptiness before calling last().
    QList<UserFileMessage *> files(Kind kind) const
    {
        QList<UserFileMessage *> out;
        const ChatModel *m = model(kind);
        // One row can hold several records, so each row is expanded first and the records are then
        // filtered by type.
        for (int row = 0; row < m->rowCount(); ++row)
            for (BaseMessage *record : m->messagesAt(row))
                if (auto *file = dynamic_cast<UserFileMessage *>(record))
                    out.append(file);
        return out;
    }

    // Filters by command and keeps the order of arrival, so a dialog file does not disturb a count
    // of chat files.
    QList<QJsonObject> inbox(const QString &command) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject &event : m_bobInbox)
            if (event.value("command").toString() == command)
                out.append(event);
        return out;
    }

    static QString eventOf(Kind kind)
    {
        return kind == Kind::Dialog ? QStringLiteral("dialog_file_sent") : QStringLiteral("chat_file_sent");
    }

    // These are raw pointers into m_bob, so a loader made from them must not outlive him; the
    // tests keep theirs on the stack.
    FileLoader::Services bobsLoader() const { return {m_bob->settings.get(), m_bob->parameters.get()}; }

    // A desktop drop of one file on alice's pane.
    void drop(Kind kind, const QString &path)
    {
        // The events hold only a pointer to this data. sendEvent returns after the pane has
        // handled the event, so the data can live on the stack for both.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        // The drop asks first, as a person confirms it.
        m_prompt->clickNext(QStringLiteral("Отправить"));
        // Events go straight to the pane without the platform's drag handling, so the helper keeps
        // the order itself: enter first, and the drop only once the enter was accepted.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pane(kind), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pane(kind), &event);
        QVERIFY(event.isAccepted());
    }

    // Alice's host and her link, as the messaging hub connects them.
    void wireHost()
    {
        Wnd_MsgHistory *host = m_host.get();
        connect(link(), &WSClient::historyReceived, host, &Wnd_MsgHistory::historyReceived);
        connect(link(), &WSClient::history_chat_recv, host, &Wnd_MsgHistory::chatHistoryReceived);
        connect(link(), &WSClient::dialog_file_sent, host, &Wnd_MsgHistory::dialogFileReceived);
        connect(link(), &WSClient::chat_file_sent, host, &Wnd_MsgHistory::chatFileReceived);
        // From here on the direction turns, from the panes to the link. The only text alice writes
        // in these tests is the line before a forwarded file, which goes to the chat, so no signal
        // for dialog text is connected.
        connect(host, &Wnd_MsgHistory::sgGetHistory, link(), &WSClient::loadHistory);
        connect(host, &Wnd_MsgHistory::sgGetChatHistory, link(), &WSClient::loadChatHistory);
        connect(host, &Wnd_MsgHistory::sgMarkReaded, link(), &WSClient::sendReaded);
        connect(host, &Wnd_MsgHistory::sgMarkReadedChat, link(), &WSClient::sendReadedChat);
        connect(host, &Wnd_MsgHistory::sgSendDialogFile, link(), &WSClient::sendDialogFile);
        connect(host, &Wnd_MsgHistory::sgSendChatFile, link(), &WSClient::sendChatFile);
        connect(host, &Wnd_MsgHistory::sgNewChatMessage, link(), &WSClient::sendChatMessage);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        TestKeys::prepare(2);
        QString error;
        m_server = TestServer::started(FilePaneRig::fixture(100 * 1024 * 1024), &error);
        QVERIFY2(m_server, qPrintable(error));
        QVERIFY(DialogRig::signIn(link(), *m_server, "alice", "alice-pass"));
        m_bob = std::make_unique<SignedInClient>(QStringLiteral("quorvel-e2e-files-bob"));
        QVERIFY(m_bob->signIn(*m_server, "bob", "bob-pass"));
        // Both signals have the same signature, so one loop can connect them. The lambda copies
        // the object at once, and the inbox does not depend on how long the sender keeps it.
        for (auto signal : {&WSClient::dialog_file_sent, &WSClient::chat_file_sent})
            connect(m_bob->client.get(), signal, this,
                    [this](QJsonObject *event) { m_bobInbox.append(*event); });

        // The keys, as opening each conversation gets them.
        ZK_Crypt *crypt = ZK_Crypt::getInstance();
        // await turns a request that answers through a callback into a step that must succeed
        // before the next one starts.
        QVERIFY(DialogRig::await([&](auto done) {
            crypt->getGroupKey(static_cast<ZK_User *>(atAlice(Kind::Dialog)), done, this);
        }));
        QVERIFY(DialogRig::await(
            [&](auto done) { crypt->getChatKey(static_cast<ZK_Chat *>(atAlice(Kind::Group)), done, this); }));
        QVERIFY(DialogRig::await([&](auto done) {
            m_bob->crypt->getGroupKey(static_cast<ZK_User *>(atBob(Kind::Dialog)), done, this);
        }));
        QVERIFY(DialogRig::await([&](auto done) {
            m_bob->crypt->getChatKey(static_cast<ZK_Chat *>(atBob(Kind::Group)), done, this);
        }));
        // The dialog tests start from two separate key stores that agree on the newest key.
        QCOMPARE(atBob(Kind::Dialog)->lastGroupKey(), atAlice(Kind::Dialog)->lastGroupKey());

        m_prompt = std::make_unique<ScriptedPrompt>();
        m_host = std::make_unique<Wnd_MsgHistory>();
        // Must come before openChat: opening a conversation asks for its history by signal, and a
        // signal nobody is connected to is lost, so the wait for the history frames would run out.
        wireHost();
        m_host->resize(900, 650);
        m_host->show();
        m_host->openChat(atAlice(Kind::Dialog));
        m_host->openChat(atAlice(Kind::Group));
        QVERIFY(dialogPane() && chatPane());
        // First the requests must have reached the server, then the models must have finished
        // loading. A model that is not loading could also be one that has not asked yet.
        QTRY_VERIFY(!m_server->framesOf("historyLoad").isEmpty()
                    && !m_server->framesOf("historyChatLoad").isEmpty());
        QTRY_VERIFY(!model(Kind::Dialog)->isLoading() && !model(Kind::Group)->isLoading());
    }

    void cleanupTestCase()
    {
        // The host goes first, while the link and the prompt it works with still exist. The link
        // is a singleton this class does not own, so it is stopped, not destroyed, before the
        // server goes with the members.
        m_host.reset();
        m_prompt.reset();
        m_bob.reset();
        link()->stop();
    }

    void aliceSendsBobDecrypts_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("size");
        // Past three chunk boundaries, and not on one.
        QTest::newRow("dialog") << Kind::Dialog << 3 * 1024 * 1024 + 4321;
        // 2097152 + 17 = 2097169 bytes: two whole MiB and a tail of 17 bytes, so a lost or padded
        // tail would change the hash.
        QTest::newRow("group chat") << Kind::Group << 2 * 1024 * 1024 + 17;
    }

    void aliceSendsBobDecrypts()
    {
        QFETCH(Kind, kind);
        QFETCH(int, size);
        const QByteArray bytes = FilePaneRig::pattern(size, size);
        // The kind is part of the name because both data rows write into the same directory, which
        // lasts for the whole run.
        const QString path
            = FilePaneRig::writeFile(m_dir.filePath(FilePaneRig::kindName(kind) + ".bin"), bytes);
        const int before = inbox(eventOf(kind)).size();
        drop(kind, path);
        // A failed QVERIFY inside drop() leaves only drop(), so the test has to stop itself here
        // and not wait for a file that was never sent.
        if (QTest::currentTestFailed())
            return;
        // Alice's own row appears at once with a negative id, and the server's row with a positive
        // id takes its place later. This is checked before waiting for bob's event, because by
        // then the first row may be gone.
        QTRY_VERIFY_WITH_TIMEOUT(!files(kind).isEmpty() && files(kind).last()->id() < 0,
                                 QuorvelTest::kEventWait);

        QTRY_COMPARE_WITH_TIMEOUT(inbox(eventOf(kind)).size(), before + 1, 60000);
        const QJsonObject event = inbox(eventOf(kind)).last();
        QCOMPARE(event.value("from").toInt(), FilePaneRig::kAlice);
        // "msg" is JSON text inside the event's JSON, hence the second parse. Its "key" names the
        // stored file at the service and is no encryption key; the event's "key_version" tells
        // which of those was used.
        const QJsonObject meta = QJsonDocument::fromJson(event.value("msg").toString().toUtf8()).object();
        const QString key = meta.value("key").toString();
        // "size" is the file's own, as bob's file manager will show it once
        // saved (not that of the encrypted copy the service stored).
        QCOMPARE(meta.value("size").toVariant().toInt(), size);

        // alice: the server's row alone.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // Counts rows with this storage key and a server id. If the ids are 12 and then
                // -3, with 12 matching, rows is 1 but the last id is still negative, so the wait
                // goes on until the local row is gone.
                int rows = 0;
                for (const UserFileMessage *file : files(kind))
                    rows += file->fileInfo().key == key && file->id() > 0 ? 1 : 0;
                return rows == 1 && files(kind).last()->id() > 0;
            }(),
            QuorvelTest::kEventWait);

        // bob downloads with his own loader, asking for the keys he lacks
        // (alice writes under a version she made).
        if (kind == Kind::Dialog)
            QVERIFY(DialogRig::await([&](auto done) {
                m_bob->crypt->getGroupKey(static_cast<ZK_User *>(atBob(kind)), done, this);
            }));
        else
            QVERIFY(DialogRig::await([&](auto done) {
                m_bob->crypt->getChatKey(static_cast<ZK_Chat *>(atBob(kind)), done, this);
            }));
        FileLoader loader(atBob(kind), FilePaneRig::kBob, QString(), bobsLoader());
        QSignalSpy done(&loader, &FileLoader::sgDownloadCompleted);
        // The version comes from the event, not from bob's newest key, since the file opens only
        // with the key it was written under.
        loader.downloadFile(key, true, event.value("key_version").toInt());
        QVERIFY(done.wait(60000));
        // A QTemporaryFile is by default deleted from disk with its object, so holding the shared
        // pointer keeps the file there while it is hashed by name.
        const auto clear = done.first().at(0).value<QSharedPointer<QTemporaryFile>>();
        QCOMPARE(FilePaneRig::fileSha256(clear->fileName()), FilePaneRig::sha256(bytes));
    }

    // Guards: a key version the server made and handed out (here in a key
    // answer) became the newest, and alice's next file went up under it.
    // Now the file goes under a version of her own, and bob still opens it.
    void fileIsNeverSentUnderTheServersKey_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("dialog") << Kind::Dialog;
        QTest::newRow("group chat") << Kind::Group;
    }

    void fileIsNeverSentUnderTheServersKey()
    {
        QFETCH(Kind, kind);
        // The test knows this key byte for byte, so it can later try to open the stored file with
        // exactly what the server holds.
        const QByteArray serverKey(32, 'S');
        // Each copy is wrapped for one person's public key. Only the dialog branch uses them;
        // addChatKey takes the key itself.
        const QByteArray aliceCopy = PeerCrypto::wrapKey(serverKey, TestKeys::pair(0).publicPem);
        const QByteArray bobCopy = PeerCrypto::wrapKey(serverKey, TestKeys::pair(1).publicPem);
        Organisation &organisation = m_server->organisation();
        ZK_Crypt *crypt = ZK_Crypt::getInstance();
        // alice's program as it runs: written only under keys the server cannot know.
        int version = -1;
        if (kind == Kind::Dialog) {
            version = organisation.addDialogKey(FilePaneRig::kAlice, FilePaneRig::kBob, aliceCopy, bobCopy,
                                                QDateTime::currentDateTimeUtc());
            QVERIFY(DialogRig::await(
                [&](auto done) { crypt->getGroupKey(static_cast<ZK_User *>(atAlice(kind)), done, this); }));
        } else {
            version = organisation.addChatKey(FilePaneRig::kChatId, serverKey);
            QVERIFY(DialogRig::await(
                [&](auto done) { crypt->getChatKey(static_cast<ZK_Chat *>(atAlice(kind)), done, this); }));
        }
        QCOMPARE(atAlice(kind)->groupKey(version), serverKey);
        // Without this the test could pass for nothing: the server's key must be alice's newest,
        // so that simply taking the newest would pick it.
        QCOMPARE(atAlice(kind)->maxKeyVersion(), version);

        const QByteArray bytes = FilePaneRig::pattern(64 * 1024 + 5, 7);
        const QString path
            = FilePaneRig::writeFile(m_dir.filePath(FilePaneRig::kindName(kind) + "-own-key.bin"), bytes);
        const int before = inbox(eventOf(kind)).size();
        drop(kind, path);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(inbox(eventOf(kind)).size(), before + 1, 60000);
        const QJsonObject event = inbox(eventOf(kind)).last();
        const int used = event.value("key_version").toInt();
        // Another number alone does not prove another key, so the stored blob is also opened with
        // both keys below.
        QVERIFY(used != version);
        const QString key = QJsonDocument::fromJson(event.value("msg").toString().toUtf8())
                                .object()
                                .value("key")
                                .toString();
        const QByteArray blob = m_server->files().blob(key);
        QVERIFY(!blob.isEmpty());
        // The parameter is an encryption key and hides the outer key, which is the storage name. A
        // refused decryption gives an empty array and a wrong key may give garbage; both differ
        // from the bytes sent.
        const auto opened = [&blob](const QByteArray &key) {
            QBuffer in;
            // QBuffer ignores setData once it is open, so the blob goes in first. New buffers on
            // each call let the second try read from the start again.
            in.setData(blob);
            QBuffer out;
            in.open(QIODevice::ReadOnly);
            out.open(QIODevice::WriteOnly);
            return ZK_Crypt::decrypt(&in, &out, key) ? out.data() : QByteArray();
        };
        QVERIFY(opened(serverKey) != bytes);
        // Belongs with the check before it: since the blob opens under alice's own key, the
        // failure with the server's key cannot come from a damaged blob.
        QCOMPARE(opened(atAlice(kind)->groupKey(used)), bytes);

        // bob asks for the keys he lacks and opens it with his own loader.
        if (kind == Kind::Dialog)
            QVERIFY(DialogRig::await([&](auto done) {
                m_bob->crypt->getGroupKey(static_cast<ZK_User *>(atBob(kind)), done, this);
            }));
        else
            QVERIFY(DialogRig::await([&](auto done) {
                m_bob->crypt->getChatKey(static_cast<ZK_Chat *>(atBob(kind)), done, this);
            }));
        FileLoader loader(atBob(kind), FilePaneRig::kBob, QString(), bobsLoader());
        QSignalSpy done(&loader, &FileLoader::sgDownloadCompleted);
        loader.downloadFile(key, true, used);
        QVERIFY(done.wait(60000));
        const auto clear = done.first().at(0).value<QSharedPointer<QTemporaryFile>>();
        QCOMPARE(FilePaneRig::fileSha256(clear->fileName()), FilePaneRig::sha256(bytes));
    }

    void bobSendsAliceSaves_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("dialog") << Kind::Dialog;
        QTest::newRow("group chat") << Kind::Group;
    }

    void bobSendsAliceSaves()
    {
        QFETCH(Kind, kind);
        const QByteArray bytes = FilePaneRig::pattern(1024 * 1024 + 99, 42);
        const QString path
            = FilePaneRig::writeFile(m_dir.filePath(FilePaneRig::kindName(kind) + "-from-bob.dat"), bytes);

        // bob's own loader uploads; his client announces it.
        FileLoader loader(atBob(kind), FilePaneRig::kBob, QString(), bobsLoader());
        QSignalSpy uploaded(&loader, &FileLoader::sgUploadComplete);
        loader.sendFileByPath(path);
        QVERIFY(uploaded.wait(60000));
        // Uploading tells alice nothing by itself. The announcement needs this description of the
        // stored file and the key version, taken from the same loader after its upload.
        const QJsonObject info = uploaded.first().at(0).toJsonObject();
        if (kind == Kind::Dialog)
            m_bob->client->sendDialogFile(FilePaneRig::kAlice, info, loader.keyVersion());
        else
            m_bob->client->sendChatFile(FilePaneRig::kChatId, info, loader.keyVersion());

        // alice's row, through the host.
        UserFileMessage *row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // Matched by storage key, as the pane still holds the files of earlier tests.
                for (UserFileMessage *file : files(kind))
                    if (file->fileInfo().key == info.value("key").toString())
                        row = file;
                return row != nullptr;
            }(),
            QuorvelTest::kEventWait);
        QCOMPARE(row->senderId(), FilePaneRig::kBob);

        // Her double-click downloads it; she saves it under a name of her choice.
        const QString target = m_dir.filePath(FilePaneRig::kindName(kind) + "-saved.dat");
        // The answers are set before the download starts, so the dialogs find them waiting.
        // Clearing the seen titles matters for the second data row: the first leaves the same
        // title behind, and the wait below would end at once.
        m_prompt->clearSeen();
        m_prompt->chooseNext(target);
        // The two panes label the refusal differently, "No" in the dialog and "Нет" in the chat.
        m_prompt->clickNext(kind == Kind::Dialog ? QStringLiteral("No") : QStringLiteral("Нет"));
        row->startDownload();
        // This question is taken as the sign that the file has been saved, so the hash is read
        // only after it.
        QTRY_VERIFY_WITH_TIMEOUT(m_prompt->titles().contains(QStringLiteral("Открыть файл")), 60000);
        QCOMPARE(FilePaneRig::fileSha256(target), FilePaneRig::sha256(bytes));
    }
    // A file bob sent alice, forwarded by her to the team chat: it goes up
    // again under the chat's key, after a line naming bob, and bob opens it
    // there with his own keys.
    void forwardedFileOpensInTheChat()
    {
        const QByteArray bytes = FilePaneRig::pattern(300 * 1024 + 7, 9);
        const QString path = FilePaneRig::writeFile(m_dir.filePath("smeta.dat"), bytes);
        FileLoader upload(atBob(Kind::Dialog), FilePaneRig::kBob, QString(), bobsLoader());
        QSignalSpy uploaded(&upload, &FileLoader::sgUploadComplete);
        upload.sendFileByPath(path);
        QVERIFY(uploaded.wait(60000));
        const QJsonObject info = uploaded.first().at(0).toJsonObject();
        m_bob->client->sendDialogFile(FilePaneRig::kAlice, info, upload.keyVersion());
        UserFileMessage *row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (UserFileMessage *file : files(Kind::Dialog))
                    if (file->fileInfo().key == info.value("key").toString())
                        row = file;
                return row != nullptr;
            }(),
            QuorvelTest::kEventWait);

        // "Переслать" in the file's menu (the menu key on it).
        QVERIFY(dialogPane()->view()->cursor()->perform(row, QAccessibleActionInterface::showMenuAction()));
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = dialogPane()->findChild<QMenu *>(QStringLiteral("customMenu")))
                    && menu->isVisible());
        // With a single entry, first() can only be the forwarding one. A second entry would call
        // for a lookup here.
        QCOMPARE(menu->actions().size(), 1);
        menu->actions().first()->trigger();
        // trigger() runs the action without the click that would normally close the menu.
        menu->close();
        ForwardDialog *chooser = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((chooser = m_host->findChild<ForwardDialog *>()) && chooser->isVisible(),
                                 60000);
        QVERIFY(chooser->setTicked(QStringLiteral("Команда"), true));
        // Both starting points are set just before the click: the inbox count, and an emptied
        // frame log, so that the text frames read at the end belong to this forward.
        const int before = inbox(eventOf(Kind::Group)).size();
        m_server->clearFrames();
        chooser->forwardButton()->click();

        QTRY_COMPARE_WITH_TIMEOUT(inbox(eventOf(Kind::Group)).size(), before + 1, 60000);
        const QJsonObject event = inbox(eventOf(Kind::Group)).last();
        QCOMPARE(event.value("from").toInt(), FilePaneRig::kAlice);
        const QJsonObject meta = QJsonDocument::fromJson(event.value("msg").toString().toUtf8()).object();
        // A new storage key shows that the file was uploaded again; the first copy is encrypted
        // under the dialog's key, not the chat's.
        QVERIFY(meta.value("key").toString() != info.value("key").toString());
        const int version = event.value("key_version").toInt();
        QVERIFY(DialogRig::await([&](auto done) {
            m_bob->crypt->getChatKey(static_cast<ZK_Chat *>(atBob(Kind::Group)), done, this);
        }));
        FileLoader loader(atBob(Kind::Group), FilePaneRig::kBob, QString(), bobsLoader());
        QSignalSpy done(&loader, &FileLoader::sgDownloadCompleted);
        loader.downloadFile(meta.value("key").toString(), true, version);
        QVERIFY(done.wait(60000));
        const auto clear = done.first().at(0).value<QSharedPointer<QTemporaryFile>>();
        QCOMPARE(FilePaneRig::fileSha256(clear->fileName()), FilePaneRig::sha256(bytes));

        // The line before it names bob and the file.
        const QList<TestSupport::ReceivedFrame> texts = m_server->framesOf("chatSendMsg");
        QCOMPARE(texts.size(), 1);
        const QJsonObject line = texts.first().json;
        // The frame holds encrypted text, so it is opened with the key version it names, taken
        // from alice's record of the chat.
        QString said = DialogRig::unseal(line.value("msg").toString(),
                                         atAlice(Kind::Group)->groupKey(line.value("key_version").toInt()));
        // Keeps what stands before the first null character. With three letters and then a null,
        // indexOf gives 3 and left(3) keeps the letters; with no null it gives -1 and the full
        // length is used.
        said = said.left(said.indexOf(QChar(0)) < 0 ? said.size() : said.indexOf(QChar(0)));
        QCOMPARE(said, QStringLiteral("Переслано от Борис:\nsmeta.dat"));
    }
};

// The .moc include has to follow because a Q_OBJECT class defined in a .cpp gets its meta-object
// code from there.
QUORVEL_TEST_MAIN(TestEndToEndFiles)
#include "tst_e2e_files.moc"
