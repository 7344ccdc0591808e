/*
 * Exercises the file rows, a conversation's file list, the section selector and the stored-files
 * page, partly by feeding JSON straight in and partly through a signed-in client talking to a
 * local server. initTestCase() starts one server and one client that all tests share, together
 * with a temporary folder and a recorder of opened URLs. Qt Test runs the slots in declaration
 * order, and some expectations rest on what earlier tests left behind, such as group keys and
 * stored files. Dialogs are answered by a ScriptedPrompt, whose replies are queued before the
 * action that asks.
 */
#include "ChatFilesWidget.h"
#include "FileDownloadConnection.h"
#include "FileItemWidget.h"
#include "FileLoader.h"
#include "FileService.h"
#include "FilesRig.h"
#include "FilesWidget.h"
#include "PeerCrypto.h"
#include "ScriptedPrompt.h"
#include "SelectFileTypeWidget.h"
#include "TestRunner.h"
#include "ZKListWidget.h"
#include "ZK_Chat.h"
#include "ZK_User.h"

#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

using namespace TestSupport;
using namespace FilesTests;
using FileSystem::FileItemModel;
using FileSystem::FileItemPtr;
using FileSystem::FileItemWidget;

namespace {

// With QUORVEL_SCREENSHOT_DIR set, the widget as drawn goes there as a PNG.
void saveFileListShot(QWidget *widget, const QString &name)
{
    // Without the variable nothing is drawn or written. Spaces in the name become underscores, so
    // "file row failed" is saved as file_row_failed.png.
    const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        widget->grab().save(QDir(folder).filePath(QString(name).replace(' ', '_') + QStringLiteral(".png")));
}

} // namespace

// Records what the desktop would open.
class OpenRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    // QDesktopServices finds this method by the name "open", so it has to stay a slot that takes
    // one QUrl.
    void open(const QUrl &url) { opened.append(url); }
};

// The Files section's selector and page, the shared row and the file list
// of one conversation, offscreen, against the local server over the wire.
class TestFileLists : public QObject
{
    Q_OBJECT

private:
    // The rig is declared after the server, so it is also destroyed before it if cleanupTestCase()
    // has not reset both.
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<ClientRig> m_rig;
    QTemporaryDir m_dir;
    OpenRecorder m_opens;
    QString m_aliceFileKey;

    // The pointers are borrowed from the rig, so a list built from them must not outlive it. The
    // tests keep their lists local for that reason.
    ChatFilesWidget::Services listServices()
    {
        return {m_rig->client.get(), m_rig->settings.get(), m_rig->download()};
    }

    int framesOf(const QString &command) const { return m_server->framesOf(command).size(); }

    QStringList rowNames(const QList<FileItemWidget *> &rows) const
    {
        QStringList names;
        for (FileItemWidget *row : rows)
            names.append(row->model()->data.name);
        return names;
    }

    // The marker tells a file that cannot be opened from an empty one, and lets a polling compare
    // go on until the download has written its file.
    static QString contentOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                              : QStringLiteral("<unreadable>");
    }

