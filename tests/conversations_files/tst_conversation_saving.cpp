// Saving a downloaded file from both conversation panes: the proposed name
// (only the base name of what the peer sent), the suffix, asking before a
// replace the dialog did not ask about, an atomic replace that keeps the old
// file when the copy fails, and the offer to open the saved file, made only
// once the copy (on a worker) has ended.

#include "FilePaneRig.h"

#include "GatedSource.h"
#include "ScriptedPrompt.h"
#include "TestKeys.h"
#include "TestRunner.h"

#include <QDesktopServices>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace TestSupport;
using FilePaneRig::Kind;

namespace {

// The program's settings file with its lock taken on a thread of its own, so
// that whoever writes the settings waits, as a write does behind a disk busy
// with a large file. The lock goes on release(); a window thread stuck on it
// would wait for ever, so after kEventWait it goes anyway (isHeld() turns
// false), and the test fails instead of hanging.
class SettingsFileHeld
{
public:
    SettingsFileHeld()
        : m_lockPath(QSettings().fileName() + QStringLiteral(".lock"))
    {
        m_holder = std::thread([this] {
            QLockFile lock(m_lockPath);
            std::unique_lock<std::mutex> guard(m_mutex);
            m_held = lock.tryLock(0);
            m_started = true;
            m_wake.notify_all();
            if (!m_held)
                return;
            const auto waited = std::chrono::milliseconds(QuorvelTest::kEventWait);
            m_expired = !m_wake.wait_for(guard, waited, [this] { return m_released; });
        });
        std::unique_lock<std::mutex> guard(m_mutex);
        m_wake.wait(guard, [this] { return m_started; });
    }
    ~SettingsFileHeld()
    {
        release();
        m_holder.join();
    }

    bool isHeld()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_held && !m_released && !m_expired;
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_released = true;
        }
        m_wake.notify_all();
    }

private:
    const QString m_lockPath;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_started = false;
    bool m_held = false;
    bool m_released = false;
    bool m_expired = false;
    std::thread m_holder;
};

} // namespace

class TestConversationSaving : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    // The desktop's "open with the default application", recorded.
    void openUrl(const QUrl &url) { m_opened.append(url); }

