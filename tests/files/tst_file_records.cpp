/*
 * Checks how file records received as JSON become FileItemModel objects, and how DownloadManager
 * takes such an item from a request to a saved, decrypted file. A test server runs for the whole
 * suite with one client signed in to it, and the tests share both, along with a temporary folder.
 * The record tests build models straight from literal JSON. The queue tests store an encrypted
 * file on the server, hand its record to a fresh DownloadManager and follow the outcome through
 * signals and the folder's contents. Chat keys stay with the shared client between tests, so a
 * test that depends on a key being present or absent is sensitive to what ran before it.
 */
#include "ContactList.h"
#include "DownloadManager.h"
#include "FileItemModel.h"
#include "FileService.h"
#include "FilesRig.h"
#include "FixtureEditor.h"
#include "Parameters.h"
#include "PeerCrypto.h"
#include "Settings.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "TestServer.h"
#include "WSClient.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"

#include <QtTest>

using namespace TestSupport;
using FileSystem::FileItemModel;
using FileSystem::FileItemPtr;

namespace {

using namespace FilesTests;

// Returns a marker instead of an empty array when the file can't be opened, so a missing file
// shows up in a failed comparison as something other than an empty one.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

// Qt Test runs the private slots in declaration order, and that order matters here.
// queueDownloadsAfterOneKeyRequest expects exactly one key request, so it has to run before the
// tests that install the version 1 key with setGroupKey; after them the key would be at hand and
// no request would be counted.
class TestFileRecords : public QObject
{
    Q_OBJECT

private:
    // Declared ahead of the client so that, even without cleanupTestCase, members are destroyed in
    // reverse and the client goes before the server it is connected to.
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<ClientRig> m_rig;
    // Removed with its contents when the test object is destroyed. The tests share it, so each
    // uses its own file names; a leftover from another test would upset the checks that no file
    // exists.
    QTemporaryDir m_dir;

