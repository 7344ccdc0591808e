#include "NotesRig.h"

#include "Director.h"
#include "File.h"
#include "FileLoader.h"
#include "FileService.h"
#include "Functions.h"
#include "GatedSource.h"
#include "TestRunner.h"
#include "UserPrompt.h"

#include <QDesktopServices>
#include <QTemporaryDir>

using namespace logic::note;
using namespace TestSupport;

namespace {

// Records the URLs the desktop would open.
class OpenedUrls : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl &url) { urls << url; }
};

// Answers every question with one fixed button and records it.
class Answers : public UserPrompt::Answerer
{
public:
    int button = 0;
    // Answers for the question about opening a saved file; empty: button.
    QList<int> openButtons;
    QStringList titles;
    QStringList texts;
    int answer(const UserPrompt::Request &request) override
    {
        titles << request.title;
        texts << request.text;
        if (request.title == QStringLiteral("Открыть файл") && !openButtons.isEmpty())
            return openButtons.takeFirst();
        return button;
    }
    QString chooseFile(const UserPrompt::Request &) override { return QString(); }
};

} // namespace

class TestNotesAttachments : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<NotesClient> m_alice;
    std::unique_ptr<Director> m_director;
    OpenedUrls m_opened;
    Answers m_answers;
    QTemporaryDir m_dir;
    Director::Services m_services;
    // The loader of the latest transfer.
    QPointer<FileLoader> m_lastLoader;

    QString writeFile(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return QString();
        return path;
    }

    // A controller of alice's vault with its root read; null when it was not.
    std::unique_ptr<Director> openedDirector()
    {
        auto director = std::make_unique<Director>(m_services);
        director->init();
        if (!QTest::qWaitFor([&director] { return director->storage().root()->isLoaded(); },
                             QuorvelTest::kEventWait))
            return nullptr;
        return director;
    }

    // Saves the record into folder, its download ending with source's file
    // (the loader's own transfer goes with the loader).
    bool saveFrom(Director &director, File *file, const QString &folder, const GatedSource &source)
    {
        m_lastLoader.clear();
        director.saveFile(file, QUrl::fromLocalFile(folder));
        if (!m_lastLoader)
            return false;
        emit m_lastLoader->sgDownloadCompleted(source.file());
        return true;
    }

    // A file record uploaded and stored in the root.
    File *uploaded(const QByteArray &content, const QString &name)
    {
        const QString path = writeFile(name, content);
        auto *file = new File(m_director->storage().root());
        file->create(QUrl::fromLocalFile(path));
        QSignalSpy ok(m_director.get(), &Director::okMessage);
        m_director->loadFile(file, QUrl::fromLocalFile(path));
        if (!ok.wait(QuorvelTest::kEventWait))
            return nullptr;
        return file;
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestKeys::prepare(2);
        QVERIFY(m_dir.isValid());
        QDesktopServices::setUrlHandler("file", &m_opened, "open");
        UserPrompt::setAnswerer(&m_answers);
        QString error;
        m_server = TestServer::started(notesFixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        m_alice = std::make_unique<NotesClient>("alice");
        QVERIFY(m_alice->signIn(*m_server, "alice", "alice-pass"));
        m_services.contacts = m_alice->contacts.get();
        m_services.crypt = m_alice->crypt.get();
        m_services.manager = m_alice->gate.get();
        NotesClient *alice = m_alice.get();
        m_services.makeLoader = [this, alice](const ZKBaseChat *owner, QObject *parent) {
            m_lastLoader = new FileLoader(
                owner, owner ? owner->id() : 0, QString(),
                FileLoader::Services {alice->settings.get(), alice->parameters.get()}, parent);
            return m_lastLoader.data();
        };
        m_director = openedDirector();
        QVERIFY(m_director);
    }
    void cleanupTestCase()
    {
        UserPrompt::setAnswerer(nullptr);
        QDesktopServices::unsetUrlHandler("file");
        m_director.reset();
        m_alice.reset();
        m_server.reset();
    }

    // Upload, then save byte-identical into a folder; the record takes the
    // service's name and key, the transfer goes only to the uploader.
    void uploadAndSave()
    {
        const QByteArray content = QByteArray("\x89PNG") + QByteArray(70000, 'p');
        File *file = uploaded(content, "My scan.png");
        QVERIFY(file);
        QCOMPARE(file->name(), QStringLiteral("My scan.png"));
        QVERIFY(!file->keyFile().isEmpty());
        QVERIFY(m_director->storage().root()->exist(file));
        const FileService::Request upload = m_server->files().requests().last();
        QCOMPARE(upload.header("Note"), QByteArray("true"));

        QTemporaryDir target;
        m_director->saveFile(file, QUrl::fromLocalFile(target.path()));
        QTRY_COMPARE_WITH_TIMEOUT(m_opened.urls.size(), 1, QuorvelTest::kEventWait);
        const QString saved = target.filePath("Myscan.png");
        QCOMPARE(m_opened.urls.last(), QUrl::fromLocalFile(saved));
        QFile out(saved);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.readAll(), content);
    }

    void hostileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("expected");
        QTest::newRow("parent folders") << "../../evil"
                                        << "sh"
                                        << "evil.sh";
        QTest::newRow("absolute path") << "/etc/passwd"
                                       << ""
                                       << "etcpasswd";
        QTest::newRow("dot name") << ".."
                                  << ".."
                                  << "file";
        QTest::newRow("hidden") << ".bashrc"
                                << ""
                                << "bashrc";
        QTest::newRow("name with its type") << "My scan.PNG"
                                            << "png"
                                            << "Myscan.PNG";
        QTest::newRow("name and type") << "My scan"
                                       << "png"
                                       << "Myscan.png";
        QTest::newRow("backslashes and NUL") << QString("a\\b") + QChar(0) + "c"
                                             << "t/x"
                                             << "abc.tx";
        QTest::newRow("right-to-left override") << QStringLiteral("photo\u202Egpj.exe") << "exe"
                                                << "photogpj.exe";
        QTest::newRow("embeddings and isolates")
            << QStringLiteral("\u202Aa\u202Bb\u202Cc\u202Dd\u2066e\u2067f\u2068g\u2069")
            << QStringLiteral("t\u202Ext") << "abcdefg.txt";
    }
    // Names from the server never leave the chosen folder.
    void hostileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QString, expected);
        const QString safe = Director::safeFileName(name, type);
        QVERIFY(!safe.contains('/') && !safe.contains('\\') && !safe.startsWith('.'));
        QCOMPARE(safe, expected);
    }

    // A hostile stored name saves inside the chosen folder.
    void hostileStoredNameStaysInside()
    {
        File *file = uploaded("payload", "x.txt");
        QVERIFY(file);
        file->setName("../../outside");
        file->setType("txt");
        QTemporaryDir root;
        QDir(root.path()).mkpath("a/b");
        const QString chosen = root.filePath("a/b");
        const int opened = m_opened.urls.size();
        m_director->saveFile(file, QUrl::fromLocalFile(chosen));
        QTRY_COMPARE_WITH_TIMEOUT(m_opened.urls.size(), opened + 1, QuorvelTest::kEventWait);
        QVERIFY(m_opened.urls.last().toLocalFile().startsWith(chosen + "/"));
        QVERIFY(!QFile::exists(root.filePath("outside.txt")));
    }

    // A file service that sent the head and the first 4 KiB of the body and
    // then nothing left a vault save waiting for ever, and no failure ever
    // reached the page: the download fails when nothing moves for its bound,
    // the record says so, and a retry saves into the same folder.
    void stalledSaveSaysSoAndRetries()
    {
        const QByteArray content = QByteArray(64 * 1024, 'v');
        File *file = uploaded(content, "big.bin");
        QVERIFY(file);
        QTemporaryDir target;
        QSignalSpy failedChanges(file, &File::saveFailedChanged);
        m_server->files().script(FileService::Script::Stalled);
        m_director->saveFile(file, QUrl::fromLocalFile(target.path()));
        QVERIFY(m_lastLoader);
        m_lastLoader->setDownloadStallBound(2000);
        QTRY_VERIFY_WITH_TIMEOUT(file->saveFailed(), QuorvelTest::kEventWait);
        QCOMPARE(failedChanges.count(), 1);
        QCOMPARE(QDir(target.path()).entryList(QDir::Files), QStringList());

        m_server->files().clearScripts();
        const int opened = m_opened.urls.size();
        m_director->retrySaveFile(file);
        QVERIFY(!file->saveFailed());
        QTRY_COMPARE_WITH_TIMEOUT(m_opened.urls.size(), opened + 1, QuorvelTest::kEventWait);
        QFile saved(target.filePath("big.bin"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), content);
        QVERIFY(!file->saveFailed());
    }

    // A save that went quiet, replaced by a save into another folder that
    // succeeded, failed later and marked the record "save failed"; the retry
    // it offered then saved into the later save's folder. Only the last
    // save's outcome is said.
    void replacedSaveFailingLaterChangesNothing()
    {
        const QByteArray content = QByteArray(64 * 1024, 'w');
        File *file = uploaded(content, "twice.bin");
        QVERIFY(file);
        QTemporaryDir first;
        QTemporaryDir second;
        m_server->files().script(FileService::Script::Stalled);
        m_director->saveFile(file, QUrl::fromLocalFile(first.path()));
        const QPointer<FileLoader> quiet = m_lastLoader;
        QVERIFY(quiet);
        QSignalSpy moved(quiet.data(), &FileLoader::sgLoadProgress);
        QVERIFY(moved.wait(QuorvelTest::kEventWait));
        quiet->setDownloadStallBound(3000);

        const int opened = m_opened.urls.size();
        m_director->saveFile(file, QUrl::fromLocalFile(second.path()));
        QTRY_COMPARE_WITH_TIMEOUT(m_opened.urls.size(), opened + 1, QuorvelTest::kEventWait);
        QCOMPARE(m_opened.urls.last().toLocalFile(), second.filePath("twice.bin"));
        QTRY_VERIFY_WITH_TIMEOUT(!quiet, QuorvelTest::kEventWait);
        QVERIFY(!file->saveFailed());
        QCOMPARE(file->saveFolder(), QUrl::fromLocalFile(second.path()));
        QCOMPARE(QDir(first.path()).entryList(QDir::Files), QStringList());
    }

    // A save whose folder was read again while the file came down (the vault
    // opened again, as after a lost link) never produced its file and said
    // nothing: reading a folder makes its records anew, and the download
    // answered to the old one. It saves the file, or says on the file's
    // current record that it failed, and the retry saves it.
    void saveOutlivesItsRecord_data()
    {
        QTest::addColumn<bool>("quiet");
        QTest::newRow("the download comes") << false;
        QTest::newRow("the download goes quiet") << true;
    }
    void saveOutlivesItsRecord()
    {
        QFETCH(bool, quiet);
        const QString name = quiet ? QStringLiteral("quiet-again.bin") : QStringLiteral("read-again.bin");
        const QByteArray content = QByteArray(64 * 1024, quiet ? 'q' : 'r');
        File *file = uploaded(content, name);
        QVERIFY(file);
        const QString key = file->keyFile();
        QTemporaryDir target;
        if (quiet) {
            m_server->files().script(FileService::Script::Stalled);
        } else {
            m_server->files().script(FileService::Script::Slow);
        }
        const int opened = m_opened.urls.size();
        QPointer<File> first(file);
        m_director->saveFile(file, QUrl::fromLocalFile(target.path()));
        QVERIFY(m_lastLoader);
        if (quiet)
            m_lastLoader->setDownloadStallBound(2000);
        // The vault's root is read again: its records are made anew.
        m_director->init();
        QTRY_VERIFY_WITH_TIMEOUT(!first, QuorvelTest::kEventWait);
        QTRY_VERIFY_WITH_TIMEOUT(m_director->storage().root()->isLoaded(), QuorvelTest::kEventWait);
        const auto current = [&]() -> File * {
            for (Node *child : m_director->storage().root()->children()) {
                auto *found = qobject_cast<File *>(child);
                if (found && found->keyFile() == key)
                    return found;
            }
            return nullptr;
        };
        QVERIFY(current());
        if (quiet) {
            QTRY_VERIFY_WITH_TIMEOUT(current() && current()->saveFailed(), QuorvelTest::kEventWait);
            QCOMPARE(QDir(target.path()).entryList(QDir::Files), QStringList());
            m_server->files().clearScripts();
            m_director->retrySaveFile(current());
            QVERIFY(!current()->saveFailed());
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_opened.urls.size(), opened + 1, QuorvelTest::kEventWait);
        QFile saved(target.filePath(name));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), content);
        QVERIFY(!current()->saveFailed());
        m_server->files().clearScripts();
    }

    // An existing file is replaced only after asking; a failed copy keeps it.
    void existingFileAndFailedCopy()
    {
        File *file = uploaded("new content", "report.txt");
        QVERIFY(file);
        QTemporaryDir target;
        const QString path = target.filePath("report.txt");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content");
        old.close();

        m_answers.button = 1; // "Отмена"
        m_answers.titles.clear();
        m_director->saveFile(file, QUrl::fromLocalFile(target.path()));
        QTRY_COMPARE_WITH_TIMEOUT(m_answers.titles.size(), 1, QuorvelTest::kEventWait);
        QFile check(path);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("old content"));
        check.close();

        // A copy that cannot complete leaves the old file as it was.
        QVERIFY(!QuorvelCommon::Functions::copyReplacing(m_dir.filePath("missing source"), path));
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("old content"));
        check.close();

        m_answers.button = 0; // "Заменить"
        const int opened = m_opened.urls.size();
        m_director->saveFile(file, QUrl::fromLocalFile(target.path()));
        QTRY_COMPARE_WITH_TIMEOUT(m_opened.urls.size(), opened + 1, QuorvelTest::kEventWait);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("new content"));
        m_answers.button = 0;
    }

    // A file that cannot be written where it goes (a folder of that name):
    // the failure is said and the folder stays as it was.
    void unwritableTargetIsSaid()
    {
        File *file = uploaded("new content", "blocked.txt");
        QVERIFY(file);
        QTemporaryDir target;
        const QString path = target.filePath("blocked.txt");
        QVERIFY(QDir().mkpath(path));
        m_answers.button = 0; // "Заменить"
        m_answers.titles.clear();
        const int opened = m_opened.urls.size();
        QSignalSpy errors(m_director.get(), &Director::errorMessage);
        QTest::ignoreMessage(QtCriticalMsg, "Failed to copy file");
        m_director->saveFile(file, QUrl::fromLocalFile(target.path()));
        QVERIFY(errors.wait(QuorvelTest::kEventWait));
        QCOMPARE(errors.first().first().toString(), QStringLiteral("Не удалось сохранить файл"));
        QCOMPARE(m_answers.titles, QStringList {QStringLiteral("Файл уже существует")});
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList {QStringLiteral("blocked.txt")});
        QCOMPARE(m_opened.urls.size(), opened);
    }

    // The copy runs beside the window: while it waits for the download's
    // bytes nothing is there under the file's name and nothing is offered;
    // the offer comes once the copy is complete.
    void savedOnlyOnceCopied()
    {
        File *file = uploaded("unused", "gated.txt");
        QVERIFY(file);
        QTemporaryDir target;
        const QString path = target.filePath("gated.txt");
        GatedSource source("gated content");
        QVERIFY(source.isValid());
        m_answers.titles.clear();
        m_answers.openButtons = {1};
        QVERIFY(saveFrom(*m_director, file, target.path(), source));
        QTRY_VERIFY(source.readerWaiting());
        QTest::qWait(50);
        QVERIFY(!source.gaveByItself());
        QVERIFY(m_answers.titles.isEmpty());
        QVERIFY(!QFileInfo::exists(path));

        QVERIFY(source.release());
        QTRY_COMPARE(m_answers.titles, QStringList {QStringLiteral("Открыть файл")});
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("gated content"));
        m_answers.openButtons.clear();
    }

    // The controller gone while its copy runs: the copy completes, nobody
    // is asked anything and nothing touches the gone controller.
    void directorGoneWhileCopying()
    {
        std::unique_ptr<Director> director = openedDirector();
        QVERIFY(director);
        auto *file = new File(director->storage().root());
        file->setName("left");
        file->setType("txt");
        QTemporaryDir target;
        const QString path = target.filePath("left.txt");
        GatedSource source("left content");
        QVERIFY(source.isValid());
        m_answers.titles.clear();
        QVERIFY(saveFrom(*director, file, target.path(), source));
        QTRY_VERIFY(source.readerWaiting());
        QVERIFY(!source.gaveByItself());

        director.reset();
        QVERIFY(source.release());
        QTRY_VERIFY(QFileInfo::exists(path));
        QTest::qWait(200);
        QVERIFY(m_answers.titles.isEmpty());
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("left content"));
    }

    // A saved attachment is opened only when the user says so; the question
    // is the one the chats ask.
    void savedFileOpensOnlyWhenAsked_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("opened");
        QTest::newRow("yes") << 0 << true;
        QTest::newRow("no") << 1 << false;
        QTest::newRow("box closed") << -1 << false;
    }
    void savedFileOpensOnlyWhenAsked()
    {
        QFETCH(int, button);
        QFETCH(bool, opened);
        File *file = uploaded("attachment", "ask.txt");
        QVERIFY(file);
        QTemporaryDir target;
        m_answers.titles.clear();
        m_answers.texts.clear();
        m_answers.openButtons = {button};
        const int openedBefore = m_opened.urls.size();
        m_director->saveFile(file, QUrl::fromLocalFile(target.path()));
        QTRY_COMPARE_WITH_TIMEOUT(m_answers.titles, QStringList {QStringLiteral("Открыть файл")},
                                  QuorvelTest::kEventWait);
        QCOMPARE(m_answers.texts, QStringList {QStringLiteral("Открыть файл сейчас?")});
        QCoreApplication::processEvents();
        QCOMPARE(m_opened.urls.size(), openedBefore + (opened ? 1 : 0));
        QFile saved(target.filePath("ask.txt"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("attachment"));
        m_answers.openButtons.clear();
    }

    // A stored name with a right-to-left override saves under the name it reads as.
    void directionControlsLeaveTheSavedName()
    {
        File *file = uploaded("payload", "x.txt");
        QVERIFY(file);
        file->setName(QStringLiteral("report\u202Etxt.exe"));
        file->setType("exe");
        QTemporaryDir target;
        const int opened = m_opened.urls.size();
        m_director->saveFile(file, QUrl::fromLocalFile(target.path()));
        QTRY_COMPARE_WITH_TIMEOUT(m_opened.urls.size(), opened + 1, QuorvelTest::kEventWait);
        QCOMPARE(QDir(target.path()).entryList(QDir::Files), QStringList {QStringLiteral("reporttxt.exe")});
    }

    // init() with a transfer pending: the transfer ends with its generation
    // and nothing of it reaches the new tree (AddressSanitizer watches).
    void initWithTransferPending()
    {
        const QString path = writeFile("pending.bin", QByteArray(200000, 'z'));
        auto *file = new File(m_director->storage().root());
        file->create(QUrl::fromLocalFile(path));
        QSignalSpy ok(m_director.get(), &Director::okMessage);
        m_director->loadFile(file, QUrl::fromLocalFile(path));
        m_director->init();
        QVERIFY(QTest::qWaitFor([this] { return m_director->storage().root()->isLoaded(); },
                                QuorvelTest::kEventWait));
        QTest::qWait(1000);
        QCOMPARE(ok.count(), 0);
        for (Node *child : m_director->storage().root()->children())
            QVERIFY(child->name() != QStringLiteral("pending.bin"));
    }

    // An upload whose record is gone meanwhile is dropped.
    void goneRecordIsDropped()
    {
        const QString path = writeFile("gone.txt", "x");
        auto *file = new File(m_director->storage().root());
        file->create(QUrl::fromLocalFile(path));
        const int children = m_director->storage().root()->count();
        m_director->loadFile(file, QUrl::fromLocalFile(path));
        delete file;
        QTest::qWait(1500);
        QCOMPARE(m_director->storage().root()->count(), children);
    }
};

QUORVEL_TEST_MAIN(TestNotesAttachments)
#include "tst_notes_attachments.moc"
