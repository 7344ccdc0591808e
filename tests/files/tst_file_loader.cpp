/*
 * Drives uploads and downloads of encrypted files through FileLoader and its two connection
 * classes against a TestServer running in the same process, and checks both ends: the signals and
 * errors the client gives, and the requests and blobs the service recorded. initTestCase() builds
 * one server, one set of settings and one conversation key that the cases share. A case usually
 * scripts the service, starts a transfer, lets the event loop run until a signal comes and then
 * compares. cleanup() puts back the shared state that cases change, so it has to know of such
 * changes. Two buffer devices take the place of a download's file where the writing itself is
 * under test.
 */
#include "ErrorList.h"
#include "FileDownloadConnection.h"
#include "FileLoader.h"
#include "FileService.h"
#include "FileUploadConnection.h"
#include "Functions.h"
#include "Organisation.h"
#include "Parameters.h"
#include "PeerCrypto.h"
#include "ScriptedPrompt.h"
#include "Settings.h"
#include "TestRunner.h"
#include "TestServer.h"
#include "ZK_User.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace TestSupport;
using Script = FileService::Script;

namespace {

// Files are encrypted with kKey1 as version 1 of the conversation's key. kKey2 has the same length
// but other bytes, so it fails on the content and not on its size.
const QByteArray kKey1(32, '\x11');
const QByteArray kKey2(32, '\x22');
// initTestCase() opens this session and binds it to user 1. Cases that switch to another session
// rely on cleanup() to put this one back.
const QString kAliceSession = QStringLiteral("session-of-alice");
// The rows of refusedBeforeSending() spell out this same number, 8388608 bytes, so the two have to
// change together.
constexpr int kFileSizeLimit = 8 * 1024 * 1024;
const QString kCertDir = QStringLiteral(QUORVEL_DEV_CERT_DIR);

// Random content makes pieces that are lost, swapped or repeated show up in a comparison, which a
// constant filler could hide.
QByteArray randomBytes(int size)
{
    // The buffer starts without defined content, so the loop has to write each of its bytes. With
    // size 0 the loop doesn't run and the result is empty.
    QByteArray bytes(size, Qt::Uninitialized);
    // bounded(256) excludes its upper end and gives 0 to 255, so bytes with the top bit set and
    // zero bytes occur too.
    for (int i = 0; i < size; ++i)
        bytes[i] = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// A download's body device whose first write waits until the test lets it
// go, as a write waits on a disk busy writing back. A write on the test's
// own thread would wait for ever: after kEventWait a guard lets it go (and
// releasedByGuard() says so), so the test fails instead of hanging.
class HeldBodyDevice : public QBuffer
{
public:
    // Tells that the first write has begun to wait. It stays true after the release, so it means
    // "was held", not "is waiting now".
    bool isHeld() const { return m_held; }
    bool releasedByGuard() const { return m_byGuard; }
    // Opens the device for good. Called before the first write, it lets that write through without
    // waiting, because writeData() looks at m_open before it waits.
    void release()
    {
        // m_open changes under the same mutex the waiting writer checks it with, so the wake-up
        // can't fall between that check and the start of the wait.
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_wake.notify_all();
    }

protected:
    // Runs on whichever thread writes the body. m_open is never set back, so a write after the
    // first release goes straight to the buffer.
    qint64 writeData(const char *data, qint64 size) override
    {
        {
            // The lock ends with this inner block, so the copy into the buffer happens without it
            // and isHeld() or release() on the test's thread aren't held up by it.
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_open) {
                // Set before the wait starts, so a test polling isHeld() learns of the held write
                // while it is still held.
                m_held = true;
                // The predicate form goes back to waiting after a spurious wake-up and returns
                // false only if m_open is still false when the time is up. That is how the guard
                // is told apart from release().
                if (!m_wake.wait_for(lock, std::chrono::milliseconds(QuorvelTest::kEventWait),
                                     [this] { return m_open; })) {
                    m_byGuard = true;
                    // Opens the device after a timeout as well. Otherwise each further write would
                    // wait the whole time again.
                    m_open = true;
                }
            }
        }
        return QBuffer::writeData(data, size);
    }

private:
    // Guards m_open alone. The two flags below are atomic because the test reads them without
    // taking this lock.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_open = false;
    std::atomic<bool> m_held {false};
    std::atomic<bool> m_byGuard {false};
};

// Keeps what is written and the size of every write, from the writer's thread.
class PieceRecordingDevice : public QBuffer
{
public:
    // Returns a copy made under the lock, so the caller can go through it while the writer's
    // thread may still append.
    QVector<qint64> pieces() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_pieces;
    }

protected:
    // Notes the size asked for in each call, then passes the call on. The sizes stand in the order
    // of the writes, which is what lets a test treat the last one differently.
    qint64 writeData(const char *data, qint64 size) override
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_pieces.append(size);
        }
        return QBuffer::writeData(data, size);
    }

private:
    // Mutable because pieces() is const and still has to lock it.
    mutable std::mutex m_mutex;
    QVector<qint64> m_pieces;
};

} // namespace

// Upload and download against the local file service over verified TLS. The
// sessions are bound on the server directly; sign-in itself is the e2e tests'.
class TestFileLoader : public QObject
{
    Q_OBJECT

private:
    // The members go in the reverse of this order, so the settings are destroyed before the
    // parameters they were built with, and the server goes after the client's objects.
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<QuorvelSettings::Parameters> m_parameters;
    std::unique_ptr<QuorvelSettings::Settings> m_settings;
    std::unique_ptr<ZK_User> m_dialog; // the conversation whose keys encrypt
    // Holds the files the cases upload and save. It removes itself with its content when the test
    // object goes.
    QTemporaryDir m_dir;

    // Lends raw pointers and keeps the ownership, so a loader made with them must not outlive the
    // test object. Cases that need other parameters build their own pair instead.
    FileLoader::Services services() const { return {m_settings.get(), m_parameters.get()}; }

    // Returns the path, or an empty string when the file couldn't be written whole. Opening for
    // writing truncates, so rows may use the same name again. An empty path given to a loader ends
    // in EmptyFilePath, so a failed write here still shows up in the case.
    QString writeFile(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        // Comparing with content.size() catches a short write too, not just an error. The file is
        // closed when the function returns, which flushes it before a loader reads it.
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return QString();
        return path;
    }

    // Uploads path; the service's answer, empty when none came.
    // The organisation's limit of a file ("MAX_FILE_SIZE").
    void setFileSizeLimit(int bytes)
    {
        // The address is read from the running server, so this can be called only once m_server
        // exists. The two values are handed over together, which keeps the address in place when a
        // case changes the limit.
        m_parameters->setServerInfo({{"FILES_URL", m_server->files().baseUrl()}, {"MAX_FILE_SIZE", bytes}});
    }

    // Runs the event loop until the loader has reported success or failure and is idle again. An
    // empty object means failure or a timeout; loader.error() tells the caller which failure it
    // was.
    QJsonObject upload(FileLoader &loader, const QString &path)
    {
        // Both spies are set up before the start, because a loader may report a failure while
        // sendFileByPath() is still running, and a later spy would miss it.
        QSignalSpy done(&loader, &FileLoader::sgUploadComplete);
        QSignalSpy failed(&loader, &FileLoader::sgInternalError);
        loader.sendFileByPath(path);
        // The signal alone isn't enough: the loader has to be ready as well, so a case can start
        // the next transfer or destroy the loader right afterwards.
        if (!QTest::qWaitFor([&] { return done.count() + failed.count() > 0 && loader.isReady(); },
                             QuorvelTest::kEventWait))
            return {};
        // The first row of the spy is the first emission and its first entry is the signal's
        // argument, the service's answer.
        return done.isEmpty() ? QJsonObject() : done.first().first().toJsonObject();
    }

    // Stores content as a file of the conversation; its key, empty when the upload failed.
    QString store(const QString &name, const QByteArray &content)
    {
        FileLoader uploader(m_dialog.get(), 1, QString(), services());
        return upload(uploader, writeFile(name, content)).value("key").toString();
    }

    // A connection that downloads the stored file of `key` into body (open
    // for writing), not started yet.
    std::unique_ptr<FileDownloadConnection> downloadInto(const QString &key, QIODevice *body)
    {
        const FileLoader loader(m_dialog.get(), 1, QString(), services());
        QUrl url(m_server->files().baseUrl());
        url.setQuery(QStringLiteral("action=file_download&key=%1&from=1").arg(key));
        // A record size of 0 stands for a record without a size, so the limit comes from the
        // organisation's file size limit.
        return std::make_unique<FileDownloadConnection>(loader.buildDownloadFileReq(url), body,
                                                        loader.downloadLimit(0), 64 * 1024);
    }