private Q_SLOTS:
    // Steps depend on each other: the key pairs are prepared before fixture() asks for them, the
    // server runs before the client signs in, and the chat key is set once the contact list has
    // arrived, because findChatById() needs the chat to be there.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // As the application sets it for the Russian interface.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // Registers the pointer type under the name used in signal signatures, so that signal
        // spies can record such an argument.
        qRegisterMetaType<QJsonObject *>("QJsonObject*");
        // From here on a file URL opened through QDesktopServices lands in m_opens instead of
        // starting a desktop program.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opens, "open");
        TestKeys::prepare(2);
        QString error;
        m_server = TestServer::started(fixture([](FixtureEditor &editor) {
                                           editor.withChatFile(kChatId, "bob", "report.pdf", "pdf body", 1)
                                               .withChatFile(kChatId, "bob", "notes.txt", "the notes", 1);
                                       }),
                                       &error);
        QVERIFY2(m_server, qPrintable(error));
        // A chat file under a version nobody has, and a file alice sent bob.
        const QString stray = m_server->files().store(
            2, QStringLiteral("old.txt"), PeerCrypto::encryptBlob("x", QByteArray(32, '\x01')), 5);
        // The client gets chat key version 1 only, so this version 5 file is left out of the
        // conversation list, yet it still appears among the received files of the Files section.
        m_server->files().shareWithChat(stray, kChatId);
        // Encrypted under another key than the chat's. The client has no key for bob until
        // deleteIsForTheUploader() sets one, so the dialog list is expected to be empty before
        // that test.
        m_aliceFileKey = m_server->files().store(1, QStringLiteral("mine.txt"),
                                                 PeerCrypto::encryptBlob("mine", QByteArray(32, '\x02')), 1);
        m_server->files().shareWithUser(m_aliceFileKey, 2);
        m_rig = std::make_unique<ClientRig>();
        QVERIFY(m_rig->signIn(*m_server, "alice", "alice-pass"));
        // Same bytes and same version as in the server's fixture. With another key the downloaded
        // text would not match what the tests compare.
        m_rig->contacts->findChatById(kChatId)->setGroupKey(1,
                                                            {QDateTime::currentDateTime(), true, kChatKey});
    }

    void cleanupTestCase()
    {
        // The handler points at a member of this object, so it is removed before that object goes.
        // The client is then dropped while its server still runs.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        m_rig.reset();
        m_server.reset();
    }

    // The server and the recorder live across tests, so both are emptied here. Checks on the first
    // frame or on the number of opened files then start from zero.
    void init()
    {
        m_server->clearFrames();
        m_opens.opened.clear();
    }

    // Row

    void rowTexts_data()
    {
        // The size texts use steps of 1000, not 1024: 1023 bytes give 1.023 and read "1,0 кБ",
        // while 1073741824 bytes give about 1.07 and read "1,1 ГБ". The decimal comma comes with
        // the Russian locale.
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("userShown");
        QTest::addColumn<bool>("chatShown");
        QTest::addColumn<QString>("user");
        const QJsonObject base {{"time", "2024-03-05 09:07:00"}, {"account_id", 1}, {"user_id", 2}};
        // Merges over a copy of the base, so a row may also replace a base member, because
        // insert() overwrites an existing key.
        auto with = [&base](const QJsonObject &more) {
            QJsonObject json = base;
            for (auto it = more.begin(); it != more.end(); ++it)
                json.insert(it.key(), it.value());
            return json;
        };
        // The icon text is what follows the last dot, so "archive.tar.gz" gives "gz" and ".hidden"
        // gives "hidden". A name without a dot, or one that ends in a dot, gives an empty text.
        QTest::newRow("received in a dialog")
            << with({{"name", "archive.tar.gz"}, {"size", 1023}, {"my", 0}}) << "gz"
            << "1,0 кБ" << true << false << "Борис";
        QTest::newRow("received in a chat")
            << with({{"name", "README"}, {"size", 1024}, {"my", 0}, {"chat_id", 100}}) << ""
            << "1,0 кБ" << true << true << "Борис";
        // A sent file hides the user line, so the name in the last column is not compared for this
        // row. It only fills the column.
        QTest::newRow("sent in a chat")
            << with({{"name", ".hidden"}, {"size", 1048575}, {"my", 1}, {"chat_id", 100}}) << "hidden"
            << "1,0 МБ" << false << true << "Борис";
        // Here account_id and user_id are the same, so neither a user nor a chat is shown. This
        // row is written out in full and does not use the base.
        QTest::newRow("favourite") << QJsonObject {{"name", "a."}, {"size", 1048576},
                                                   {"my", 1},      {"account_id", 1},
                                                   {"user_id", 1}, {"time", "2024-03-05 09:07:00"}}
                                   << ""
                                   << "1,0 МБ" << false << false << "Алиса";
        // With no "my" member the record counts as received, and the user is shown.
        QTest::newRow("one GiB") << with({{"name", "big.iso"}, {"size", 1073741824}}) << "iso"
                                 << "1,1 ГБ" << true << false << "Борис";
        // Below the first unit step the size is a plain byte count without a decimal.
        QTest::newRow("49 bytes") << with({{"name", "a.txt"}, {"size", 49}}) << "txt"
                                  << "49 байт" << true << false << "Борис";
    }
    void rowTexts()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QString, icon);
        QFETCH(QString, size);
        QFETCH(bool, userShown);
        QFETCH(bool, chatShown);
        QFETCH(QString, user);
        // The record looks up names in the signed-in client's contacts, which is where "Борис" and
        // "Команда" come from.
        FileItemWidget row(FileItemPtr::create(json, m_rig->contacts.get()));
        QCOMPARE(row.iconText(), icon);
        QCOMPARE(row.sizeText(), size);
        // All data rows carry the same time, so the expected text is fixed: year-first input
        // becomes day-first, and the seconds are dropped.
        QCOMPARE(row.dateText(), QStringLiteral("05.03.2024 09:07"));
        QCOMPARE(row.userShown(), userShown);
        QCOMPARE(row.chatShown(), chatShown);
        if (userShown)
            QCOMPARE(row.userText(), user);
        if (chatShown)
            QCOMPARE(row.chatText(), QStringLiteral("Чат: Команда"));
        QVERIFY(!row.progressShown());
    }

    // Runs a row without any download manager: the test itself plays that part by calling the
    // record's progress and finish methods.
    void rowMenuFollowsTheDownload()
    {
        const FileItemPtr record
            = FileItemPtr::create(QJsonObject {{"file_id", 9}, {"name", "a.txt"}}, m_rig->contacts.get());
        FileItemWidget row(record);
        // Asks for the menu anew on each call, because its actions depend on whether the row is
        // downloading.
        auto texts = [&row] {
            QStringList result;
            for (QAction *action : row.contextMenu()->actions())
                result.append(action->text());
            return result;
        };
        QCOMPARE(texts(), (QStringList {"Скачать", "Удалить"}));
        QSignalSpy deletes(&row, &FileItemWidget::sgFileDelete);
        // The spy sits on the record, not on the row: a start request goes out through the model,
        // while a delete request is the row's own signal.
        QSignalSpy starts(record.data(), &FileItemModel::sgStartDownload);
        row.fileMenuItemClicked(row.contextMenu()->actions().first());
        QCOMPARE(starts.count(), 1);
        QVERIFY(row.isDownloading() && row.progressShown());
        QCOMPARE(texts(), QStringList {"Удалить"});
        // While downloading, the menu has lost "Скачать", so its first action is now "Удалить" and
        // the same call as above asks for deletion.
        row.fileMenuItemClicked(row.contextMenu()->actions().first());
        QCOMPARE(deletes.count(), 1);
        // 1 of 2 gives 50 percent.
        record->setLoadProgress(1, 2);
        QCOMPARE(row.progressValue(), 50);
        // Finishing on the record alone must bring the row back to idle, since the row follows its
        // model.
        record->downoadFinish();
        QVERIFY(!row.isDownloading() && !row.progressShown());
    }

    // Conversation list

    void filterFrame_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("sizeFrom");
        QTest::addColumn<double>("sizeTo");
        QTest::addColumn<bool>("invertDates");
        QTest::addColumn<QJsonObject>("expected"); // the members besides the dates
        // The fields hold mebibytes and the frame holds bytes: 500 * 1048576 = 524288000. An empty
        // type text leaves the "type" member out altogether.
        QTest::newRow("defaults") << QString() << 0.0 << 500.0 << false
                                  << QJsonObject {{"min_size", 0}, {"max_size", 524288000}};
        // Each space separates, so the double space and the trailing one each yield an empty
        // entry. For the sizes, 0.5 * 1048576 = 524288, and 999.99 * 1048576 = 1048565514.24,
        // which loses its fraction.
        QTest::newRow("type text split at single spaces")
            << "pdf  doc " << 0.5 << 999.99 << false
            << QJsonObject {{"type", QJsonArray {"pdf", "", "doc", ""}},
                            {"min_size", 524288},
                            {"max_size", 1048565514}};
        QTest::newRow("dates the wrong way round")
            << QString() << 0.0 << 500.0 << true << QJsonObject {{"min_size", 0}, {"max_size", 524288000}};
    }
    void filterFrame()
    {
        QFETCH(QString, type);
        QFETCH(double, sizeFrom);
        QFETCH(double, sizeTo);
        QFETCH(bool, invertDates);
        QFETCH(QJsonObject, expected);
        // Taken before the list is built, because the default end date comes from the clock and is
        // later checked against a window that opens here.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        ChatFilesWidget list(kChatId, ChatFilesWidget::Chat, listServices());
        list.findChild<QLineEdit *>("fileTypeLineEdit")->setText(type);
        list.findChild<QDoubleSpinBox *>("sizeFrom")->setValue(sizeFrom);
        list.findChild<QDoubleSpinBox *>("sizeTo")->setValue(sizeTo);
        auto *from = list.findChild<QDateTimeEdit *>("dateTimeEditFrom");
        auto *to = list.findChild<QDateTimeEdit *>("dateTimeEditTo");
        const QDateTime start(QDate(2000, 1, 1), QTime(0, 0));
        if (invertDates) {
            from->setDateTime(QDateTime(QDate(2024, 6, 1), QTime(12, 0)));
            to->setDateTime(QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
        }
        // buildFilter() may also change the widget: when the end lies before the start, it moves
        // the end field, which is checked below.
        QJsonObject filter = list.buildFilter();
        // The dates are taken out because the default end changes from run to run. What is left
        // can be compared as a whole.
        const qint64 dateFrom = filter.take("date_from").toVariant().toLongLong();
        const qint64 dateTo = filter.take("date_to").toVariant().toLongLong();
        QCOMPARE(filter, expected);
        if (invertDates) {
            // The start date wins and the end becomes one day later: 1 June 12:00 with an end of 1
            // May gives 2 June 12:00, which is 86400 seconds after the start.
            QCOMPARE(dateFrom, QDateTime(QDate(2024, 6, 1), QTime(12, 0)).toSecsSinceEpoch());
            QCOMPARE(dateTo, dateFrom + 86400);
            QCOMPARE(to->dateTime(), from->dateTime().addDays(1));
        } else {
            // Untouched fields span from midnight on 1 January 2000, local time, to now. The lower
            // bound allows one second of slack for dropped fractions.
            QCOMPARE(dateFrom, start.toSecsSinceEpoch());
            QVERIFY(dateTo >= before - 1 && dateTo <= QDateTime::currentSecsSinceEpoch());
        }
    }

    void searchAndShowOverTheWire()
    {
        ChatFilesWidget list(kChatId, ChatFilesWidget::Chat, listServices());
        // The name is typed before the list is shown, to prove that the request made on showing
        // ignores the search fields.
        list.findChild<QLineEdit *>("search")->setText("report");
        list.show();
        QTRY_COMPARE_WITH_TIMEOUT(list.rows().size(), 2, QuorvelTest::kEventWait);
        const ReceivedFrame shown = m_server->framesOf("file_storage.file.search").first();
        // An exact match on the whole frame: the conversation is named and no filter is sent
        // along.
        QCOMPARE(shown.json, (QJsonObject {{"chat_id", kChatId}}));
        // Valid key versions only, newest first.
        QCOMPARE(rowNames(list.rows()), (QStringList {"notes.txt", "report.pdf"}));

        // The button runs the real search. This time the frame carries the filter, and the reply
        // replaces the two rows with the one match.
        QTest::mouseClick(list.findChild<QPushButton *>("pushButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(list.rows().size(), 1, QuorvelTest::kEventWait);
        QCOMPARE(rowNames(list.rows()), QStringList {"report.pdf"});
        QCOMPARE(m_server->framesOf("file_storage.file.search")
                     .last()
                     .json.value("filter")
                     .toObject()
                     .value("name"),
                 QJsonValue("report"));

        // "К чату" clears the name and signals the pane.
        QSignalSpy back(&list, &ChatFilesWidget::clickBack);
        QTest::mouseClick(list.findChild<QPushButton *>("goToChat"), Qt::LeftButton);
        QCOMPARE(back.count(), 1);
        QCOMPARE(list.findChild<QLineEdit *>("search")->text(), QString());
        list.grab().save(QStringLiteral("/tmp/files_chat_list.png"));
    }

    // Two lists on the same client both hear its search replies, so each has to tell its own
    // conversation's reply from the other's.
    void replyChangesOnlyItsOwnList()
    {
        ChatFilesWidget chatList(kChatId, ChatFilesWidget::Chat, listServices());
        ChatFilesWidget dialogList(2, ChatFilesWidget::Dialog, listServices());
        dialogList.show();
        QTRY_COMPARE_WITH_TIMEOUT(dialogList.rows().size(), 0, QuorvelTest::kEventWait);
        // The row count is zero from the start, so this is the check that really waits. The
        // dialog's request has reached the server before the chat list sends its own.
        QTRY_VERIFY_WITH_TIMEOUT(m_server->framesOf("file_storage.file.search").size() == 1,
                                 QuorvelTest::kEventWait);
        chatList.show();
        QTRY_COMPARE_WITH_TIMEOUT(chatList.rows().size(), 2, QuorvelTest::kEventWait);
        QCOMPARE(dialogList.rows().size(), 0);
        // A reply naming no conversation reaches only a shown list that waits.
        QJsonObject anonymous {{"payload", QJsonArray()}};
        // The chat list already has its reply and waits for nothing, so an empty payload without a
        // conversation must not wipe its two rows.
        chatList.setData(&anonymous);
        QCOMPARE(chatList.rows().size(), 2);
    }

    // Three downloads of one file: saved and opened, declined because the target exists, and
    // cancelled.
    void saveAppendsSuffixAndOffersToOpen()
    {
        ScriptedPrompt prompt;
        ChatFilesWidget list(kChatId, ChatFilesWidget::Chat, listServices());
        list.show();
        QTRY_COMPARE_WITH_TIMEOUT(list.rows().size(), 2, QuorvelTest::kEventWait);
        // Rows are newest first, so the file stored earlier is the last one.
        FileItemWidget *report = list.rows().last();
        QCOMPARE(report->model()->data.name, QStringLiteral("report.pdf"));
        // Chosen without a suffix on purpose: the list adds the one of the stored name, so "copy"
        // becomes "copy.pdf".
        const QString chosen = m_dir.filePath(QStringLiteral("copy"));
        prompt.chooseNext(chosen);
        // Answers the offer to open the finished file. Agreeing leads to the URL recorded in
        // m_opens.
        prompt.clickNext(QStringLiteral("Да"));
        report->fileMenuItemClicked(report->contextMenu()->actions().first());
        QTRY_COMPARE_WITH_TIMEOUT(m_opens.opened.size(), 1, QuorvelTest::kEventWait);
        QCOMPARE(m_opens.opened.first(), QUrl::fromLocalFile(chosen + ".pdf"));
        QCOMPARE(contentOf(chosen + ".pdf"), QStringLiteral("pdf body"));
        QCOMPARE(prompt.seen().first().kind, UserPrompt::Kind::SaveFile);
        // The save dialog proposes a full path, so only the part after the last slash is compared
        // with the file's name.
        QCOMPARE(prompt.seen().first().text.section('/', -1), QStringLiteral("report.pdf"));
        QCOMPARE(prompt.titles().last(), QStringLiteral("Загрузка файла завершена"));

        // Again under the same name: the appended name exists, so it asks first.
        prompt.chooseNext(chosen);
        // This time the answer refuses to replace the existing file, so the row has to go idle and
        // the manager has to forget the key. Otherwise the file would still count as downloading.
        prompt.clickNext(QStringLiteral("Нет"));
        report->fileMenuItemClicked(report->contextMenu()->actions().first());
        // The row is marked as downloading straight after the click, while the question about the
        // existing file comes on a later turn of the event loop.
        QVERIFY(report->isDownloading());
        QTRY_COMPARE(prompt.titles().last(), QStringLiteral("Файл уже существует"));
        QTRY_VERIFY(!report->isDownloading());
        QVERIFY(!list.downloadManager()->contains(report->model()->data.fileKey));

        // A cancel leaves the row idle.
        report->fileMenuItemClicked(report->contextMenu()->actions().first());
        QTRY_VERIFY(!report->isDownloading());
        // Still the one file from the first download: neither the refusal nor the cancel opened
        // anything.
        QCOMPARE(m_opens.opened.size(), 1);
    }

    // A failed download once put its row back to idle without a word: the
    // row says so until the same action succeeds; a cancel stays silent.
    void failedDownloadSaysSoInItsRow()
    {
        ScriptedPrompt prompt;
        ChatFilesWidget list(kChatId, ChatFilesWidget::Chat, listServices());
        list.show();
        QTRY_COMPARE_WITH_TIMEOUT(list.rows().size(), 2, QuorvelTest::kEventWait);
        FileItemWidget *notes = list.rows().first();
        QCOMPARE(notes->model()->data.name, QStringLiteral("notes.txt"));
        QAction *download = notes->contextMenu()->actions().first();

        // An empty path is how the prompt reports a cancelled save dialog.
        prompt.chooseNext(QString());
        notes->fileMenuItemClicked(download);
        QTRY_VERIFY(!notes->isDownloading());
        QVERIFY(notes->failureText().isEmpty());

        // Makes the server break off the download, so the row ends idle with a failure text,
        // unlike the cancel above.
        m_server->files().script(FileService::Script::Dropped, 0, 20);
        prompt.chooseNext(m_dir.filePath(QStringLiteral("failing")));
        notes->fileMenuItemClicked(notes->contextMenu()->actions().first());
        QVERIFY(notes->isDownloading());
        QTRY_VERIFY_WITH_TIMEOUT(!notes->isDownloading(), QuorvelTest::kEventWait);
        QCOMPARE(notes->failureText(), QStringLiteral("Файл не скачан. Дважды щёлкните, чтобы повторить."));
        QVERIFY(!notes->progressShown());
        notes->resize(600, 76);
        saveFileListShot(notes, "file row failed");

        // Without this the retry could meet the scripted failure again.
        m_server->files().clearScripts();
        prompt.chooseNext(m_dir.filePath(QStringLiteral("again")));
        // Declines the offer to open, so that only the saved content counts here.
        prompt.clickNext(QStringLiteral("Нет"));
        notes->fileMenuItemClicked(notes->contextMenu()->actions().first());
        // Checked before the event loop runs again: the old failure text goes when the retry
        // starts, not when it succeeds.
        QVERIFY(notes->failureText().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(contentOf(m_dir.filePath(QStringLiteral("again.txt"))),
                                  QStringLiteral("the notes"), QuorvelTest::kEventWait);
        QVERIFY(notes->failureText().isEmpty());
    }

    // A file service that sent the head and the first 4 KiB of the body and
    // then nothing kept the row downloading for ever: the download fails
    // when nothing moves for its bound, the row says so, and a double-click
    // on it fetches the file again. In the Files section's page and in a
    // conversation's file list.
    void stalledDownloadSaysSoAndRetries_data()
    {
        QTest::addColumn<bool>("section");
        QTest::newRow("Files section") << true;
        QTest::newRow("conversation's files") << false;
    }
    // Both data rows share the steps below. Only the building of the page differs, and the page is
    // then reached through rows, list and queue.
    void stalledDownloadSaysSoAndRetries()
    {
        QFETCH(bool, section);
        // Replaces the loader's own bound. It has to run out well within kEventWait, which limits
        // the wait for the failure.
        constexpr int kQuietBound = 2000;
        ScriptedPrompt prompt;
        // Owns the widget. The list, the queue and the captured pointer in rows all point into it
        // and are valid only as long as it lives.
        std::unique_ptr<QWidget> page;
        std::function<QList<FileItemWidget *>()> rows;
        ZKListWidget *list = nullptr;
        FileSystem::DownloadManager *queue = nullptr;
        if (section) {
            auto *files = new FileSystem::FilesWidget({m_rig->settings.get(), m_rig->download()});
            // This widget is not given the client, so the test connects request and reply itself.
            // The conversation list below gets the client through its services.
            page.reset(files);
            connect(m_rig->client.get(), &WSClient::init_files_list, files,
                    &FileSystem::FilesWidget::setData);
            connect(files, &FileSystem::FilesWidget::getFilesList, m_rig->client.get(),
                    &WSClient::getFilesList);
            // The kind is chosen before init(), which asks for the list over the connections made
            // above.
            files->showListType(FileSystem::Incomings);
            files->init();
            rows = [files] { return files->rows(); };
            list = files->list();
            queue = files->downloadManager();
        } else {
            auto *files = new ChatFilesWidget(kChatId, ChatFilesWidget::Chat, listServices());
            page.reset(files);
            rows = [files] { return files->rows(); };
            list = files->list();
            queue = files->downloadManager();
        }
        page->resize(640, 420);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        FileItemWidget *notes = nullptr;
        // The macro evaluates the lambda again on each poll, so the rows are searched afresh until
        // the reply has filled the list.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (FileItemWidget *row : rows())
                    if (row->model()->data.name == QLatin1String("notes.txt"))
                        notes = row;
                return notes != nullptr;
            }(),
            QuorvelTest::kEventWait);
        // The double-click signal carries a list item, not the row widget, so the item that holds
        // this row has to be found first.
        QListWidgetItem *item = nullptr;
        for (int i = 0; i < list->count(); ++i)
            if (list->itemWidget(list->item(i)) == notes)
                item = list->item(i);
        QVERIFY(item);
        // What the list reports for a double-click on the row.
        const auto doubleClick = [list, item] { emit list->itemDoubleClicked(item); };

        // Set before the double-click, so that the coming download is the one that stalls.
        m_server->files().script(FileService::Script::Stalled);
        // Both data rows use the same temporary folder. Separate names keep the second run from
        // meeting a file of the first and being asked about it.
        const QString stalledPath = m_dir.filePath(section ? "stalled-section" : "stalled-list");
        prompt.chooseNext(stalledPath);
        doubleClick();
        // The download starts once the place is chosen.
        QTRY_VERIFY(notes->isDownloading());
        // The loader and its connection exist only once the transfer has begun, so the shorter
        // bound cannot be set any earlier.
        QTRY_VERIFY_WITH_TIMEOUT(!queue->findChildren<FileDownloadConnection *>().isEmpty(),
                                 QuorvelTest::kEventWait);
        for (FileLoader *loader : queue->findChildren<FileLoader *>())
            loader->setDownloadStallBound(kQuietBound);
        QTRY_VERIFY_WITH_TIMEOUT(!notes->isDownloading(), QuorvelTest::kEventWait);
        QCOMPARE(notes->failureText(), QStringLiteral("Файл не скачан. Дважды щёлкните, чтобы повторить."));
        QVERIFY(!notes->progressShown());
        // A download that failed midway must not leave a file under the chosen name.
        QVERIFY(!QFile::exists(stalledPath + ".txt"));
        saveFileListShot(page.get(),
                         section ? "files section download stalled" : "chat files download stalled");

        // The script is not cleared here: the retry can only pass if the stall applied to the
        // first download alone.
        prompt.chooseNext(m_dir.filePath(section ? "retried-section" : "retried-list"));
        prompt.clickNext(QStringLiteral("Нет"));
        doubleClick();
        // The failure text must be gone as soon as the retry is asked for, before any reply.
        QVERIFY(notes->failureText().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(
            contentOf(m_dir.filePath(section ? "retried-section.txt" : "retried-list.txt")),
            QStringLiteral("the notes"), QuorvelTest::kEventWait);
        QTRY_VERIFY(!notes->isDownloading());
        QVERIFY(notes->failureText().isEmpty());
    }

    // Covers both outcomes: alice deletes a file she uploaded, then tries the same with one of
    // bob's and is refused.
    void deleteIsForTheUploader()
    {
        ScriptedPrompt prompt;
        // Stored as user 1, with the same key bytes and version as mine.txt, so one group key
        // opens both files.
        const QString doomed = m_server->files().store(
            1, QStringLiteral("doomed.txt"), PeerCrypto::encryptBlob("d", QByteArray(32, '\x02')), 1);
        m_server->files().shareWithUser(doomed, 2);
        ChatFilesWidget list(2, ChatFilesWidget::Dialog, listServices());
        // Has to be set before show() fetches the list, because files without a valid key version
        // get no row. With it, both mine.txt and doomed.txt appear.
        m_rig->contacts->findUserById(2)->setGroupKey(
            1, {QDateTime::currentDateTime(), true, QByteArray(32, '\x02')});
        list.show();
        QTRY_COMPARE_WITH_TIMEOUT(list.rows().size(), 2, QuorvelTest::kEventWait);
        FileItemWidget *newest = list.rows().first();
        QCOMPARE(newest->model()->data.name, QStringLiteral("doomed.txt"));
        prompt.clickNext(QStringLiteral("Да"));
        // Emits the row's signal directly and so skips the menu. The list then asks for
        // confirmation, which the queued "Да" gives.
        emit newest->sgFileDelete(newest->model());
        QTRY_VERIFY_WITH_TIMEOUT(!m_server->files().file(doomed), QuorvelTest::kEventWait);
        // The item is hidden, not taken out, so the check looks at its visibility and not at the
        // number of rows.
        QTRY_VERIFY_WITH_TIMEOUT(list.list()->item(0)->isHidden(), QuorvelTest::kEventWait);
        QCOMPARE(prompt.titles().first(), QStringLiteral("Подтверждение действий"));
        // The other file of the same uploader must survive, which shows that the deletion went by
        // key.
        QVERIFY(m_server->files().file(m_aliceFileKey));

        // Bob's file in the chat: the server refuses, the list says so.
        ChatFilesWidget chatList(kChatId, ChatFilesWidget::Chat, listServices());
        chatList.show();
        QTRY_COMPARE_WITH_TIMEOUT(chatList.rows().size(), 2, QuorvelTest::kEventWait);
        // Forgets the titles of the first deletion, so that the error found below belongs to the
        // refused one.
        prompt.clearSeen();
        prompt.clickNext(QStringLiteral("Да"));
        emit chatList.rows().first()->sgFileDelete(chatList.rows().first()->model());
        QTRY_VERIFY_WITH_TIMEOUT(prompt.titles().contains(QStringLiteral("Ошибка удаления файла")),
                                 QuorvelTest::kEventWait);
        // A refused deletion keeps both rows.
        QCOMPARE(chatList.rows().size(), 2);
    }

    // Stored-files page and selector

    void selectorClicks()
    {
        SelectFileTypeWidget selector;
        QSignalSpy favorites(&selector, &SelectFileTypeWidget::pressFavorites);
        QSignalSpy incomings(&selector, &SelectFileTypeWidget::pressIncomings);
        // Favourites is the starting choice, so clicking it leaves it checked and emits nothing. A
        // signal comes only when the choice changes.
        QTest::mouseClick(selector.button(FileSystem::Favorites), Qt::LeftButton);
        QVERIFY(selector.button(FileSystem::Favorites)->isChecked());
        QCOMPARE(favorites.count(), 0);
        QTest::mouseClick(selector.button(FileSystem::Incomings), Qt::LeftButton);
        QCOMPARE(incomings.count(), 1);
        QCOMPARE(selector.currentType(), FileSystem::Incomings);
        // The buttons exclude each other: choosing one releases the other.
        QVERIFY(!selector.button(FileSystem::Favorites)->isChecked());
        QTest::mouseClick(selector.button(FileSystem::Favorites), Qt::LeftButton);
        QCOMPARE(favorites.count(), 1);
        QVERIFY(!selector.button(FileSystem::Incomings)->isChecked());
        selector.grab().save(QStringLiteral("/tmp/files_selector.png"));
    }

    void pageListsByKindAndSearches()
    {
        FileSystem::FilesWidget page({m_rig->settings.get(), m_rig->download()});
        connect(m_rig->client.get(), &WSClient::init_files_list, &page, &FileSystem::FilesWidget::setData);
        connect(&page, &FileSystem::FilesWidget::getFilesList, m_rig->client.get(), &WSClient::getFilesList);
        page.showListType(FileSystem::Incomings);
        // Attached after the page's own connection. Qt calls receivers in the order they were
        // connected, so the page has taken in the list by the time this spy counts the signal.
        QSignalSpy listed(m_rig->client.get(), &WSClient::init_files_list);
        page.init();
        QVERIFY(listed.wait(QuorvelTest::kEventWait));
        // Kind and search text hide items while their rows stay, so hidden ones are left out here.
        // Sorting makes the compare independent of row order.
        auto shown = [&page] {
            QStringList names;
            for (FileItemWidget *row : page.rows()) {
                for (int i = 0; i < page.list()->count(); ++i) {
                    if (page.list()->itemWidget(page.list()->item(i)) == row
                        && !page.list()->item(i)->isHidden())
                        names.append(row->model()->data.name);
                }
            }
            names.sort();
            return names;
        };
        // Unlike the conversation list, this page also shows old.txt, whose key version the client
        // lacks.
        QCOMPARE(shown(), (QStringList {"notes.txt", "old.txt", "report.pdf"}));
        QCOMPARE(page.headerText(), QStringLiteral("Полученные"));
        QCOMPARE(page.captionText(), QStringLiteral("От кого"));
        // Capital letters still find "report.pdf", so the search ignores case.
        page.searchField()->setText("PDF");
        QCOMPARE(shown(), QStringList {"report.pdf"});
        page.searchField()->clear();
        page.showListType(FileSystem::Outgoings);
        // No new request is made: one reply fills all kinds, and switching only changes what is
        // visible. mine.txt stands alone because deleteIsForTheUploader() has already removed
        // doomed.txt.
        QCOMPARE(shown(), QStringList {"mine.txt"});
        page.resize(640, 420);
        page.show();
        page.showListType(FileSystem::Incomings);
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Rows span the list and are not cut (the list lays them out on a later turn).
        QTRY_COMPARE(page.rows().first()->width(), page.list()->viewport()->width());
        page.grab().save(QStringLiteral("/tmp/files_page.png"));
    }

    void pageAsksOnceForUnknownContacts()
    {
        FileSystem::FilesWidget page({m_rig->settings.get(), m_rig->download()});
        QSignalSpy asks(&page, &FileSystem::FilesWidget::getContactFromServer);
        // User 77 is not in the contacts and sends three files. The fourth entry has null for both
        // chat and user, so it can be tied to nobody.
        QJsonObject list {
            {"files",
             QJsonArray {QJsonObject {{"file_id", 1}, {"user_id", 77}, {"my", 0}, {"name", "a"}},
                         QJsonObject {{"file_id", 2}, {"user_id", 77}, {"my", 0}, {"name", "b"}},
                         QJsonObject {{"file_id", 3}, {"user_id", 77}, {"my", 0}, {"name", "c"}},
                         QJsonObject {
                             {"file_id", 4}, {"chat_id", QJsonValue::Null}, {"user_id", QJsonValue::Null}}}}};
        page.setData(&list);
        // Three files of one unknown user lead to a single request, and the entry with the null
        // ids leads to none and gets no row.
        QCOMPARE(asks.count(), 1);
        QCOMPARE(page.rows().size(), 3);
        // clear() must also drop the memory of whom was asked for, so the same data asks once more
        // and the total becomes 2.
        page.clear();
        page.setData(&list);
        // After a reset the waits are gone, so the next session asks again.
        QCOMPARE(asks.count(), 2);
    }

    // Holds a download in its key-waiting stage, so that the page has a busy file when deletion is
    // asked for.
    void pageRefusesDeletingWhileDownloading()
    {
        ScriptedPrompt prompt;
        FileSystem::FilesWidget page({m_rig->settings.get(), m_rig->download()});
        QSignalSpy deletes(&page, &FileSystem::FilesWidget::deleteFileFromServer);
        QJsonObject list {{"files",
                           QJsonArray {QJsonObject {{"file_id", 7},
                                                    {"user_id", 2},
                                                    {"my", 0},
                                                    {"name", "a.txt"},
                                                    {"file_key", "k7"},
                                                    {"key_version", 1}}}}};
        page.setData(&list);
        const FileItemPtr record = page.records().value(7);
        // Removes the key that deleteIsForTheUploader() set. The download then has to ask the
        // server for it, and a test placed after this one would have to set the key again.
        m_rig->contacts->findUserById(2)->setGroupKeys({});
        // The server leaves that one request unanswered, which keeps the download pending. It must
        // be scripted before addFile() starts it.
        m_server->script("getGroupKey", CommandScript::ignore(1));
        page.downloadManager()->addFile(m_dir.filePath("waiting.txt"), record);
        emit page.rows().first()->sgFileDelete(record);
        QCOMPARE(prompt.titles(), QStringList {"Файл загружается"});
        // The page only explains that the file is being downloaded. No delete request leaves it.
        QCOMPARE(deletes.count(), 0);
        QJsonObject refused {{"status", "OK"}, {"file_id", 7}};
        // The reply is handed in directly, without a server. The page reports the failed deletion
        // and keeps the record.
        page.deleteFile(&refused);
        QCOMPARE(prompt.titles().last(), QStringLiteral("Ошибка удаления файла"));
        QVERIFY(page.records().contains(7));
        page.clear();
    }
};

// The Q_OBJECT classes are defined in this source and not in a header, so their generated moc code
// has to be included after them.
QUORVEL_TEST_MAIN(TestFileLists)
#include "tst_file_lists.moc"