private:
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<FilePaneRig::Panes> m_panes;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<QTemporaryDir> m_dir;
    QList<QUrl> m_opened;

    static QByteArray contentOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    void download(Kind kind, const QString &fileName, const QSharedPointer<QTemporaryFile> &file)
    {
        if (kind == Kind::Dialog)
            m_panes->dialog->fileDownloadCompleted(fileName, file);
        else
            m_panes->group->fileDownloadCompleted(fileName, file);
    }

    // A save to targetPath, answering "Да" to the offer to open it, of a
    // download whose bytes wait in source: true once the copy waits for them.
    bool startGatedSave(Kind kind, TestSupport::GatedSource &source, const QString &targetPath)
    {
        if (!source.isValid())
            return false;
        m_prompt->chooseNext(targetPath);
        m_prompt->clickNext(QStringLiteral("Да"));
        download(kind, QStringLiteral("report.pdf"), source.file());
        return QTest::qWaitFor([&source] { return source.readerWaiting(); }, QuorvelTest::kEventWait);
    }

    static void addKindRows()
    {
        QTest::addColumn<Kind>("kind");
        for (const Kind kind : {Kind::Dialog, Kind::Group})
            QTest::newRow(qPrintable(FilePaneRig::kindName(kind))) << kind;
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestKeys::prepare(2);
        // A user with a downloads folder: the save dialog proposes the name there.
        QVERIFY(QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)));
        QString error;
        m_server = TestServer::started(FilePaneRig::fixture(1024 * 1024), &error);
        QVERIFY2(m_server, qPrintable(error));
        QVERIFY(DialogRig::signIn(WSClient::getInstance(), *m_server, "alice", "alice-pass"));
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_opened.clear();
        m_prompt = std::make_unique<ScriptedPrompt>();
        m_panes = std::make_unique<FilePaneRig::Panes>(*m_server);
    }

    void cleanup()
    {
        // A page still on its way would reach the next test's panes: the rig
        // routes history replies straight to the panes, with no host to drop it.
        if (m_panes)
            QTRY_VERIFY(!m_panes->model(Kind::Dialog)->isLoading()
                        && !m_panes->model(Kind::Group)->isLoading());
        m_panes.reset();
        m_prompt.reset();
        m_dir.reset();
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        WSClient::getInstance()->stop();
    }

    void save_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("fileName"); // as the peer named it
        QTest::addColumn<QString>("proposed"); // the name proposed in the download folder
        QTest::addColumn<QString>("chosen"); // typed in the dialog; empty: cancel
        QTest::addColumn<bool>("existing"); // the target holds "old" already
        QTest::addColumn<QString>("replace"); // the answer to our replace question; empty: none asked
        QTest::addColumn<bool>("vanished"); // the download's temporary file is gone
        QTest::addColumn<QString>("open"); // the answer to "open now?"; empty: not asked
        QTest::addColumn<QString>("target"); // where the bytes must be
        QTest::addColumn<QByteArray>("content"); // what the target holds afterwards

        for (const Kind kind : {Kind::Dialog, Kind::Group}) {
            const QString no = kind == Kind::Dialog ? QStringLiteral("No") : QStringLiteral("Нет");
            const auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(FilePaneRig::kindName(kind) + QLatin1Char(' ') + name))
                    << kind;
            };
            row("suffix appended") << "report.pdf"
                                   << "report.pdf"
                                   << "copy" << false << "" << false << no << "copy.pdf" << QByteArray("new");
            row("suffix kept") << "report.pdf"
                               << "report.pdf"
                               << "copy.txt" << false << "" << false << no << "copy.txt" << QByteArray("new");
            row("nothing to append") << "README"
                                     << "README"
                                     << "notes" << false << "" << false << no << "notes" << QByteArray("new");
            row("appended name exists: asked, replaced")
                << "report.pdf"
                << "report.pdf"
                << "copy" << true << "Да" << false << no << "copy.pdf" << QByteArray("new");
            row("appended name exists: asked, kept") << "report.pdf"
                                                     << "report.pdf"
                                                     << "copy" << true << "Нет" << false << ""
                                                     << "copy.pdf" << QByteArray("old");
            row("typed name exists: the dialog asked")
                << "report.pdf"
                << "report.pdf"
                << "copy.pdf" << true << "" << false << no << "copy.pdf" << QByteArray("new");
            row("peer name climbing out")
                << "../../secret.txt"
                << "secret.txt"
                << "mine" << false << "" << false << no << "mine.txt" << QByteArray("new");
            row("peer name with folders")
                << "/etc/cron.d/job.sh"
                << "job.sh"
                << "job" << false << "" << false << no << "job.sh" << QByteArray("new");
            row("peer name with backslashes")
                << "..\\..\\run.bat"
                << "run.bat"
                << "run.bat" << false << "" << false << no << "run.bat" << QByteArray("new");
            row("peer name only dots") << ".."
                                       << "file"
                                       << "dots" << false << "" << false << no << "dots" << QByteArray("new");
            row("cancelled") << "report.pdf"
                             << "report.pdf"
                             << "" << false << "" << false << ""
                             << "report.pdf" << QByteArray("<none>");
            row("download gone: the old file stays") << "report.pdf"
                                                     << "report.pdf"
                                                     << "copy.pdf" << true << "" << true << ""
                                                     << "copy.pdf" << QByteArray("old");
            row("yes opens") << "report.pdf"
                             << "report.pdf"
                             << "copy" << false << "" << false << "Да"
                             << "copy.pdf" << QByteArray("new");
        }
    }

    void save()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, fileName);
        QFETCH(QString, proposed);
        QFETCH(QString, chosen);
        QFETCH(bool, existing);
        QFETCH(QString, replace);
        QFETCH(bool, vanished);
        QFETCH(QString, open);
        QFETCH(QString, target);
        QFETCH(QByteArray, content);

        const QString targetPath = m_dir->filePath(target);
        if (existing)
            QVERIFY(!FilePaneRig::writeFile(targetPath, "old").isEmpty());
        auto download = QSharedPointer<QTemporaryFile>::create();
        QVERIFY(download->open());
        download->write("new");
        download->flush();
        if (vanished)
            QVERIFY(download->remove());

        m_prompt->chooseNext(chosen.isEmpty() ? QString() : m_dir->filePath(chosen));
        if (!replace.isEmpty())
            m_prompt->clickNext(replace);
        if (!open.isEmpty())
            m_prompt->clickNext(open);
        this->download(kind, fileName, download);

        QStringList titles {QStringLiteral("Сохранение файла")};
        if (!replace.isEmpty())
            titles << QStringLiteral("Файл уже существует");
        if (!open.isEmpty())
            titles << QStringLiteral("Открыть файл");
        QTRY_COMPARE(m_prompt->titles(), titles);
        QTest::qWait(50);
        QCOMPARE(m_prompt->titles(), titles);

        const UserPrompt::Request choice = m_prompt->seen().first();
        QCOMPARE(choice.kind, UserPrompt::Kind::SaveFile);
        QCOMPARE(choice.text,
                 QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + QLatin1Char('/')
                     + proposed);
        if (!open.isEmpty()) {
            const UserPrompt::Request question = m_prompt->seen().last();
            QCOMPARE(question.text, QStringLiteral("Открыть файл сейчас?"));
            QCOMPARE(question.buttons,
                     (QStringList {QStringLiteral("Да"),
                                   kind == Kind::Dialog ? QStringLiteral("No") : QStringLiteral("Нет")}));
        }
        QCOMPARE(contentOf(targetPath), content);
        const QList<QUrl> opened
            = open == QStringLiteral("Да") ? QList<QUrl> {QUrl::fromLocalFile(targetPath)} : QList<QUrl>();
        QCOMPARE(m_opened, opened);
        // No stray file beside the target (an unfinished copy, a second name).
        const QStringList left = QDir(m_dir->path()).entryList(QDir::Files);
        QCOMPARE(left, content == "<none>" ? QStringList() : QStringList {target});
    }

    // A target that cannot be written (a folder of that name): the failure is
    // said, nothing is offered to open and the folder stays as it was.
    void unwritableTargetIsSaid_data() { addKindRows(); }
    void unwritableTargetIsSaid()
    {
        QFETCH(Kind, kind);
        const QString targetPath = m_dir->filePath(QStringLiteral("copy.pdf"));
        QVERIFY(QDir().mkpath(targetPath));
        QVERIFY(!FilePaneRig::writeFile(targetPath + QStringLiteral("/inside"), "old").isEmpty());
        auto download = QSharedPointer<QTemporaryFile>::create();
        QVERIFY(download->open());
        download->write("new");
        download->flush();

        m_prompt->chooseNext(m_dir->filePath(QStringLiteral("copy")));
        m_prompt->clickNext(QStringLiteral("Да"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Failed to copy file ")));
        this->download(kind, QStringLiteral("report.pdf"), download);

        const QStringList titles {QStringLiteral("Сохранение файла"), QStringLiteral("Файл уже существует"),
                                  QStringLiteral("Внимание")};
        QTRY_COMPARE(m_prompt->titles(), titles);
        QTest::qWait(50);
        QCOMPARE(m_prompt->titles(), titles);
        QCOMPARE(m_prompt->seen().last().text,
                 QStringLiteral("Не удалось сохранить файл %1.").arg(QDir::toNativeSeparators(targetPath)));
        QVERIFY(QFileInfo(targetPath).isDir());
        QCOMPARE(contentOf(targetPath + QStringLiteral("/inside")), QByteArray("old"));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList {QStringLiteral("copy.pdf")});
        QVERIFY(m_opened.isEmpty());
    }

    // The copy runs beside the window: while it waits for the download's
    // bytes the window goes on, nothing is there under the target's name
    // and nothing is offered; the offer comes once the copy is complete.
    void savedOnlyOnceCopied_data() { addKindRows(); }
    void savedOnlyOnceCopied()
    {
        QFETCH(Kind, kind);
        TestSupport::GatedSource source("new");
        const QString targetPath = m_dir->filePath(QStringLiteral("copy.pdf"));
        QVERIFY(startGatedSave(kind, source, targetPath));
        QTest::qWait(50);
        QVERIFY(!source.gaveByItself());
        QCOMPARE(m_prompt->titles(), QStringList {QStringLiteral("Сохранение файла")});
        QVERIFY(!QFileInfo::exists(targetPath));

        QVERIFY(source.release());
        QTRY_COMPARE(m_prompt->titles(),
                     (QStringList {QStringLiteral("Сохранение файла"), QStringLiteral("Открыть файл")}));
        QCOMPARE(contentOf(targetPath), QByteArray("new"));
        // The answer to the offer comes on a later turn, as from a real box.
        QTRY_COMPARE(m_opened, QList<QUrl> {QUrl::fromLocalFile(targetPath)});
    }

    // The save dialog's folder is remembered, and a settings write waits for
    // the disk. The save does not wait for it: with the settings file held,
    // the file is copied and the offer to open it made, and the next choice
    // starts in the folder of this one.
    void savedWhileTheSettingsWait()
    {
        auto download = QSharedPointer<QTemporaryFile>::create();
        QVERIFY(download->open());
        download->write("new");
        download->flush();
        const QString targetPath = m_dir->filePath(QStringLiteral("copy.pdf"));
        m_prompt->chooseNext(targetPath);
        m_prompt->clickNext(QStringLiteral("Да"));

        SettingsFileHeld settings;
        QVERIFY(settings.isHeld());
        this->download(Kind::Dialog, QStringLiteral("report.pdf"), download);
        QTRY_COMPARE(m_prompt->titles(),
                     (QStringList {QStringLiteral("Сохранение файла"), QStringLiteral("Открыть файл")}));
        QVERIFY2(settings.isHeld(), "the save waited for the settings file");
        QCOMPARE(contentOf(targetPath), QByteArray("new"));
        QTRY_COMPARE(m_opened, QList<QUrl> {QUrl::fromLocalFile(targetPath)});

        // Once every worker is done, the folder is read back from where it was stored.
        QThreadPool::globalInstance()->waitForDone();
        m_prompt->chooseNext(QString());
        bool answered = false;
        UserPrompt::openFileName(nullptr, QStringLiteral("Выберите файл"), QString(), QStringLiteral("*"),
                                 true, this, [&answered](const QString &) { answered = true; });
        QTRY_VERIFY(answered);
        QCOMPARE(m_prompt->seen().last().text, m_dir->path());
        QVERIFY(settings.isHeld());
    }

    // A pane closed while its copy runs: the copy completes, nobody is
    // asked anything, nothing touches the gone pane.
    void paneGoneWhileCopying_data() { addKindRows(); }
    void paneGoneWhileCopying()
    {
        QFETCH(Kind, kind);
        TestSupport::GatedSource source("new");
        const QString targetPath = m_dir->filePath(QStringLiteral("copy.pdf"));
        QVERIFY(startGatedSave(kind, source, targetPath));
        QVERIFY(!source.gaveByItself());

        m_panes.reset();
        QVERIFY(source.release());
        QTRY_COMPARE(contentOf(targetPath), QByteArray("new"));
        QTest::qWait(200);
        QCOMPARE(m_prompt->titles(), QStringList {QStringLiteral("Сохранение файла")});
        QVERIFY(m_opened.isEmpty());
    }

    // A pane gone before the user answers: the answer is dropped.
    void paneGoneBeforeTheAnswer()
    {
        auto download = QSharedPointer<QTemporaryFile>::create();
        QVERIFY(download->open());
        m_prompt->chooseNext(m_dir->filePath(QStringLiteral("late.txt")));
        m_panes->group->fileDownloadCompleted(QStringLiteral("late.txt"), download);
        m_panes.reset();
        QTest::qWait(50);
        QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("late.txt"))));
    }
};

QUORVEL_TEST_MAIN(TestConversationSaving)
#include "tst_conversation_saving.moc"