    // Opens the file a second time by its name, so it also proves that the path leads to the
    // content, and the read position of the object passed in doesn't matter. The pointer must not
    // be null.
    QByteArray readAll(const QSharedPointer<QTemporaryFile> &file)
    {
        QFile in(file->fileName());
        // The marker keeps a file that can't be opened apart from an empty one. Without it the
        // "empty" row of roundTrip() would accept both.
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<unreadable>");
    }

private Q_SLOTS:
    // Runs once before the cases. The server comes first, because the parameters take its file
    // address and the settings its main one.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        m_server = TestServer::started(Organisation::readFixtureFile(QStringLiteral(
                                           QUORVEL_SOURCE_DIR "/tests/server/organisation.json")),
                                       &error);
        // started() gives null on failure, and the text it left in error becomes the message of
        // the failed test.
        QVERIFY2(m_server, qPrintable(error));
        // The session is opened and then bound to user 1, the same number the loaders are given
        // and send as "from". The service answers a transfer with another outcome when the session
        // isn't signed in.
        m_server->sessions().open(kAliceSession, QString(), QStringLiteral("next"));
        m_server->sessions().bind(kAliceSession, 1);
        m_parameters = std::make_unique<QuorvelSettings::Parameters>(QDir::tempPath() + "/no-update");
        setFileSizeLimit(kFileSizeLimit);
        m_parameters->setId(1);
        m_settings = std::make_unique<QuorvelSettings::Settings>(m_parameters.get());
        m_settings->setCurrentServer(m_server->address());
        m_settings->setSession(kAliceSession);
        // The conversation carries id 2 and one key, version 1. Downloads ask for that version by
        // number, so a case that asks for another one finds no key.
        m_dialog = std::make_unique<ZK_User>(QJsonObject {{"id", 2}});
        m_dialog->setGroupKey(1, {QDateTime::currentDateTime(), true, kKey1});
    }

    // Runs after each case and each data row. A case that changes something else on the shared
    // server, settings or dialog has to undo it itself or add it here.
    void cleanup()
    {
        // A request of this case still on its way must not reach the next one.
        QTRY_COMPARE(m_server->files().openConnections(), 0);
        m_server->files().clearRequests();
        m_server->files().clearScripts();
        m_server->files().setMaxBodySize(0);
        m_server->files().setUploadReadRate(0);
        setFileSizeLimit(kFileSizeLimit);
        m_settings->setSession(kAliceSession);
        // Removes the whole set before adding the usual key, because a case may have replaced
        // version 1 or left the conversation without a key.
        m_dialog->setGroupKeys({});
        m_dialog->setGroupKey(1, {QDateTime::currentDateTime(), true, kKey1});
    }

    // The sizes sit around a limit of 1 MiB that includes 4 bytes ahead of the content: 1048572 +
    // 4 = 1048576. That is why the edge lies at 1048572 and not at 1048576.
    void roundTrip_data()
    {
        QTest::addColumn<int>("size");
        // No content still makes a blob: by the formula in roundTrip(), 2 + 0 + 16 = 18 bytes.
        QTest::newRow("empty") << 0;
        QTest::newRow("one byte") << 1;
        // 1048556 + 4 = 1048560, which is 16 bytes short of the full chunk.
        QTest::newRow("one block short of a chunk") << 1048572 - 16;
        QTest::newRow("first chunk exactly full") << 1048572;
        // 1048573 + 4 = 1048577, so a single byte runs over. Padding takes it up to the next
        // block, and the blob is as long as that of the row above, 1048594 bytes.
        QTest::newRow("one byte into the second chunk") << 1048573;
        QTest::newRow("several MiB") << 3 * 1048576 + 5;
    }
    // Checks the upload's answer, then the blob as it is stored, then the way back through a fresh
    // loader, so an error that encryption and decryption share can't cancel itself out unseen.
    void roundTrip()
    {
        QFETCH(int, size);
        const QByteArray content = randomBytes(size);
        const QString path = writeFile(QStringLiteral("round trip.bin"), content);
        FileLoader uploader(m_dialog.get(), 1, QString(), services());
        const QJsonObject answer = upload(uploader, path);
        QVERIFY2(!uploader.hasError(), qPrintable(QString::number(uploader.error())));
        const QString key = answer.value("key").toString();
        // The service names a file by a key of 64 characters, which later requests pass as "key".
        QCOMPARE(key.size(), 64);
        QCOMPARE(answer.value("name").toString(), QStringLiteral("round trip.bin"));
        QCOMPARE(uploader.keyVersion(), 1);

        // The stored blob is the format the server knows: its own code opens it.
        const QByteArray blob = m_server->files().blob(key);
        // The integer division rounds 4 + size down to whole blocks of 16, and the last 16 is the
        // block that holds the rest and the padding. Size 1 gives 2 + 0 + 16 = 18. Size 1048572
        // fills its blocks exactly and still gets a whole block more: 2 + 1048576 + 16 = 1048594.
        QCOMPARE(blob.size(), 2 + (4 + size) / 16 * 16 + 16);
        // The answer passed on names the file's own size, not the blob's.
        QCOMPARE(answer.value("size").toString(), QString::number(size));
        // Decrypts straight from the service's store with the key itself, without a FileLoader, so
        // the blob is checked apart from the client's own download code.
        QCOMPARE(PeerCrypto::decryptBlob(blob, kKey1), content);
        QCOMPARE(m_server->files().blobSha256(key),
                 QCryptographicHash::hash(blob, QCryptographicHash::Sha256));

        FileLoader downloader(m_dialog.get(), 1, QString(), services());
        // The name is available only while the signal is being handled: afterwards fileName() is
        // empty again, as checked below. A receiver that needs it has to take it in its slot.
        QString nameDuringSignal;
        connect(&downloader, &FileLoader::sgDownloadCompleted, this,
                [&] { nameDuringSignal = downloader.fileName(); });
        QSignalSpy done(&downloader, &FileLoader::sgDownloadCompleted);
        QSignalSpy progress(&downloader, &FileLoader::sgLoadProgress);
        // The record's size as the vault keeps it (the file's own): the
        // blob's framing fits within the limit that gives.
        downloader.downloadFile(key, true, 1, size);
        // wait() counts only signals that arrive while it runs. It fits here because a download
        // ends through the event loop, not inside downloadFile().
        QVERIFY(done.wait(QuorvelTest::kEventWait));
        // The whole blob reported before the file is handed out, never more.
        QVERIFY(!progress.isEmpty());
        // The extra parentheses keep the macro from taking the comma inside the braces as the end
        // of its argument. Both values are the blob's length, so progress counts encrypted bytes,
        // not those of the file.
        QCOMPARE(progress.last(), (QList<QVariant> {qint64(blob.size()), qint64(blob.size())}));
        for (const auto &step : qAsConst(progress))
            QVERIFY(step.first().toLongLong() <= blob.size());
        QCOMPARE(readAll(done.first().first().value<QSharedPointer<QTemporaryFile>>()), content);
        QCOMPARE(nameDuringSignal, QStringLiteral("round trip.bin"));
        QCOMPARE(downloader.fileName(), QString());
        QVERIFY(!downloader.hasError());
    }

    // A service that reads slowly yet keeps reading must not look stalled:
    // the client's progress runs ahead of what the service read by what the
    // system holds on the way, and that may not be so much that it takes
    // the link longer than the client's bound for no progress to carry.
    void progressKeepsNearWhatTheServiceRead()
    {
        // 7 MiB stays under the limit of 8 MiB and is still larger than the 5 MiB that unbounded
        // buffers could take in, so a lead of that size would have room to show.
        const QByteArray content = randomBytes(7 * 1024 * 1024);
        const QString path = writeFile(QStringLiteral("slow.bin"), content);
        // The service is slowed down so that the buffers in between fill up. One that read at full
        // speed would keep the lead small whatever the client did.
        m_server->files().setUploadReadRate(2 * 1024 * 1024);
        FileLoader uploader(m_dialog.get(), 1, QString(), services());
        qint64 furthestAhead = 0;
        connect(&uploader, &FileLoader::sgLoadProgress, this, [&](qint64 sent, qint64) {
            // Keeps the maximum, because the lead shrinks again towards the end of the upload and
            // the last value would say nothing.
            furthestAhead = qMax(furthestAhead, sent - m_server->files().uploadBytesRead());
        });
        const QString key = upload(uploader, path).value("key").toString();
        QVERIFY2(!uploader.hasError(), qPrintable(QString::number(uploader.error())));
        QCOMPARE(PeerCrypto::decryptBlob(m_server->files().blob(key), kKey1), content);
        // About 2 MiB: the client's own buffers, the system's on both sides
        // and the service's; left to the system, over 5 MiB.
        QVERIFY2(furthestAhead < 3 * 1024 * 1024, qPrintable(QString::number(furthestAhead)));
    }

    // The column "completes" says whether sgUploadComplete comes, and "box" is the text of the
    // message box the user gets, where an empty one means that no box may appear.
    void uploadReply_data()
    {
        QTest::addColumn<int>("script");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("completes");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("box");
        QTest::newRow("success") << int(Script::None) << true << true << int(FileLoader::NoError)
                                 << QString();
        // The file is accepted but the answer doesn't describe it, so the upload counts as
        // complete with an empty key and name.
        QTest::newRow("success without info")
            << int(Script::NoInfo) << true << true << int(FileLoader::NoError) << QString();
        // Not stored is a failure the rows can show, not a silent end.
        QTest::newRow("no success") << int(Script::NoSuccess) << true << false
                                    << int(FileLoader::UploadNetworkError) << QString();
        QTest::newRow("not XML") << int(Script::NotXml) << true << false
                                 << int(FileLoader::UploadNetworkError) << QString();
        // The text belongs to code 120005, which uploadReply() gives to the service together with
        // the script. The two have to stay the same number.
        QTest::newRow("error JSON") << int(Script::ErrorJson) << true << false
                                    << int(FileLoader::UploadNetworkError)
                                    << ErrorList::descriptionText(120005);
        QTest::newRow("chunked answer")
            << int(Script::Chunked) << true << true << int(FileLoader::NoError) << QString();
        QTest::newRow("gzip-coded answer")
            << int(Script::Gzipped) << true << true << int(FileLoader::NoError) << QString();
        QTest::newRow("answer ended by closing")
            << int(Script::UntilClose) << true << true << int(FileLoader::NoError) << QString();
        QTest::newRow("slow answer") << int(Script::Slow) << true << true << int(FileLoader::NoError)
                                     << QString();
        QTest::newRow("connection dropped")
            << int(Script::Dropped) << true << false << int(FileLoader::UploadNetworkError) << QString();
        QTest::newRow("session not signed in")
            << int(Script::None) << false << false << int(FileLoader::UploadNetworkError)
            << ErrorList::descriptionText(3);
    }
    // Sends one small file per row and checks the loader's signals and error, the boxes shown, the
    // number of requests and what is left of the upload afterwards.
    void uploadReply()
    {
        QFETCH(int, script);
        QFETCH(bool, signedIn);
        QFETCH(bool, completes);
        QFETCH(int, error);
        QFETCH(QString, box);
        // Has to exist before the transfer starts, since it records the message boxes that the
        // rows with a "box" text lead to.
        ScriptedPrompt prompt;
        m_server->files().setSlowMs(300);
        m_server->files().script(Script(script), 120005);
        if (!signedIn)
            m_settings->setSession(QStringLiteral("a-session-nobody-signed-in"));
        const QString path = writeFile(QStringLiteral("reply.txt"), "some text");
        // Counted first because cleanup() doesn't remove stored files, so the service may still
        // hold those of earlier rows. Only the difference says whether this row stored one.
        const int storedBefore = m_server->files().files().size();
        FileLoader loader(m_dialog.get(), 1, QString(), services());
        QSignalSpy done(&loader, &FileLoader::sgUploadComplete);
        loader.sendFileByPath(path);
        // Both halves are needed: a recorded request shows that the upload went out, and a ready
        // loader that its answer has been dealt with.
        QTRY_VERIFY_WITH_TIMEOUT(!m_server->files().requests().isEmpty() && loader.isReady(),
                                 QuorvelTest::kEventWait);
        // One request, never sent again: a dropped upload is a failed one.
        QCOMPARE(m_server->files().requests().size(), 1);
        QCOMPARE(done.count(), completes ? 1 : 0);
        // Without info from the service the loader still fills in the size from the file it sent:
        // "some text" has 9 bytes, passed on as the string "9".
        if (completes && script == int(Script::NoInfo))
            QCOMPARE(done.first().first().toJsonObject(),
                     QJsonObject({{"key", ""}, {"name", ""}, {"size", "9"}}));
        else if (completes)
            QVERIFY(m_server->files().file(done.first().first().toJsonObject().value("key").toString()));
        QCOMPARE(int(loader.error()), error);
        QCOMPARE(loader.hasError(), error != FileLoader::NoError);
        if (box.isEmpty()) {
            QVERIFY(prompt.seen().isEmpty());
        } else {
            QCOMPARE(prompt.titles(), QStringList {QStringLiteral("Внимание")});
            QCOMPARE(prompt.seen().first().text, box);
        }
        // The connection and the spooled body of a finished upload go with its answer.
        QTRY_COMPARE(loader.findChildren<FileUploadConnection *>().size(), 0);
        QCOMPARE(loader.findChildren<QTemporaryFile *>().size(), 0);
        // An upload under an unknown session must fail on the service too: its number of files is
        // the same as before.
        if (!signedIn)
            QCOMPARE(m_server->files().files().size(), storedBefore);
    }

    // Different ways of sending the same good answer. The content must come out the same in each,
    // and only a missing disposition changes the name, which is then empty.
    void downloadVariant_data()
    {
        QTest::addColumn<int>("script");
        QTest::addColumn<QString>("name");
        QTest::newRow("chunked") << int(Script::Chunked) << "variant.bin";
        QTest::newRow("no disposition") << int(Script::NoDisposition) << "";
        QTest::newRow("slow") << int(Script::Slow) << "variant.bin";
        QTest::newRow("gzip-coded") << int(Script::Gzipped) << "variant.bin";
    }
    // Uploads first and sets the script afterwards, so that the download meets it and not the
    // upload that prepares the file.
    void downloadVariant()
    {
        QFETCH(int, script);
        QFETCH(QString, name);
        const QByteArray content = randomBytes(200000);
        FileLoader uploader(m_dialog.get(), 1, QString(), services());
        const QString key
            = upload(uploader, writeFile(QStringLiteral("variant.bin"), content)).value("key").toString();
        m_server->files().setSlowMs(300);
        m_server->files().script(Script(script));
        FileLoader loader(m_dialog.get(), 1, QString(), services());
        // The marker tells "the signal never came" apart from "the signal came with an empty
        // name", which is what the row without a disposition expects.
        QString nameDuringSignal = QStringLiteral("<none>");
        connect(&loader, &FileLoader::sgDownloadCompleted, this,
                [&] { nameDuringSignal = loader.fileName(); });
        QSignalSpy done(&loader, &FileLoader::sgDownloadCompleted);
        loader.downloadFile(key, true, 1);
        QVERIFY(done.wait(QuorvelTest::kEventWait));
        QCOMPARE(readAll(done.first().first().value<QSharedPointer<QTemporaryFile>>()), content);
        QCOMPARE(nameDuringSignal, name);
    }

    // The limit holds for the file's own size. 8388608 bytes pass although their blob is longer: 2
    // + 8388608 + 16 = 8388626. One byte more in the file is refused.
    void refusedBeforeSending_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("keyPresent");
        QTest::addColumn<int>("error");
        QTest::newRow("exactly the limit") << 8 * 1024 * 1024 << true << int(FileLoader::NoError);
        QTest::newRow("one byte over the limit")
            << 8 * 1024 * 1024 + 1 << true << int(FileLoader::FileProcessingFailed);
        QTest::newRow("conversation without a key") << 10 << false << int(FileLoader::FileProcessingFailed);
    }
    // The number of requests matters as much as the error: a refusal has to happen before anything
    // is sent, so the service must have seen none.
    void refusedBeforeSending()
    {
        QFETCH(int, size);
        QFETCH(bool, keyPresent);
        QFETCH(int, error);
        // Leaves the conversation without any key version, so there is nothing to encrypt with.
        // cleanup() adds the usual key again.
        if (!keyPresent)
            m_dialog->setGroupKeys({});
        const QString path = writeFile(QStringLiteral("limit.bin"), QByteArray(size, 'x'));
        FileLoader loader(m_dialog.get(), 1, QString(), services());
        upload(loader, path);
        QCOMPARE(int(loader.error()), error);
        QCOMPARE(m_server->files().requests().size(), error == FileLoader::NoError ? 1 : 0);
        // Nothing left busy: a failure that sends nothing leaves the loader ready.
        QVERIFY(loader.isReady());
    }

    // Uses one loader twice. Left standing, the first error would make hasError() report a failure
    // for the later upload that went well.
    void newStartClearsEarlierError()
    {
        FileLoader loader(m_dialog.get(), 1, QString(), services());
        QSignalSpy failed(&loader, &FileLoader::sgInternalError);
        loader.sendFileByPath(QString());
        // Checked without running the event loop: an empty path fails inside sendFileByPath()
        // itself.
        QCOMPARE(int(loader.error()), int(FileLoader::EmptyFilePath));
        const QJsonObject answer = upload(loader, writeFile(QStringLiteral("next.txt"), "next"));
        QVERIFY(!answer.value("key").toString().isEmpty());
        QVERIFY(!loader.hasError());
    }

    // Sends the same file through two loaders. The first request is checked header by header, and
    // the second is there to show that the boundary isn't a fixed one.
    void requestHeaders()
    {
        FileLoader first(m_dialog.get(), 1, QString(), services());
        FileLoader second(m_dialog.get(), 1, QString(), services());
        const QString path = writeFile(QStringLiteral("headers.txt"), "h");
        upload(first, path);
        upload(second, path);
        const QList<FileService::Request> requests = m_server->files().requests();
        QCOMPARE(requests.size(), 2);
        const FileService::Request &request = requests.first();
        // Collects the five headers in the order they were received and passes over others the
        // connection may add. A header sent twice would appear twice here and fail the comparison.
        QStringList ours;
        for (const auto &header : request.headers) {
            const QString name = QString::fromLatin1(header.first).toLower();
            if (QStringList {"session", "host", "note", "content-type", "content-length"}.contains(name))
                ours.append(name);
        }
        QCOMPARE(ours, QStringList({"session", "host", "note", "content-type", "content-length"}));
        // The service listens on a port of its own: HTTP/1.1 wants it in Host.
        QCOMPARE(request.header("host"), "localhost:" + QByteArray::number(m_server->files().port()));
        QCOMPARE(request.header("note"), QByteArray("false"));
        QCOMPARE(request.header("session"), kAliceSession.toLatin1());
        // Compares the announced length with the bytes the service counted, so a wrong length
        // can't go unnoticed.
        QCOMPARE(request.header("content-length").toLongLong(), request.bodySize);
        QCOMPARE(request.target, QStringLiteral("/files?action=file_upload&from=1"));
        // 64 hexadecimal digits are 32 bytes. The anchors at both ends refuse anything before or
        // after them in the header.
        const QRegularExpression boundary(QStringLiteral("^multipart/form-data; boundary=([0-9a-f]{64})$"));
        const auto firstBoundary = boundary.match(QString::fromLatin1(request.header("content-type")));
        const auto secondBoundary
            = boundary.match(QString::fromLatin1(requests.last().header("content-type")));
        QVERIFY(firstBoundary.hasMatch() && secondBoundary.hasMatch());
        QVERIFY(firstBoundary.captured(1) != secondBoundary.captured(1));
    }

    // The port is left out only where it is the scheme's default one: 443 goes with https but
    // stays with http. An IPv6 address keeps its brackets, which part it from the port, and an
    // international name is sent in its ASCII form.
    void hostHeader_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("host");
        QTest::newRow("https, its own port") << "https://files.example:443/f" << QByteArray("files.example");
        QTest::newRow("https, no port") << "https://files.example/f" << QByteArray("files.example");
        QTest::newRow("https, another port")
            << "https://files.example:8443/f" << QByteArray("files.example:8443");
        QTest::newRow("http, port 443") << "http://files.example:443/f" << QByteArray("files.example:443");
        QTest::newRow("IPv6 address") << "https://[::1]:8443/f" << QByteArray("[::1]:8443");
        QTest::newRow("international name")
            << "https://файлы.example/f" << QByteArray("xn--80asg7a0b.example");
    }
    // Only builds the request and reads its header. Nothing is sent, so the hosts in the rows
    // needn't exist.
    void hostHeader()
    {
        QFETCH(QString, url);
        QFETCH(QByteArray, host);
        FileLoader loader(m_dialog.get(), 1, QString(), services());
        QCOMPARE(loader.buildDownloadFileReq(QUrl(url)).rawHeader("Host"), host);
    }

    // A quote would end the quoted file name early, and a line break would end the header line, so
    // both are written as a backslash and a letter or quote. The backslash is doubled to keep that
    // readable in one way only. Cyrillic stays as plain UTF-8 bytes.
    void partFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("inHeader");
        QTest::newRow("double quote") << "a\"b.txt" << QByteArray("a\\\"b.txt");
        QTest::newRow("CR and LF") << "a\r\nb.txt" << QByteArray("a\\r\\nb.txt");
        QTest::newRow("backslash") << "a\\b.txt" << QByteArray("a\\\\b.txt");
        QTest::newRow("Cyrillic") << "отчёт.txt" << QString("отчёт.txt").toUtf8();
    }
    // Checks the escaped form first and then a real upload: the service has to get back exactly
    // the original name, so escaping and reading belong together.
    void partFileName()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, inHeader);
        QCOMPARE(FileLoader::escapedPartFileName(name), inHeader);
        FileLoader loader(m_dialog.get(), 1, QString(), services());
        const QJsonObject answer = upload(loader, writeFile(name, "named"));
        const FileService::StoredFile *stored = m_server->files().file(answer.value("key").toString());
        QVERIFY(stored);
        QCOMPARE(stored->name, name);
    }

    // Failures of different kinds, in the key, the blob, the answer and the connection, which a
    // receiver sees as one and the same error.
    void downloadFailure_data()
    {
        QTest::addColumn<int>("script");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<bool>("knownFile");
        QTest::newRow("wrong key of the version") << int(Script::None) << kKey2 << true;
        QTest::newRow("corrupt") << int(Script::Corrupt) << kKey1 << true;
        QTest::newRow("truncated") << int(Script::Truncated) << kKey1 << true;
        QTest::newRow("error JSON") << int(Script::ErrorJson) << kKey1 << true;
        QTest::newRow("dropped") << int(Script::Dropped) << kKey1 << true;
        QTest::newRow("unknown file") << int(Script::None) << kKey1 << false;
    }
    // Each row must end in exactly that error and without a completed download, so damaged or
    // wrongly decrypted content is never handed out.
    void downloadFailure()
    {
        QFETCH(int, script);
        QFETCH(QByteArray, key);
        QFETCH(bool, knownFile);
        ScriptedPrompt prompt;
        FileLoader uploader(m_dialog.get(), 1, QString(), services());
        // For the unknown file nothing is uploaded, and the key asked for is one the service never
        // gave out.
        const QString fileKey = knownFile
            ? upload(uploader, writeFile(QStringLiteral("down.bin"), randomBytes(70000)))
                  .value("key")
                  .toString()
            : QStringLiteral("00ff");
        m_server->files().script(Script(script), 120006, script == int(Script::Dropped) ? 20 : 1);
        // Replaced after the upload, so the blob was encrypted with kKey1 and is now opened with
        // the row's key. Only the first row makes a difference here.
        m_dialog->setGroupKey(1, {QDateTime::currentDateTime(), true, key});
        FileLoader loader(m_dialog.get(), 1, QString(), services());
        QSignalSpy done(&loader, &FileLoader::sgDownloadCompleted);
        QSignalSpy failed(&loader, &FileLoader::sgInternalError);
        loader.downloadFile(fileKey, true, 1);
        QVERIFY(failed.wait(QuorvelTest::kEventWait));
        QCOMPARE(failed.first().first().value<FileLoader::Error>(), FileLoader::EmptyDecryptedFile);
        QCOMPARE(done.count(), 0);
    }

    // A hostile file service sends more than the file's record allows: the
    // download stops there, nothing is kept, and the user is told.
    void oversizedDownloadStops_data()
    {
        QTest::addColumn<int>("script");
        QTest::addColumn<bool>("sizeKnown");
        QTest::newRow("length announced") << int(Script::Oversized) << true;
        QTest::newRow("chunked, no length") << int(Script::OversizedChunked) << true;
        QTest::newRow("record without a size: the server's limit") << int(Script::OversizedChunked) << false;
    }
    void oversizedDownloadStops()
    {
        QFETCH(int, script);
        QFETCH(bool, sizeKnown);
        const QByteArray content = randomBytes(100000);
        FileLoader uploader(m_dialog.get(), 1, QString(), services());
        const QJsonObject answer = upload(uploader, writeFile(QStringLiteral("big.bin"), content));
        const QString key = answer.value("key").toString();
        // The answer carries the size as a string, so it has to be converted. It is the file's own
        // size, 100000, and 0 means that the record has none.
        const qint64 recordSize = sizeKnown ? answer.value("size").toString().toLongLong() : 0;
        // 64 MiB is far more than the limit plus the 4 MiB allowed below, so a download that ran
        // on to the end can't pass for one that stopped.
        m_server->files().setOversizeBytes(64 * 1024 * 1024);
        m_server->files().script(Script(script));
        // The organisation's limit stops a record without a size: a small one
        // here, so that a loaded machine gets there within the wait.
        if (!sizeKnown)
            setFileSizeLimit(1024 * 1024);
        // The names in the temporary folder before the download, hidden ones included, to compare
        // with those after it.
        const QStringList before = QDir::temp().entryList(QDir::Files | QDir::Hidden);

        ScriptedPrompt prompt;
        FileLoader loader(m_dialog.get(), 1, QString(), services());
        QSignalSpy done(&loader, &FileLoader::sgDownloadCompleted);
        QSignalSpy failed(&loader, &FileLoader::sgInternalError);
        qint64 mostReceived = 0;
        // Keeps the highest count reported, which shows how far the download really went before it
        // stopped.
        connect(&loader, &FileLoader::sgLoadProgress, this,
                [&mostReceived](qint64 received, qint64) { mostReceived = qMax(mostReceived, received); });
        loader.downloadFile(key, true, 1, recordSize);
        QVERIFY(failed.wait(QuorvelTest::kEventWait));
        QCOMPARE(failed.first().first().value<FileLoader::Error>(), FileLoader::DownloadTooLarge);
        QCOMPARE(done.count(), 0);
        // It stopped at the limit (and what the network stack had read ahead), not at the end.
        QVERIFY2(mostReceived < loader.downloadLimit(recordSize) + 4 * 1024 * 1024,
                 qPrintable(QString::number(mostReceived)));
        QCOMPARE(prompt.titles(), QStringList {QStringLiteral("Внимание")});
        QVERIFY(prompt.seen().first().text.contains(QStringLiteral("больше данных")));
        // The listing below is only meaningful once the connection is gone, so its removal is
        // waited for first.
        QTRY_COMPARE_WITH_TIMEOUT(loader.findChildren<FileDownloadConnection *>().size(), 0,
                                  QuorvelTest::kEventWait);
        QCOMPARE(QDir::temp().entryList(QDir::Files | QDir::Hidden), before);
    }

    // The decrypted file has no name in the temporary folder, not even once
    // a receiver has read it by its path: a crash leaves nothing behind.
    void decryptedFileLeavesNoName()
    {
        const QByteArray content = randomBytes(300000);
        FileLoader uploader(m_dialog.get(), 1, QString(), services());
        const QString key
            = upload(uploader, writeFile(QStringLiteral("secret.bin"), content)).value("key").toString();
        const QStringList before = QDir::temp().entryList(QDir::Files | QDir::Hidden);

        FileLoader loader(m_dialog.get(), 1, QString(), services());
        QSignalSpy done(&loader, &FileLoader::sgDownloadCompleted);
        loader.downloadFile(key, true, 1);
        QVERIFY(done.wait(QuorvelTest::kEventWait));
        const auto decrypted = done.first().first().value<QSharedPointer<QTemporaryFile>>();
        QVERIFY(decrypted);
        // What a receiver does with it: look for it and copy it by its name.
        QVERIFY(QFileInfo::exists(decrypted->fileName()));
        const QString copy = m_dir.filePath(QStringLiteral("saved copy.bin"));
        QVERIFY(QuorvelCommon::Functions::copyReplacing(decrypted->fileName(), copy));
        QFile saved(copy);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), content);
        // Compared after the copy and with "decrypted" still in scope, so using the path must not
        // have given the file a name either.
        QCOMPARE(QDir::temp().entryList(QDir::Files | QDir::Hidden), before);
    }

    // Closing a large file frees its space, which holds the thread that does
    // it: when the window's thread lets go of the downloaded file last, a
    // worker deletes it. Until then it is whole for whoever holds it.
    void downloadedFileIsDeletedOffTheWindowThread()
    {
        const QByteArray content = randomBytes(200000);
        FileLoader uploader(m_dialog.get(), 1, QString(), services());
        const QString key
            = upload(uploader, writeFile(QStringLiteral("large.bin"), content)).value("key").toString();

        // Written by the thread that deletes the file and read by this one, so access goes through
        // the mutex. Both are declared outside the block because they are still used after the
        // file has gone.
        QThread *deletedOn = nullptr;
        QMutex deletion;
        {
            FileLoader loader(m_dialog.get(), 1, QString(), services());
            QSignalSpy done(&loader, &FileLoader::sgDownloadCompleted);
            loader.downloadFile(key, true, 1);
            QVERIFY(done.wait(QuorvelTest::kEventWait));
            // takeFirst() removes the signal from the spy. With first() the spy would keep a copy
            // of the pointer, and reset() below wouldn't be the last release.
            auto decrypted = done.takeFirst().first().value<QSharedPointer<QTemporaryFile>>();
            QVERIFY(decrypted);
            connect(
                decrypted.data(), &QObject::destroyed, decrypted.data(),
                [&] {
                    const QMutexLocker locker(&deletion);
                    deletedOn = QThread::currentThread();
                },
                Qt::DirectConnection);
            // Gives pending events their turn, so one that still carries a copy of the pointer
            // can't outlast the reset() below.
            QCoreApplication::processEvents();
            // Read through the object itself, which shows that it is handed out open and
            // positioned at its start.
            QCOMPARE(decrypted->readAll(), content);
            decrypted.reset();
        }
        // The deletion happens at some later moment on another thread, so it is polled, and the
        // lock is taken anew for each look.
        QTRY_VERIFY([&] {
            const QMutexLocker locker(&deletion);
            return deletedOn != nullptr;
        }());
        const QMutexLocker locker(&deletion);
        // Only the pointers are compared. The worker may have ended by now, so its thread object
        // must not be used.
        QVERIFY(deletedOn != QThread::currentThread());
    }

    // The body is written beside the window: while a write waits on the
    // disk the window's thread goes on, and finished() comes only once every
    // byte is written.
    void downloadWrittenBesideTheWindow()
    {
        const QByteArray content = randomBytes(3 * 1024 * 1024 + 7);
        const QString key = store(QStringLiteral("held.bin"), content);
        QVERIFY(!key.isEmpty());

        // Declared before the connection that writes into it, so it is destroyed after it.
        HeldBodyDevice body;
        QVERIFY(body.open(QIODevice::WriteOnly));
        const std::unique_ptr<FileDownloadConnection> download = downloadInto(key, &body);
        QSignalSpy finished(download.get(), &FileDownloadConnection::finished);
        download->start();
        // This poll runs on the test's thread while the write waits on another one. If the
        // connection wrote on this thread, the loop would stand still until the guard let go, and
        // releasedByGuard() would tell.
        QTRY_VERIFY(body.isHeld());
        // Lets the event loop run for a while with the write still held, so a finished() sent too
        // early has time to arrive and be counted.
        QTest::qWait(100);
        QVERIFY(!body.releasedByGuard());
        QCOMPARE(finished.count(), 0);

        body.release();
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY2(!download->failed(), qPrintable(download->errorString()));
        // The body is the encrypted blob as the service sent it, because the connection doesn't
        // decrypt. Opening it shows that no byte is missing or out of place.
        QCOMPARE(PeerCrypto::decryptBlob(body.data(), kKey1), content);
    }

    // The body reaches the file in large pieces: handed to the writer as it
    // arrived (a few KiB at a time), every piece woke the writer's thread
    // and went through the file's own buffer.
    void downloadWrittenInLargePieces()
    {
        const QByteArray content = randomBytes(3 * 1024 * 1024 + 7);
        const QString key = store(QStringLiteral("pieces.bin"), content);
        QVERIFY(!key.isEmpty());

        PieceRecordingDevice body;
        QVERIFY(body.open(QIODevice::WriteOnly));
        const std::unique_ptr<FileDownloadConnection> download = downloadInto(key, &body);
        QSignalSpy finished(download.get(), &FileDownloadConnection::finished);
        download->start();
        QVERIFY(finished.wait(QuorvelTest::kEventWait));
        QVERIFY2(!download->failed(), qPrintable(download->errorString()));
        QCOMPARE(PeerCrypto::decryptBlob(body.data(), kKey1), content);
        const QVector<qint64> pieces = body.pieces();
        QVERIFY(!pieces.isEmpty());
        // Leaves out the last write, which is whatever remains. The blob has 2 + 3145728 + 16 =
        // 3145746 bytes, so with pieces of at least 262144 there can be 12 of them and a last one
        // of 18 bytes, 13 writes at most.
        for (int i = 0; i + 1 < pieces.size(); ++i)
            QVERIFY2(
                pieces[i] >= 256 * 1024,
                qPrintable(
                    QStringLiteral("write %1 of %2: %3 bytes").arg(i + 1).arg(pieces.size()).arg(pieces[i])));
    }

    // The conversation has only version 1 of its key, and the download asks for version 7. The
    // receiver must get one failure and no file.
    void downloadWithoutKeyVersion()
    {
        FileLoader uploader(m_dialog.get(), 1, QString(), services());
        const QString key = upload(uploader, writeFile(QStringLiteral("v.bin"), "v")).value("key").toString();
        FileLoader loader(m_dialog.get(), 1, QString(), services());
        QSignalSpy done(&loader, &FileLoader::sgDownloadCompleted);
        QSignalSpy failed(&loader, &FileLoader::sgInternalError);
        // Has to be announced before the message is logged. The test also fails if the message
        // never comes, so this checks the log line as well.
        QTest::ignoreMessage(QtCriticalMsg, "failed to found group key");
        loader.downloadFile(key, true, 7);
        QTRY_COMPARE_WITH_TIMEOUT(loader.findChildren<FileDownloadConnection *>().size(), 0,
                                  QuorvelTest::kEventWait);
        // Once it ended without a word and its row stayed "downloading".
        QCOMPARE(done.count(), 0);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().value<FileLoader::Error>(), FileLoader::EmptyDecryptedFile);
    }

    // The file service's connection cut in the middle of a transfer: the
    // loader says so, and the same action afterwards succeeds.
    void transferCutMidway_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::newRow("upload") << true;
        QTest::newRow("download") << false;
    }
    // One loader is used for both tries, so the second also shows that a cut transfer leaves
    // nothing behind that blocks it. The column "upload" hides the helper of that name, hence
    // this->upload() below.
    void transferCutMidway()
    {
        QFETCH(bool, upload);
        const QByteArray content = randomBytes(6 * 1024 * 1024);
        const QString path = writeFile(QStringLiteral("cut.bin"), content);
        FileLoader loader(m_dialog.get(), 1, QString(), services());
        QSignalSpy failed(&loader, &FileLoader::sgInternalError);
        bool cut = false;
        // For an upload the cut is made from the progress signal, so some of the body is known to
        // have been sent. cutTransfers() returns how many it cut, and with 0 the next progress
        // tries again.
        connect(&loader, &FileLoader::sgLoadProgress, this, [&](qint64 done, qint64) {
            if (upload && !cut && done > 0 && m_server->files().cutTransfers() > 0)
                cut = true;
        });
        QString key;
        if (!upload) {
            FileLoader uploader(m_dialog.get(), 1, QString(), services());
            key = this->upload(uploader, path).value("key").toString();
            // Held at half the file and cut there: a whole download can end
            // before its first progress on a fast machine.
            const qint64 half = content.size() / 2;
            // Half of 6 MiB is 3145728 bytes. The service stops there, so the cut always falls
            // inside the transfer, however fast the machine is.
            m_server->files().setStalledDownloads(1, half);
            loader.downloadFile(key, true, 1);
            QTRY_VERIFY_WITH_TIMEOUT(m_server->files().downloadBytesSent() >= half, QuorvelTest::kEventWait);
            QVERIFY(m_server->files().cutTransfers() > 0);
            cut = true;
        } else {
            loader.sendFileByPath(path);
        }
        QVERIFY(failed.wait(QuorvelTest::kEventWait));
        // Makes sure that the failure followed a cut, since a transfer that failed for another
        // reason would give the same signal.
        QVERIFY(cut);
        QCOMPARE(failed.first().first().value<FileLoader::Error>(),
                 upload ? FileLoader::UploadNetworkError : FileLoader::EmptyDecryptedFile);
        QTRY_VERIFY(loader.isReady());

        // Tried again: whole this time.
        cut = true;
        if (upload) {
            QSignalSpy stored(&loader, &FileLoader::sgUploadComplete);
            loader.sendFileByPath(path);
            QVERIFY(stored.wait(QuorvelTest::kEventWait));
            // A whole blob is longer than its file: 6291456 bytes become 2 + 6291456 + 16 =
            // 6291474. A stored part of it would be shorter than the content.
            QVERIFY(
                m_server->files().blob(stored.first().first().toJsonObject().value("key").toString()).size()
                > content.size());
        } else {
            QSignalSpy done(&loader, &FileLoader::sgDownloadCompleted);
            loader.downloadFile(key, true, 1);
            QVERIFY(done.wait(QuorvelTest::kEventWait));
            QCOMPARE(readAll(done.first().first().value<QSharedPointer<QTemporaryFile>>()), content);
        }
    }

    // A download that goes quiet right after a burst: the row's progress
    // shows every byte that came, not the last report before the burst.
    void quietDownloadShowsWhatCame()
    {
        const QByteArray content = randomBytes(6 * 1024 * 1024);
        FileLoader uploader(m_dialog.get(), 1, QString(), services());
        const QString key
            = upload(uploader, writeFile(QStringLiteral("quiet.bin"), content)).value("key").toString();
        FileLoader loader(m_dialog.get(), 1, QString(), services());
        // Starts at -1, which no progress reports, so the comparison can't succeed before a signal
        // has come.
        qint64 shown = -1;
        connect(&loader, &FileLoader::sgLoadProgress, this, [&](qint64 done, qint64) { shown = done; });
        const qint64 half = content.size() / 2;
        m_server->files().setStalledDownloads(1, half);
        loader.downloadFile(key, true, 1);
        QTRY_VERIFY_WITH_TIMEOUT(m_server->files().downloadBytesSent() >= half, QuorvelTest::kEventWait);
        QTRY_COMPARE_WITH_TIMEOUT(shown, half, QuorvelTest::kEventWait);
        // Ends the held transfer, because cleanup() waits until the service has no open connection
        // left.
        m_server->files().cutTransfers();
    }

    // Starts the second download while the first is still running on the same loader. Each has to
    // deliver its own content.
    void twoDownloadsOnOneLoader()
    {
        FileLoader uploader(m_dialog.get(), 1, QString(), services());
        const QByteArray a = randomBytes(3000);
        const QByteArray b = randomBytes(5000);
        const QString keyA = upload(uploader, writeFile(QStringLiteral("a.bin"), a)).value("key").toString();
        const QString keyB = upload(uploader, writeFile(QStringLiteral("b.bin"), b)).value("key").toString();
        FileLoader loader(m_dialog.get(), 1, QString(), services());
        QSignalSpy done(&loader, &FileLoader::sgDownloadCompleted);
        loader.downloadFile(keyA, true, 1);
        loader.downloadFile(keyB, true, 1);
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 2, QuorvelTest::kEventWait);
        // A set, because either download may end first. With two signals counted, the same content
        // delivered twice would leave only one entry and fail.
        QSet<QByteArray> contents;
        for (const auto &signal : done)
            contents.insert(readAll(signal.first().value<QSharedPointer<QTemporaryFile>>()));
        QCOMPARE(contents, (QSet<QByteArray> {a, b}));
    }

    // User 3 has a valid session but no right to the file and gets status 403. Once the file is
    // shared, the same request on the same loader succeeds, so it was the missing right that
    // stopped it.
    void downloadOfAnotherUsersFileIsRefused()
    {
        FileLoader uploader(m_dialog.get(), 1, QString(), services());
        const QString key
            = upload(uploader, writeFile(QStringLiteral("own.bin"), "own")).value("key").toString();
        m_server->sessions().open(QStringLiteral("session-of-carol"), QString(), QStringLiteral("next"));
        m_server->sessions().bind(QStringLiteral("session-of-carol"), 3);
        // Switched only after the upload, which therefore belongs to user 1. The loader below is
        // given 3 to match the session's user.
        m_settings->setSession(QStringLiteral("session-of-carol"));
        ScriptedPrompt prompt;
        FileLoader loader(m_dialog.get(), 3, QString(), services());
        QSignalSpy failed(&loader, &FileLoader::sgInternalError);
        loader.downloadFile(key, true, 1);
        QVERIFY(failed.wait(QuorvelTest::kEventWait));
        QCOMPARE(m_server->files().requests().last().status, 403);
        m_server->files().shareWithUser(key, 3);
        QSignalSpy done(&loader, &FileLoader::sgDownloadCompleted);
        loader.downloadFile(key, true, 1);
        QVERIFY(done.wait(QuorvelTest::kEventWait));
    }

    // The loader's own connection sends exactly what Qt's network stack sent
    // for the same request and body: request line, headers in order, body.
    void uploadSendsWhatQtsStackSent()
    {
        FileLoader loader(m_dialog.get(), 1, QString(), services());
        loader.setFilePath(writeFile(QStringLiteral("same bytes.bin"), randomBytes(300000)));
        // A fixed boundary of 64 characters, "3c" repeated 32 times. It is part of both the header
        // and the body, so it must be the same for the two requests.
        const QString boundary = QString::fromLatin1(QByteArray(32, '\x3c').toHex());
        QTemporaryFile body;
        QVERIFY(body.open() && loader.buildUploadString(boundary, body));
        QUrl url(m_server->files().baseUrl());
        url.setQuery(QStringLiteral("action=file_upload&from=1"));
        // Built after buildUploadString(), because the request needs the final length of the body.
        const QNetworkRequest request = loader.buildUploadFileReq(url, quint64(body.size()), boundary);

        QNetworkAccessManager manager;
        // Writing the body has left the position at its end, so it is rewound before each sending.
        // Otherwise there would be nothing left to read.
        QVERIFY(body.seek(0));
        QNetworkReply *reply = manager.post(request, &body);
        QSignalSpy replied(reply, &QNetworkReply::finished);
        QVERIFY(replied.wait(QuorvelTest::kEventWait));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        delete reply;

        QVERIFY(body.seek(0));
        // The last argument bounds how much of the answer is kept, as answerBodyIsBounded() shows.
        // 1024 bytes are enough for the start that is checked here.
        FileUploadConnection upload(request, &body, 1024);
        QSignalSpy progress(&upload, &FileUploadConnection::uploadProgress);
        QSignalSpy finished(&upload, &FileUploadConnection::finished);
        upload.start();
        QVERIFY(finished.wait(QuorvelTest::kEventWait));
        QVERIFY2(!upload.failed(), qPrintable(upload.errorString()));
        QCOMPARE(upload.statusCode(), 200);
        QVERIFY(upload.replyBody().startsWith("<?xml"));
        // The last progress names the whole body twice, as sent and as total.
        QCOMPARE(progress.last(), (QList<QVariant> {body.size(), body.size()}));

        const QList<FileService::Request> requests = m_server->files().requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.last().method, requests.first().method);
        QCOMPARE(requests.last().target, requests.first().target);
        QCOMPARE(requests.last().headers, requests.first().headers);
        QCOMPARE(requests.last().bodySize, body.size());
        QCOMPARE(requests.last().bodySha256, requests.first().bodySha256);
        // Comparing with the file itself as well makes sure that the two requests aren't equal
        // only because both went wrong in the same way.
        QVERIFY(body.seek(0));
        QCOMPARE(requests.last().bodySha256,
                 QCryptographicHash::hash(body.readAll(), QCryptographicHash::Sha256));
    }

    // The loader's download connection sends exactly what Qt's network stack
    // sent for the same request: request line and headers in order.
    void downloadSendsWhatQtsStackSent_data()
    {
        QTest::addColumn<bool>("isNote");
        QTest::newRow("conversation file") << false;
        QTest::newRow("note attachment") << true;
    }
    // Fetches the same file through QNetworkAccessManager and then through the loader. The first
    // recorded request is Qt's, the last one the loader's.
    void downloadSendsWhatQtsStackSent()
    {
        QFETCH(bool, isNote);
        const QByteArray content = randomBytes(300000);
        FileLoader uploader(m_dialog.get(), 1, QString(), services());
        const QString key
            = upload(uploader, writeFile(QStringLiteral("same get.bin"), content)).value("key").toString();
        // Drops the request of the upload that prepared the file, so the list below holds just the
        // two downloads.
        m_server->files().clearRequests();

        FileLoader loader(m_dialog.get(), 1, QString(), services());
        // Set before either request is built, because the "note" header is taken from it and has
        // to agree in both.
        loader.setIsNote(isNote);
        QUrl url(m_server->files().baseUrl());
        url.setQuery(QStringLiteral("action=file_download&key=%1&from=1").arg(key));
        const QNetworkRequest request = loader.buildDownloadFileReq(url);
        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.get(request);
        QSignalSpy replied(reply, &QNetworkReply::finished);
        QVERIFY(replied.wait(20000));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        const QByteArray viaQt = reply->readAll();
        delete reply;

        QSignalSpy done(&loader, &FileLoader::sgDownloadCompleted);
        loader.downloadFile(key, true, 1);
        QVERIFY(done.wait(20000));
        QCOMPARE(readAll(done.first().first().value<QSharedPointer<QTemporaryFile>>()), content);
        // What Qt's stack received is the encrypted blob, so it is decrypted before the
        // comparison, while the loader's file is plain already.
        QCOMPARE(PeerCrypto::decryptBlob(viaQt, kKey1), content);

        const QList<FileService::Request> requests = m_server->files().requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.last().method, QByteArray("GET"));
        QCOMPARE(requests.last().method, requests.first().method);
        QCOMPARE(requests.last().target, requests.first().target);
        QCOMPARE(requests.last().headers, requests.first().headers);
        QCOMPARE(requests.last().header("note"), QByteArray(isNote ? "true" : "false"));
        QCOMPARE(requests.last().bodySize, qint64(0));
        QCOMPARE(requests.last().status, 200);
    }

    // The loader goes while its upload is spooled or its download decrypted
    // on a worker: nothing is reported to it, nothing breaks, the files go.
    void loaderGoneWhileWorkerRuns_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::newRow("spooling an upload") << true;
        QTest::newRow("decrypting a download") << false;
    }
    // Destroys the loader at a moment when a worker thread still handles its file, then lets the
    // worker end and checks that no signal came and no file is left.
    void loaderGoneWhileWorkerRuns()
    {
        QFETCH(bool, upload);
        const QByteArray content = randomBytes(8 * 1024 * 1024);
        const QString path = writeFile(QStringLiteral("gone.bin"), content);
        QString key;
        if (!upload) {
            FileLoader uploader(m_dialog.get(), 1, QString(), services());
            key = this->upload(uploader, path).value("key").toString();
            QVERIFY(!key.isEmpty());
        }
        m_server->files().clearRequests();
        const QStringList before = QDir::temp().entryList(QDir::Files | QDir::Hidden);
        // Made with new because the case decides when it goes: by delete for the upload, by
        // deleteLater() for the download.
        auto *loader = new FileLoader(m_dialog.get(), 1, QString(), services());
        QSignalSpy failed(loader, &FileLoader::sgInternalError);
        QSignalSpy downloaded(loader, &FileLoader::sgDownloadCompleted);
        QSignalSpy uploaded(loader, &FileLoader::sgUploadComplete);
        if (upload) {
            loader->sendFileByPath(path);
            delete loader; // the spooling has just begun
        } else {
            loader->downloadFile(key, true, 1);
            // The connection is a child of the loader and exists as soon as downloadFile()
            // returns, which allows connecting to it before it can finish.
            auto *download = loader->findChild<FileDownloadConnection *>();
            QVERIFY(download);
            // Connected after the loader: runs once the decryption has begun.
            connect(download, &FileDownloadConnection::finished, loader, &QObject::deleteLater);
            QTRY_VERIFY_WITH_TIMEOUT(failed.isEmpty() && downloaded.isEmpty() && uploaded.isEmpty()
                                         && m_server->files().requests().size() == 1
                                         && m_server->files().requests().first().status == 200,
                                     20000);
        }
        // Waits for the workers to end, and only then lets the events they posted be delivered.
        // Counting before that could miss a signal that was still on its way.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(failed.count() + downloaded.count() + uploaded.count(), 0);
        if (upload)
            QCOMPARE(m_server->files().requests().size(), 0);
        // Polled, since the files may be removed a little after the worker has ended.
        QTRY_COMPARE_WITH_TIMEOUT(QDir::temp().entryList(QDir::Files | QDir::Hidden), before, 20000);
    }

    void answerBodyIsBounded()
    {
        // An error body larger than what is kept: the start is read, the rest dropped.
        FileLoader loader(m_dialog.get(), 1, QString(), services());
        loader.setFilePath(writeFile(QStringLiteral("bounded.bin"), "b"));
        QTemporaryFile body;
        // Checks that the body was built and rewinds it in one go, because the connection has to
        // find it at its start.
        QVERIFY(body.open() && loader.buildUploadString(QStringLiteral("b"), body) && body.seek(0));
        QUrl url(m_server->files().baseUrl());
        url.setQuery(QStringLiteral("action=file_upload&from=1"));
        m_server->files().script(Script::Chunked);
        // Only 20 bytes of the answer are kept.
        FileUploadConnection upload(loader.buildUploadFileReq(url, quint64(body.size()), QStringLiteral("b")),
                                    &body, 20);
        QSignalSpy finished(&upload, &FileUploadConnection::finished);
        upload.start();
        QVERIFY(finished.wait(QuorvelTest::kEventWait));
        // Cutting the answer short doesn't count as a failure of the transfer.
        QVERIFY(!upload.failed());
        // Exactly 20 characters: 5 for the opening, a space, 8 for "version=", 5 for the quoted
        // number and another space.
        QCOMPARE(upload.replyBody(), QByteArray("<?xml version=\"1.0\" "));
    }

    // The service refuses the body by its length and closes while the body
    // is still on its way: a failure, never a hang.
    void uploadRefusedWhileSending()
    {
        ScriptedPrompt prompt;
        m_server->files().setMaxBodySize(64 * 1024);
        FileLoader loader(m_dialog.get(), 1, QString(), services());
        QSignalSpy failed(&loader, &FileLoader::sgInternalError);
        loader.sendFileByPath(writeFile(QStringLiteral("too long.bin"), randomBytes(3 * 1024 * 1024)));
        QVERIFY(failed.wait(QuorvelTest::kEventWait));
        QCOMPARE(int(loader.error()), int(FileLoader::UploadNetworkError));
        QVERIFY(loader.isReady());
        // One request also means that the loader didn't try the refused upload again.
        QCOMPARE(m_server->files().requests().size(), 1);
        QCOMPARE(m_server->files().requests().first().status, 413);
        QTRY_COMPARE(loader.findChildren<FileUploadConnection *>().size(), 0);
    }

    // Each row names a certificate and key file in the directory of development certificates. Each
    // one is wrong in its own way, and the loader must refuse the service for all of them.
    void untrustedServiceIsRefused_data()
    {
        QTest::addColumn<QString>("certificate");
        QTest::newRow("issued by an unknown authority") << QStringLiteral("untrusted");
        QTest::newRow("issued for another host") << QStringLiteral("otherhost");
        QTest::newRow("expired") << QStringLiteral("expired");
        QTest::newRow("issuer named like a system root") << QStringLiteral("impostor");
    }
    // Tries an upload and a download against a second server that differs in its certificate. Both
    // must fail before the service gets a request.
    void untrustedServiceIsRefused()
    {
        QFETCH(QString, certificate);
        if (!QFile::exists(kCertDir + "/" + certificate + ".crt"))
            QSKIP("no such development certificate (the machine has no system store)");
        TestServer server;
        server.setOptions({kCertDir + "/" + certificate + ".crt", kCertDir + "/" + certificate + ".key"});
        QString error;
        QVERIFY2(server.loadOrganisation(Organisation::readFixtureFile(QStringLiteral(
                                             QUORVEL_SOURCE_DIR "/tests/server/organisation.json")),
                                         &error)
                     && server.listen(0, &error),
                 qPrintable(error));
        // The same session is valid on this server too, so a missing sign-in can't be the reason
        // for the failure.
        server.sessions().open(kAliceSession, QString(), QStringLiteral("next"));
        server.sessions().bind(kAliceSession, 1);
        // Own parameters, so the shared ones keep pointing to the usual server. They are declared
        // before the loader, which gets only a pointer to them.
        QuorvelSettings::Parameters parameters(QDir::tempPath() + "/no-update");
        parameters.setServerInfo({{"FILES_URL", server.files().baseUrl()}});
        FileLoader loader(m_dialog.get(), 1, QString(), {m_settings.get(), &parameters});
        QSignalSpy failed(&loader, &FileLoader::sgInternalError);
        loader.sendFileByPath(writeFile(QStringLiteral("secret.txt"), "secret"));
        QVERIFY(failed.wait(QuorvelTest::kEventWait));
        QCOMPARE(int(loader.error()), int(FileLoader::UploadNetworkError));
        QVERIFY(loader.isReady());
        loader.downloadFile(QStringLiteral("k"), true, 1);
        // This wait is satisfied by a new signal, not by the one from the upload. It relies on the
        // download failing later through the event loop, and the result is therefore read with
        // last().
        QVERIFY(failed.wait(QuorvelTest::kEventWait));
        QCOMPARE(failed.last().first().value<FileLoader::Error>(), FileLoader::EmptyDecryptedFile);
        // No request was recorded, so neither the session header nor the file's content reached
        // the service.
        QCOMPARE(server.files().requests().size(), 0);
    }

    // The file service is verified against the system's roots, looked up as
    // its chain names them, and the product's file: an issuer that only takes
    // a system root's name and key identifier fails on the real root's
    // signature, which only a lookup in the system's store finds.
    void transferTrustLooksUpTheSystemStore()
    {
        if (!QFile::exists(kCertDir + "/impostor.crt"))
            QSKIP("no impostor certificate (the machine has no system store)");
        TestServer server;
        server.setOptions({kCertDir + "/impostor.crt", kCertDir + "/impostor.key"});
        QString error;
        QVERIFY2(server.loadOrganisation(Organisation::readFixtureFile(QStringLiteral(
                                             QUORVEL_SOURCE_DIR "/tests/server/organisation.json")),
                                         &error)
                     && server.listen(0, &error),
                 qPrintable(error));
        QSslSocket socket;
        socket.setSslConfiguration(FileLoader::fileTransferSslConfiguration());
        // In Qt 5 sslErrors is also the name of a getter, so the overload that is the signal has
        // to be picked by its argument.
        QSignalSpy errors(&socket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors));
        socket.connectToHostEncrypted(QStringLiteral("localhost"), server.files().port());
        QVERIFY(errors.wait(QuorvelTest::kEventWait));
        const QList<QSslError> found = errors.first().first().value<QList<QSslError>>();
        // Exactly one error: the host name and the dates are in order, and the issuer was found.
        // Had the lookup found no root, the error would be about a missing issuer and not about
        // the signature.
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().error(), QSslError::CertificateSignatureFailed);
    }

    // The address leads to the running service but with http, and the loader must refuse it by the
    // scheme alone, for both directions.
    void plainAddressIsRefused()
    {
        QuorvelSettings::Parameters parameters(QDir::tempPath() + "/no-update");
        parameters.setServerInfo(
            {{"FILES_URL", QStringLiteral("http://localhost:%1/files").arg(m_server->files().port())}});
        FileLoader loader(m_dialog.get(), 1, QString(), {m_settings.get(), &parameters});
        QSignalSpy failed(&loader, &FileLoader::sgInternalError);
        loader.sendFileByPath(writeFile(QStringLiteral("plain.txt"), "p"));
        // Counted straight after the call, without waiting: the refusal comes before any
        // connection is tried, so the signal is sent from inside sendFileByPath(). A wait() here
        // would miss it and time out.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(int(loader.error()), int(FileLoader::UploadNetworkError));
        loader.downloadFile(QStringLiteral("k"), true, 1);
        QCOMPARE(failed.count(), 2);
        QVERIFY(loader.isReady());
        QCOMPARE(m_server->files().requests().size(), 0);
    }
};

// The test class with its Q_OBJECT is defined in this .cpp, so the generated .moc file has to be
// included below it. Without that the class has no meta-object, and the program doesn't link.
QUORVEL_TEST_MAIN(TestFileLoader)
#include "tst_file_loader.moc"