    // A file of the chat stored by the server itself, as another member sent it.
    QJsonObject storedChatFile(const QByteArray &content, int keyVersion, int fileId = 1)
    {
        // The blob is encrypted with kChatKey whatever keyVersion says. The version goes only into
        // the record, which lets a test name a key the client does not get while the stored file
        // itself is sound.
        const QString key = m_server->files().store(2, QStringLiteral("plan.txt"),
                                                    PeerCrypto::encryptBlob(content, kChatKey));
        m_server->files().shareWithChat(key, kChatId);
        // The size is that of the clear content, not of the encrypted blob on the server.
        return {
            {"file_id", fileId},         {"name", "plan.txt"}, {"size", content.size()}, {"my", 0},
            {"account_id", 2},           {"user_id", 2},       {"chat_id", kChatId},     {"time", 1700000000},
            {"key_version", keyVersion}, {"file_key", key}};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        TestKeys::prepare(2);
        QString error;
        m_server = TestServer::started(fixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        // The client comes after the server because signIn needs one that is already running.
        m_rig = std::make_unique<ClientRig>();
        QVERIFY(m_rig->signIn(*m_server, "alice", "alice-pass"));
        // Later tests call methods on the result of findChatById(kChatId) without a null check, so
        // the chat has to be known from here on.
        QVERIFY(m_rig->contacts->findChatById(kChatId));
        // Confirms that downloads will go to this test server's file service.
        QCOMPARE(m_rig->parameters->getFilesUrl(), m_server->files().baseUrl());
    }

    void cleanupTestCase()
    {
        m_rig.reset();
        m_server.reset();
    }

    void record_data()
    {
        // Each value streamed into a row must have exactly its column's type. That is why the enum
        // is cast to int and the sizes are written as qint64(0): a plain 0 would be an int and
        // would not match the column.
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("isChat");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("name");
        // Sender and recipient are both 7, which makes it a favourite even though "my" is 1, the
        // value that gives Outgoings in the next row. A chat_id of 0 counts as no chat.
        QTest::newRow("own favourite beats outgoing")
            << QJsonObject {{"my", 1}, {"chat_id", 0}, {"account_id", 7}, {"user_id", 7}, {"name", "a"}}
            << int(FileSystem::Favorites) << false << qint64(0) << "a";
        QTest::newRow("sent") << QJsonObject {{"my", 1}, {"account_id", 1}, {"user_id", 2}, {"name", "b"}}
                              << int(FileSystem::Outgoings) << false << qint64(0) << "b";
        QTest::newRow("received without my") << QJsonObject {{"account_id", 2}, {"user_id", 1}}
                                             << int(FileSystem::Incomings) << false << qint64(0) << "";
        // A "my" of 2 is neither sent nor received, so the type stays NoType, while the chat_id
        // alone is enough to set isChat.
        QTest::newRow("other my in a chat") << QJsonObject {{"my", 2}, {"chat_id", 100}, {"user_id", 2}}
                                            << int(FileSystem::NoType) << true << qint64(0) << "";
        // Numeric fields are accepted as text, so "1024" gives 1024, but a number is not turned
        // into a name: 5 leaves it empty.
        QTest::newRow("numbers as text, name as number")
            << QJsonObject {{"my", "0"}, {"size", "1024"}, {"name", 5}, {"account_id", "2"}, {"user_id", "1"}}
            << int(FileSystem::Incomings) << false << qint64(1024) << "";
    }
    void record()
    {
        QFETCH(QJsonObject, json);
        QFETCH(int, type);
        QFETCH(bool, isChat);
        QFETCH(qint64, size);
        QFETCH(QString, name);
        FileItemModel model(json, m_rig->contacts.get());
        QCOMPARE(int(model.data.type), type);
        QCOMPARE(model.data.isChat, isChat);
        QCOMPARE(model.data.size, size);
        QCOMPARE(model.data.name, name);
        QCOMPARE(model.progress, qint64(0));
    }

    void conversationLookup()
    {
        // A chat file of a known chat belongs to the chat; of an unknown chat,
        // to its known sender; a dialog file of an unknown contact asks for it.
        FileItemModel chatFile({{"chat_id", kChatId}, {"user_id", 2}}, m_rig->contacts.get());
        // The cast gives both sides of QCOMPARE the same pointer type, as the conversation is held
        // as the base class.
        QCOMPARE(chatFile.data.conversation.data(),
                 static_cast<ZKBaseChat *>(m_rig->contacts->findChatById(kChatId)));
        FileItemModel strayChat({{"chat_id", 999}, {"user_id", 2}, {"my", 0}}, m_rig->contacts.get());
        QCOMPARE(strayChat.data.conversation.data(),
                 static_cast<ZKBaseChat *>(m_rig->contacts->findUserById(2)));

        FileItemModel unknownContact({{"user_id", 77}, {"file_id", 5}}, m_rig->contacts.get());
        QSignalSpy asks(&unknownContact, &FileItemModel::sgGetContact);
        unknownContact.checkKeys();
        QCOMPARE(asks.count(), 1);
        // The signal carries the user id first and the file id second.
        QCOMPARE(asks.first(), (QVariantList {77, 5}));
        QVERIFY(!unknownContact.updateKeys());

        // With neither the chat nor the sender known, no contact is requested, unlike the dialog
        // file above, and the type is NoType although "my" is 0.
        FileItemModel unknownChat({{"chat_id", 999}, {"user_id", 77}, {"my", 0}}, m_rig->contacts.get());
        QSignalSpy chatAsks(&unknownChat, &FileItemModel::sgGetContact);
        unknownChat.checkKeys();
        QCOMPARE(chatAsks.count(), 0);
        QCOMPARE(int(unknownChat.data.type), int(FileSystem::NoType));
    }

    void progress_data()
    {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("progress");
        QTest::addColumn<int>("emitted");
        // Progress is a whole percentage: 512 of 2048 gives 25, and 1 of 3 gives 33 with the
        // fraction dropped.
        QTest::newRow("a quarter") << qint64(512) << qint64(2048) << qint64(25) << 1;
        QTest::newRow("a third truncated") << qint64(1) << qint64(3) << qint64(33) << 1;
        QTest::newRow("length unknown keeps the figure") << qint64(500) << qint64(-1) << qint64(40) << 0;
        QTest::newRow("zero total keeps the figure") << qint64(0) << qint64(0) << qint64(40) << 0;
    }
    void progress()
    {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(qint64, progress);
        QFETCH(int, emitted);
        FileItemModel model(QJsonObject {}, m_rig->contacts.get());
        // Sets a starting figure of 40 before the spy exists, so this signal isn't counted. Rows
        // with a total of -1 or 0 must leave the 40 in place and emit nothing.
        model.setLoadProgress(40, 100);
        QSignalSpy spy(&model, &FileItemModel::sgLoadProgress);
        model.setLoadProgress(received, total);
        QCOMPARE(model.progress, progress);
        QCOMPARE(spy.count(), emitted);
        QSignalSpy finished(&model, &FileItemModel::sgDownoadFinish);
        model.downoadFinish();
        QCOMPARE(model.progress, qint64(0));
        QCOMPARE(finished.count(), 1);
    }

    void queueDownloadsAfterOneKeyRequest()
    {
        const QByteArray content = "the plan, in clear";
        const FileItemPtr file = FileItemPtr::create(storedChatFile(content, 1), m_rig->contacts.get());
        const QString target = m_dir.filePath(QStringLiteral("plan-saved.txt"));
        QFile old(target);
        // The old text is 36 bytes and the new one 18, so overwriting without truncation would
        // leave a tail that the content check catches.
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old content, longer than the new one") > 0);
        old.close();
        FileSystem::DownloadManager queue(m_rig->download());
        QSignalSpy opened(&queue, &FileSystem::DownloadManager::sgOpenFile);
        QSignalSpy errors(&queue, &FileSystem::DownloadManager::sgErrorMsg);
        QSignalSpy finished(file.data(), &FileItemModel::sgDownoadFinish);
        // Drops the frames recorded so far, so the getChatKey count covers only this test.
        m_server->clearFrames();
        queue.addFile(target, file);
        QVERIFY(queue.contains(file->data.fileKey));
        QVERIFY(opened.wait(QuorvelTest::kEventWait));
        QCOMPARE(opened.first().first().toString(), target);
        QCOMPARE(contentOf(target), content);
        QCOMPARE(m_server->framesOf("getChatKey").size(), 1);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(file->progress, qint64(0));
        QVERIFY(!queue.contains(file->data.fileKey));

        // Now the key is at hand: no second request.
        const QString again = m_dir.filePath(QStringLiteral("plan-again.txt"));
        queue.addFile(again, file);
        // wait() reacts only to a signal emitted after it starts, so this also relies on
        // sgOpenFile not being emitted from inside addFile, even when the key is already known.
        QVERIFY(opened.wait(QuorvelTest::kEventWait));
        QCOMPARE(m_server->framesOf("getChatKey").size(), 1);
        QCOMPARE(contentOf(again), content);
    }

    void queueReportsMissingKeyOnce()
    {
        // Only the record asks for key version 9; the file is stored and shared as usual, so the
        // error expected here concerns the key and not the file.
        const FileItemPtr file = FileItemPtr::create(storedChatFile("x", 9), m_rig->contacts.get());
        FileSystem::DownloadManager queue(m_rig->download());
        QSignalSpy errors(&queue, &FileSystem::DownloadManager::sgErrorMsg);
        QSignalSpy opened(&queue, &FileSystem::DownloadManager::sgOpenFile);
        queue.addFile(m_dir.filePath(QStringLiteral("never.txt")), file);
        QVERIFY(errors.wait(QuorvelTest::kEventWait));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().at(0).toString(), QStringLiteral("Отсутствует ключ шифрования"));
        QVERIFY(errors.first().at(1).toString().contains(QStringLiteral("\nBосстановите")));
        QCOMPARE(file->progress, qint64(0));
        QVERIFY(!queue.contains(file->data.fileKey));
        QCOMPARE(opened.count(), 0);
    }

    void queueWithoutConversation()
    {
        const FileItemPtr file = FileItemPtr::create(
            QJsonObject {{"file_id", 3}, {"user_id", 4242}, {"file_key", "k"}, {"key_version", 1}},
            m_rig->contacts.get());
        FileSystem::DownloadManager queue(m_rig->download());
        QSignalSpy errors(&queue, &FileSystem::DownloadManager::sgErrorMsg);
        queue.addFile(m_dir.filePath(QStringLiteral("nobody.txt")), file);
        // Checked without waiting: with no conversation to take a key from, the error must be
        // raised inside addFile itself, and nothing may stay queued.
        QCOMPARE(errors.count(), 1);
        QVERIFY(!queue.contains(QStringLiteral("k")));
    }

    void queueDropsFailedDownload()
    {
        const FileItemPtr file
            = FileItemPtr::create(storedChatFile("to be damaged", 1), m_rig->contacts.get());
        // Installing the key up front leaves the damaged content as the only cause of failure and
        // keeps the test independent of keys left by earlier ones.
        m_rig->contacts->findChatById(kChatId)->setGroupKey(1,
                                                            {QDateTime::currentDateTime(), true, kChatKey});
        m_server->files().script(FileService::Script::Corrupt);
        FileSystem::DownloadManager queue(m_rig->download());
        QSignalSpy finished(file.data(), &FileItemModel::sgDownoadFinish);
        QSignalSpy opened(&queue, &FileSystem::DownloadManager::sgOpenFile);
        queue.addFile(m_dir.filePath(QStringLiteral("damaged.txt")), file);
        QVERIFY(queue.contains(file->data.fileKey));
        // sgDownoadFinish is emitted for a failed download too, so it marks the end here, while
        // the absence of sgOpenFile and of the target file shows that nothing was saved.
        QVERIFY(finished.wait(QuorvelTest::kEventWait));
        QVERIFY(!queue.contains(file->data.fileKey));
        QCOMPARE(opened.count(), 0);
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("damaged.txt"))));
    }

    // A file chosen again while it downloads: one download, and both chosen
    // paths get the file; the newest is offered to open.
    void sameFileTwiceSavesToBothPaths()
    {
        const FileItemPtr file = FileItemPtr::create(storedChatFile("twice", 1), m_rig->contacts.get());
        m_rig->contacts->findChatById(kChatId)->setGroupKey(1,
                                                            {QDateTime::currentDateTime(), true, kChatKey});
        FileSystem::DownloadManager queue(m_rig->download());
        QSignalSpy opened(&queue, &FileSystem::DownloadManager::sgOpenFile);
        QSignalSpy finished(file.data(), &FileItemModel::sgDownoadFinish);
        const QString first = m_dir.filePath(QStringLiteral("first.txt"));
        const QString second = m_dir.filePath(QStringLiteral("second.txt"));
        queue.addFile(first, file);
        queue.addFile(second, file);
        // Repeats a path already queued; it must neither start another loader nor cause a second
        // offer to open.
        queue.addFile(second, file);
        // Loaders are children of the queue, so counting them counts the downloads under way. The
        // key was set above, so the loader already exists when addFile returns.
        QCOMPARE(queue.findChildren<FileLoader *>().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!queue.contains(file->data.fileKey) && opened.count() == 1,
                                 QuorvelTest::kEventWait);
        QCOMPARE(opened.first().first().toString(), second);
        QCOMPARE(contentOf(first), QByteArray("twice"));
        QCOMPARE(contentOf(second), QByteArray("twice"));
        QCOMPARE(finished.count(), 1);
        // Polled rather than compared at once, since a loader may be deleted only after further
        // events are processed.
        QTRY_COMPARE_WITH_TIMEOUT(queue.findChildren<FileLoader *>().size(), 0, QuorvelTest::kEventWait);
    }

    void clearWhileWaitingForKeys()
    {
        const FileItemPtr file = FileItemPtr::create(storedChatFile("waiting", 1), m_rig->contacts.get());
        // Without keys the download has to wait for a key request, which is the state clear() is
        // tested in.
        m_rig->contacts->findChatById(kChatId)->setGroupKeys({});
        FileSystem::DownloadManager queue(m_rig->download());
        QSignalSpy opened(&queue, &FileSystem::DownloadManager::sgOpenFile);
        QSignalSpy errors(&queue, &FileSystem::DownloadManager::sgErrorMsg);
        // Read before addFile so the key request can be recognised by its id; another crypt task
        // started in between would take that id instead.
        const int task = m_rig->crypt->nextTaskId();
        queue.addFile(m_dir.filePath(QStringLiteral("cleared.txt")), file);
        QVERIFY(m_rig->crypt->hasTask(task));
        queue.clear();
        // Lets the key request finish before checking for silence. Right after clear() the counts
        // would be zero anyway and would prove nothing about a late reply.
        QTRY_VERIFY_WITH_TIMEOUT(!m_rig->crypt->hasTask(task), QuorvelTest::kEventWait);
        QCOMPARE(opened.count() + errors.count(), 0);
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("cleared.txt"))));
    }

    void saveFailureKeepsTheOldFile()
    {
        FileSystem::DownloadManager queue(m_rig->download());
        QSignalSpy opened(&queue, &FileSystem::DownloadManager::sgOpenFile);
        // QTemporaryFile deletes its file on destruction, not on close(). Closing therefore
        // flushes "new" to disk, and the pointer held here keeps the source in existence until the
        // test ends.
        auto source = QSharedPointer<QTemporaryFile>::create();
        QVERIFY(source->open());
        source->write("new");
        source->close();
        // A folder in the way: the copy cannot replace it.
        const QString target = m_dir.filePath(QStringLiteral("a-folder"));
        QVERIFY(QDir().mkpath(target));
        QSignalSpy errors(&queue, &FileSystem::DownloadManager::sgErrorMsg);
        // Has to precede saveFile. It also acts as a check, because Qt Test fails the test if the
        // expected message never appears.
        QTest::ignoreMessage(QtCriticalMsg, "Failed to copy file");
        // Calls the saving step directly, with no download or key involved, so the folder at the
        // target is the only obstacle.
        queue.saveFile(target, source);
        QVERIFY(errors.wait(20000));
        QVERIFY(errors.first().at(1).toString().contains(target));
        QCOMPARE(opened.count(), 0);
        QVERIFY(QFileInfo(target).isDir());
    }
};

QUORVEL_TEST_MAIN(TestFileRecords)
#include "tst_file_records.moc"
