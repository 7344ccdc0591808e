// Sending files from both conversation panes over a real link to our server
// and its file service: the size check, drops, the road of one upload from
// the local row to the server's file message, the key version it is
// announced with, and the read marks of files once seen.

#include "FilePaneRig.h"
#include "FileSizeText.h"

#include "BlockEditorWidget.h"
#include "ChatFilesWidget.h"
#include "FileDownloadConnection.h"
#include "FileItemWidget.h"
#include "FileLoader.h"
#include "FileUploadConnection.h"
#include "HistoryCursor.h"
#include "HistoryItems.h"
#include "HostilePictures.h"
#include "MessageSpeech.h"
#include "PictureViewer.h"
#include "QZKLabel.h"
#include "ScriptedPrompt.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "ZKClickableFrame.h"
#include "ZKElidedLabel.h"
#include "ZKTextEdit.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QtTest>

using namespace TestSupport;
using FilePaneRig::Kind;

class TestConversationFiles : public QObject
{
    Q_OBJECT

private:
    static constexpr int kLimit = 64 * 1024;
    // How long an upload waits for a quiet file service here.
    static constexpr int kQuietBound = 2000;

    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<SignedInClient> m_bob;
    std::unique_ptr<FilePaneRig::Panes> m_panes;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    QTemporaryDir m_dir;
    int m_fileNumber = 0;

    WSClient *link() const { return WSClient::getInstance(); }
    ZK_User *bobAtAlice() const { return ContactList::getInstance()->findUserById(FilePaneRig::kBob); }
    ZK_Chat *chatAtAlice() const { return ContactList::getInstance()->findChatById(FilePaneRig::kChatId); }

    QString newFile(const QByteArray &bytes)
    {
        return FilePaneRig::writeFile(m_dir.filePath(QStringLiteral("file%1.bin").arg(++m_fileNumber)),
                                      bytes);
    }

    QList<QJsonObject> frames(Kind kind) const
    {
        return DialogRig::sent(*m_server, FilePaneRig::sendCommand(kind));
    }

    QList<const UserFileMessage *> localRows(Kind kind) const
    {
        QList<const UserFileMessage *> out;
        for (const UserFileMessage *file : m_panes->files(kind))
            if (file->id() < 0)
                out.append(file);
        return out;
    }

    // Every record of the pane with that file key.
    int rowsWithKey(Kind kind, const QString &key) const
    {
        int count = 0;
        for (const UserFileMessage *file : m_panes->files(kind))
            count += file->fileInfo().key == key ? 1 : 0;
        return count;
    }

    // The server's file messages of the conversation that carry the file key.
    int storedWithKey(Kind kind, const QString &key) const
    {
        const QList<StoredMessage> stored = kind == Kind::Dialog
            ? m_server->messages().dialogHistory(FilePaneRig::kAlice, FilePaneRig::kBob, 0, 1000)
            : m_server->messages().chatHistory(FilePaneRig::kChatId, 0, 1000);
        int count = 0;
        for (const StoredMessage &message : stored) {
            const QJsonObject item = MessageStore::item(message, FilePaneRig::kAlice);
            const QJsonObject file = QJsonDocument::fromJson(item.value("msg").toString().toUtf8()).object();
            count += item.value("type").toString() == QLatin1String("file_sent")
                    && file.value("key").toString() == key
                ? 1
                : 0;
        }
        return count;
    }

    // alice's link breaks and she signs in again.
    bool aliceComesBack()
    {
        QSignalSpy lost(link(), &WSClient::connectionError);
        m_server->dropConnection(m_server->sessionsOf(FilePaneRig::kAlice).value(0));
        return lost.wait(QuorvelTest::kEventWait)
            && DialogRig::signIn(link(), *m_server, "alice", "alice-pass");
    }

    static void addKinds() { QTest::addColumn<Kind>("kind"); }

    // "Файлы чата" chosen in the pane's settings menu, as the user does it.
    ChatFilesWidget *openFilesPanel(Kind kind)
    {
        QWidget *pane = m_panes->pane(kind);
        QTest::mouseClick(pane->findChild<QZKLabel *>(QStringLiteral("btn_combo_box")), Qt::LeftButton);
        QMenu *menu = kind == Kind::Dialog ? m_panes->dialog->settingsMenu() : m_panes->group->settingsMenu();
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, QuorvelTest::kEventWait))
            return nullptr;
        // The entry "Файлы чата" chosen: the menu reports it as it does for a click on it.
        const int chatFiles = kind == Kind::Dialog ? int(UserMessageWidget::CommandChatFiles) : 6;
        for (QAction *action : menu->actions()) {
            if (!action->menu() && action->data().toInt() == chatFiles)
                emit menu->triggered(action);
        }
        menu->hide();
        return kind == Kind::Dialog ? m_panes->dialog->filesPanel() : m_panes->group->filesPanel();
    }

    static QStringList listedNames(ChatFilesWidget *panel)
    {
        QStringList names;
        for (const FileSystem::FileItemWidget *row : panel->rows())
            names << row->model()->data.name;
        return names;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The panes' file handling, in alice's program as an older client
        // has it: files go under the newest key version the test set up.
        ZK_Crypt::getInstance()->setVouching(false);
        QVERIFY(m_dir.isValid());
        // Picture files of earlier tests fetch their thumbnails only in the
        // test of thumbnails: elsewhere the file service's scripts are the
        // test's own requests'.
        UserFileMessage::setThumbnailsFetched(false);
        // The clients' info lines of every test filled the log's budget and
        // pushed out a failure's details; the file service's lines say which
        // request met which script.
        QLoggingCategory::setFilterRules(
            QStringLiteral("quorvel.*.info=false\nquorvel.testserver.info=true"));
        TestKeys::prepare(2);
        QString error;
        m_server = TestServer::started(FilePaneRig::fixture(kLimit), &error);
        QVERIFY2(m_server, qPrintable(error));
        QVERIFY(DialogRig::signIn(link(), *m_server, "alice", "alice-pass"));
        m_bob = std::make_unique<SignedInClient>(QStringLiteral("quorvel-files-bob"));
        QVERIFY(m_bob->signIn(*m_server, "bob", "bob-pass"));
        QVERIFY(DialogRig::await(
            [this](auto done) { ZK_Crypt::getInstance()->getGroupKey(bobAtAlice(), done, this); }));
        QVERIFY(DialogRig::await(
            [this](auto done) { ZK_Crypt::getInstance()->getChatKey(chatAtAlice(), done, this); }));
        QCOMPARE(chatAtAlice()->lastGroupKey(), FilePaneRig::kChatKey);
        ZK_User *aliceAtBob = m_bob->contacts->findUserById(FilePaneRig::kAlice);
        QVERIFY(DialogRig::await([&](auto done) { m_bob->crypt->getGroupKey(aliceAtBob, done, this); }));
        QCOMPARE(aliceAtBob->lastGroupKey(), bobAtAlice()->lastGroupKey());
    }

    void init()
    {
        m_prompt = std::make_unique<ScriptedPrompt>();
        m_panes = std::make_unique<FilePaneRig::Panes>(*m_server);
        QTRY_VERIFY(!m_server->framesOf("historyLoad").isEmpty());
        QTRY_VERIFY(!m_server->framesOf("historyChatLoad").isEmpty());
        QTRY_VERIFY(!m_panes->model(Kind::Dialog)->isLoading() && !m_panes->model(Kind::Group)->isLoading());
        QTest::qWait(50);
        m_server->clearFrames();
        m_server->files().clearScripts();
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
        UserFileMessage::setThumbnailsFetched(false);
    }

    void cleanupTestCase()
    {
        m_bob.reset();
        link()->stop();
        QLoggingCategory::setFilterRules(QString());
    }

    void sizeCheck_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("row");
        QTest::addColumn<QString>("warning");
        for (const Kind kind : {Kind::Dialog, Kind::Group}) {
            const QString name = FilePaneRig::kindName(kind);
            QTest::newRow(qPrintable(name + " at the limit")) << kind << "limit" << true << QString();
            QTest::newRow(qPrintable(name + " one byte over"))
                << kind << "over" << false << QStringLiteral("Максимальный размер файла составляет 64Kb");
            QTest::newRow(qPrintable(name + " folder")) << kind << "folder" << false << QString();
            QTest::newRow(qPrintable(name + " missing path")) << kind << "missing" << false << QString();
            QTest::newRow(qPrintable(name + " empty path")) << kind << "empty" << false << QString();
        }
    }

    void sizeCheck()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, what);
        QFETCH(bool, row);
        QFETCH(QString, warning);
        QString path;
        if (what == QLatin1String("limit"))
            path = newFile(FilePaneRig::pattern(kLimit));
        else if (what == QLatin1String("over"))
            path = newFile(FilePaneRig::pattern(kLimit + 1));
        else if (what == QLatin1String("folder"))
            path = m_dir.path();
        else if (what == QLatin1String("missing"))
            path = m_dir.filePath(QStringLiteral("no-such-file"));

        QCOMPARE(m_panes->transfer(kind)->send(path), row);
        QCOMPARE(localRows(kind).size(), row ? 1 : 0);
        if (row)
            QCOMPARE(localRows(kind).first()->fileInfo().name, QFileInfo(path).baseName());
        QTest::qWait(20);
        if (warning.isEmpty()) {
            QCOMPARE(m_prompt->seen().size(), 0);
        } else {
            QCOMPARE(m_prompt->titles(), QStringList {QStringLiteral("Внимание")});
            QCOMPARE(m_prompt->seen().first().kind, UserPrompt::Kind::Warning);
            QCOMPARE(m_prompt->seen().first().text, warning);
        }
        if (row) // the file at the limit goes all the way
            QTRY_COMPARE_WITH_TIMEOUT(frames(kind).size(), 1, QuorvelTest::kEventWait);
    }

    void dropOfForty_data()
    {
        addKinds();
        QTest::newRow("dialog") << Kind::Dialog;
        QTest::newRow("group") << Kind::Group;
    }

    void dropOfForty()
    {
        QFETCH(Kind, kind);
        m_panes->announce = false;
        QStringList paths;
        QStringList expected;
        for (int i = 0; i < 40; ++i) {
            paths.append(newFile(FilePaneRig::pattern(i == 4 ? kLimit + 1 : 16 + i, i)));
            if (i < 32 && i != 4)
                expected.append(QFileInfo(paths.last()).baseName());
        }
        // One of them a folder past the 32nd: ignored like the rest there.
        paths.append(m_dir.path());
        m_prompt->clickNext(QStringLiteral("Отправить"));
        m_panes->drop(kind, paths);
        QCOMPARE(localRows(kind).size(), 0); // nothing before the drop has returned
        QTRY_COMPARE(localRows(kind).size(), 31);
        QTest::qWait(100);
        QStringList names;
        for (const UserFileMessage *file : localRows(kind))
            names.append(file->fileInfo().name);
        QCOMPARE(names, expected);
        // One question for the drop (the 32 files, ten by name, "и ещё 22"), then the size warning.
        QCOMPARE(m_prompt->titles(),
                 (QStringList {QStringLiteral("Отправка файла"), QStringLiteral("Внимание")}));
        QVERIFY(m_prompt->seen().first().text.startsWith(QStringLiteral("Отправить файлы (32)?\n«")));
        QVERIFY(m_prompt->seen().first().text.endsWith(QStringLiteral("\nи ещё 22")));
    }

    // Regression: files dropped on a pane went out at once, while a pasted
    // file asked first. A drop asks the same question; Cancel sends nothing.
    void dropAsksFirst_data()
    {
        addKinds();
        QTest::addColumn<QString>("answer");
        QTest::newRow("dialog, Отмена") << Kind::Dialog << QStringLiteral("Отмена");
        QTest::newRow("group, closed") << Kind::Group << QString();
        QTest::newRow("group, Отправить") << Kind::Group << QStringLiteral("Отправить");
    }
    void dropAsksFirst()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, answer);
        m_panes->announce = false;
        const QString path = newFile(FilePaneRig::pattern(49, 9));
        if (!answer.isEmpty())
            m_prompt->clickNext(answer);
        m_panes->drop(kind, {path});
        QTRY_COMPARE(m_prompt->titles(), QStringList {QStringLiteral("Отправка файла")});
        QCOMPARE(m_prompt->seen().first().text,
                 QStringLiteral("Отправить файл «%1», %2?")
                     .arg(QFileInfo(path).fileName(), QuorvelCommon::FileSizeText::text(49)));
        if (answer == QStringLiteral("Отправить")) {
            QTRY_COMPARE(localRows(kind).size(), 1);
            return;
        }
        QTest::qWait(100);
        QCOMPARE(localRows(kind).size(), 0);
    }

    ZKTextEdit *editor(Kind kind) const { return m_panes->pane(kind)->findChild<ZKTextEdit *>(); }

    // A picture drawn for the paste: a few colours, so that a changed byte shows.
    static QImage picture()
    {
        QImage image(160, 90, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x, y * 2, (x + y) % 256));
        return image;
    }

    static QByteArray pngOf(const QImage &image)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // Puts the data on the clipboard and pastes it into the pane's editor
    // with Ctrl+V (or the keys given).
    void paste(Kind kind, QMimeData *data, Qt::KeyboardModifiers keys = Qt::ControlModifier)
    {
        QGuiApplication::clipboard()->setMimeData(data);
        ZKTextEdit *field = editor(kind);
        field->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(field, Qt::Key_V, keys);
    }

    // A screenshot on the clipboard, pasted with Ctrl+V, did nothing. It is
    // offered as a PNG file under a generated name; confirmed, it goes all
    // the way to the file service (as pasted when the clipboard held PNG
    // bytes); cancelled, nothing is sent. The editor keeps no trace of it.
    void pastedPictureIsSentAsAFile_data()
    {
        addKinds();
        QTest::addColumn<bool>("pngBytes");
        QTest::addColumn<bool>("confirmed");
        for (const Kind kind : {Kind::Dialog, Kind::Group}) {
            const QString name = FilePaneRig::kindName(kind);
            QTest::newRow(qPrintable(name + ", PNG bytes, sent")) << kind << true << true;
            QTest::newRow(qPrintable(name + ", a picture only, sent")) << kind << false << true;
            QTest::newRow(qPrintable(name + ", cancelled")) << kind << true << false;
        }
    }

    void pastedPictureIsSentAsAFile()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, pngBytes);
        QFETCH(bool, confirmed);
        m_panes->seen = true;
        const QImage image = picture();
        auto *data = new QMimeData;
        if (pngBytes)
            data->setData(QStringLiteral("image/png"), pngOf(image));
        else
            data->setImageData(image);
        m_prompt->clickNext(confirmed ? QStringLiteral("Отправить") : QStringLiteral("Отмена"));
        paste(kind, data);

        QTRY_COMPARE(m_prompt->seen().size(), 1);
        const UserPrompt::Request asked = m_prompt->seen().first();
        QCOMPARE(asked.title, QStringLiteral("Отправка изображения"));
        const QRegularExpression named(
            QStringLiteral("^Отправить изображение из буфера обмена файлом «Изображение \\d{4}-\\d\\d-\\d\\d "
                           "\\d\\d-\\d\\d-\\d\\d\\.png», .+\\?$"));
        QVERIFY2(named.match(asked.text).hasMatch(), qPrintable(asked.text));
        QVERIFY(editor(kind)->toPlainText().isEmpty());
        if (!confirmed) {
            QTest::qWait(200);
            QCOMPARE(localRows(kind).size(), 0);
            QCOMPARE(frames(kind).size(), 0);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(frames(kind).size(), 1, QuorvelTest::kEventWait);
        const QJsonObject info = frames(kind).first().value("info").toObject();
        QVERIFY2(info.value("name").toString().startsWith(QStringLiteral("Изображение ")),
                 qPrintable(info.value("name").toString()));
        QVERIFY(info.value("name").toString().endsWith(QStringLiteral(".png")));
        const QByteArray sent = PeerCrypto::decryptBlob(m_server->files().blob(info.value("key").toString()),
                                                        m_panes->conversation(kind)->lastGroupKey());
        if (pngBytes)
            QCOMPARE(sent, pngOf(image));
        QCOMPARE(QImage::fromData(sent, "PNG").convertToFormat(QImage::Format_RGB32), image);
        // The plain copy made for the upload goes once the file is on the server.
        QTRY_VERIFY_WITH_TIMEOUT(localRows(kind).isEmpty(), QuorvelTest::kEventWait);
        const QStringList leftovers
            = QDir(QDir::tempPath()).entryList({QStringLiteral("Quorvel.paste-*")}, QDir::Dirs);
        QCOMPARE(leftovers.size(), 1);
        QVERIFY(QDir(QDir(QDir::tempPath()).filePath(leftovers.first())).isEmpty());
    }

    // The plain copy of a pasted picture is the user's only while it waits
    // for the upload, and once the file is on the server it is overwritten
    // before it goes: what a reader that held it open sees is zeros.
    void pastedPictureCopyIsOverwrittenOnceSent()
    {
        m_panes->seen = true;
        m_server->files().setSlowMs(1500);
        m_server->files().script(FileService::Script::Slow);
        auto *data = new QMimeData;
        data->setData(QStringLiteral("image/png"), pngOf(picture()));
        m_prompt->clickNext(QStringLiteral("Отправить"));
        paste(Kind::Dialog, data);

        QString copy;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QString &folder :
                     QDir(QDir::tempPath()).entryList({QStringLiteral("Quorvel.paste-*")}, QDir::Dirs)) {
                    const QFileInfoList files
                        = QDir(QDir(QDir::tempPath()).filePath(folder)).entryInfoList(QDir::Files);
                    if (!files.isEmpty() && files.first().size() > 0)
                        copy = files.first().filePath();
                }
                return !copy.isEmpty();
            }(),
            QuorvelTest::kEventWait);
        QFile held(copy);
        QVERIFY(held.open(QIODevice::ReadOnly));
        QCOMPARE(held.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const qint64 size = held.size();
        QVERIFY(size > 0);

        QTRY_COMPARE_WITH_TIMEOUT(frames(Kind::Dialog).size(), 1, QuorvelTest::kEventWait);
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(copy), QuorvelTest::kEventWait);
        QVERIFY(held.seek(0));
        QCOMPARE(held.readAll(), QByteArray(int(size), '\0'));
    }

    // Files copied in a file manager and pasted into the editor became their
    // paths as text. They are offered as files and sent once confirmed;
    // text pasted stays text.
    void copiedFilesArePastedAsFiles_data()
    {
        addKinds();
        QTest::newRow("dialog") << Kind::Dialog;
        QTest::newRow("group") << Kind::Group;
    }

    void copiedFilesArePastedAsFiles()
    {
        QFETCH(Kind, kind);
        m_panes->announce = false;
        const QString first = newFile(FilePaneRig::pattern(100, 1));
        const QString second = newFile(FilePaneRig::pattern(200, 2));
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
        data->setText(first + QLatin1Char('\n') + second);
        m_prompt->clickNext(QStringLiteral("Отправить"));
        paste(kind, data);
        QTRY_COMPARE(localRows(kind).size(), 2);
        QCOMPARE(m_prompt->seen().size(), 1);
        QCOMPARE(m_prompt->seen().first().text,
                 QStringLiteral("Отправить файлы (2)?\n«%1», %2\n«%3», %4")
                     .arg(QFileInfo(first).fileName(), QuorvelCommon::FileSizeText::text(100),
                          QFileInfo(second).fileName(), QuorvelCommon::FileSizeText::text(200)));
        QCOMPARE(localRows(kind).at(0)->fileInfo().name, QFileInfo(first).baseName());
        QCOMPARE(localRows(kind).at(1)->fileInfo().name, QFileInfo(second).baseName());
        QVERIFY(editor(kind)->toPlainText().isEmpty());

        auto *text = new QMimeData;
        text->setText(QStringLiteral("просто текст"));
        paste(kind, text);
        QCOMPARE(editor(kind)->toPlainText(), QStringLiteral("просто текст"));
        QCOMPARE(m_prompt->seen().size(), 1);
        editor(kind)->clear();
    }

    // Copied cells come with a picture of them: Ctrl+V pasted nothing and
    // offered the picture. It pastes their text and asks nothing; Ctrl+Shift+V
    // sends the picture once confirmed. A picture copied with its file:
    // Ctrl+V offers the file, Ctrl+Shift+V the picture.
    void textWithItsPicturePastesTheText_data()
    {
        addKinds();
        QTest::newRow("dialog") << Kind::Dialog;
        QTest::newRow("group") << Kind::Group;
    }

    void textWithItsPicturePastesTheText()
    {
        QFETCH(Kind, kind);
        m_panes->seen = true;
        const QByteArray png = pngOf(picture());
        const auto cells = [&png] {
            auto *data = new QMimeData;
            data->setText(QStringLiteral("Итого за квартал:\t42"));
            data->setHtml(QStringLiteral("<table><tr><td>Итого за квартал:</td><td>42</td></tr></table>"));
            data->setData(QStringLiteral("image/png"), png);
            return data;
        };
        paste(kind, cells());
        QCOMPARE(editor(kind)->toPlainText(), QStringLiteral("Итого за квартал:\t42"));
        QCOMPARE(m_prompt->seen().size(), 0);
        editor(kind)->clear();

        const QString path = newFile(FilePaneRig::pattern(300, 3));
        const auto pictureWithFile = [&png, &path] {
            auto *data = new QMimeData;
            data->setUrls({QUrl::fromLocalFile(path)});
            data->setData(QStringLiteral("image/png"), png);
            return data;
        };
        paste(kind, pictureWithFile());
        QTRY_COMPARE(m_prompt->seen().size(), 1);
        QCOMPARE(m_prompt->seen().last().text,
                 QStringLiteral("Отправить файл «%1», %2?")
                     .arg(QFileInfo(path).fileName(), QuorvelCommon::FileSizeText::text(300)));
        paste(kind, pictureWithFile(), Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(m_prompt->seen().size(), 2);
        QCOMPARE(m_prompt->seen().last().title, QStringLiteral("Отправка изображения"));
        QCOMPARE(localRows(kind).size(), 0);

        m_prompt->clickNext(QStringLiteral("Отправить"));
        paste(kind, cells(), Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(m_prompt->seen().size(), 3);
        QCOMPARE(m_prompt->seen().last().title, QStringLiteral("Отправка изображения"));
        QVERIFY(editor(kind)->toPlainText().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(frames(kind).size(), 1, QuorvelTest::kEventWait);
        const QJsonObject info = frames(kind).first().value("info").toObject();
        QVERIFY(info.value("name").toString().endsWith(QStringLiteral(".png")));
        QCOMPARE(PeerCrypto::decryptBlob(m_server->files().blob(info.value("key").toString()),
                                         m_panes->conversation(kind)->lastGroupKey()),
                 png);
        QTRY_VERIFY_WITH_TIMEOUT(localRows(kind).isEmpty(), QuorvelTest::kEventWait);
    }

    // Files dropped from a file manager onto the editor (most of the pane's
    // lower part) became their paths as text. They are sent as a drop on the
    // rest of the pane sends them.
    void filesDroppedOnTheEditor_data()
    {
        addKinds();
        QTest::newRow("dialog") << Kind::Dialog;
        QTest::newRow("group") << Kind::Group;
    }

    void filesDroppedOnTheEditor()
    {
        QFETCH(Kind, kind);
        m_panes->seen = true;
        const QByteArray bytes = FilePaneRig::pattern(1500, 5);
        const QString path = newFile(bytes);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        data.setText(path);
        QWidget *target = editor(kind)->viewport();
        m_prompt->clickNext(QStringLiteral("Отправить"));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        QVERIFY(editor(kind)->toPlainText().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(frames(kind).size(), 1, QuorvelTest::kEventWait);
        const QJsonObject info = frames(kind).first().value("info").toObject();
        QCOMPARE(PeerCrypto::decryptBlob(m_server->files().blob(info.value("key").toString()),
                                         m_panes->conversation(kind)->lastGroupKey()),
                 bytes);
        // Asked first, as a paste asks: the name and the size.
        QCOMPARE(m_prompt->seen().size(), 1);
        QCOMPARE(m_prompt->seen().first().text,
                 QStringLiteral("Отправить файл «%1», %2?")
                     .arg(QFileInfo(path).fileName(), QuorvelCommon::FileSizeText::text(1500)));
    }

    void uploadRoad_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("size");
        QTest::newRow("dialog") << Kind::Dialog << 3000;
        QTest::newRow("dialog empty file") << Kind::Dialog << 0;
        QTest::newRow("dialog, 49 bytes") << Kind::Dialog << 49;
        QTest::newRow("group") << Kind::Group << 3000;
        QTest::newRow("group empty file") << Kind::Group << 0;
    }

    void uploadRoad()
    {
        QFETCH(Kind, kind);
        QFETCH(int, size);
        m_panes->seen = true;
        const QByteArray bytes = FilePaneRig::pattern(size, 7);
        QSignalSpy uploaded(m_panes->view(kind), &ChatView::uploadComplete);
        QVERIFY(m_panes->transfer(kind)->send(newFile(bytes)));
        QCOMPARE(localRows(kind).size(), 1);
        const int localId = localRows(kind).first()->id();

        QTRY_COMPARE_WITH_TIMEOUT(frames(kind).size(), 1, QuorvelTest::kEventWait);
        QCOMPARE(uploaded.size(), 1);
        const QJsonObject answer = uploaded.first().at(0).toJsonObject();
        const QJsonObject frame = frames(kind).first();
        QCOMPARE(frame.value("info").toObject(), answer); // the file service's answer unchanged
        QCOMPARE(frame.value("crypted").toInt(), 1);
        QCOMPARE(frame.value("key_version").toInt(), m_panes->conversation(kind)->maxKeyVersion());
        if (kind == Kind::Dialog)
            QCOMPARE(frame.value("to").toInt(), FilePaneRig::kBob);
        else
            QCOMPARE(frame.value("chat_id").toInt(), FilePaneRig::kChatId);
        const QString key = answer.value("key").toString();

        // The server's message takes the place of the local row.
        QTRY_VERIFY_WITH_TIMEOUT(!m_panes->fileRecord(kind, localId), QuorvelTest::kEventWait);
        QCOMPARE(rowsWithKey(kind, key), 1);
        const UserFileMessage *stored = m_panes->files(kind).last();
        QVERIFY(stored->id() > 0);
        QCOMPARE(stored->fileInfo().size, answer.value("size").toString().toInt());
        // Regression: the message gave the size of the encrypted copy (a
        // 49-byte file read "66b"); it says the file's own size.
        QCOMPARE(stored->fileInfo().size, size);
        QCOMPARE(stored->fileInfo().keyVersion, frame.value("key_version").toInt());
        QVERIFY(m_panes->transfer(kind)->uploadRows().isEmpty());
        // What the service holds opens with the conversation's key.
        const QByteArray blob = m_server->files().blob(key);
        QCOMPARE(PeerCrypto::decryptBlob(blob, m_panes->conversation(kind)->lastGroupKey()), bytes);
    }

    // A failed upload once put its row back to idle without a word: the row
    // says so, and a double-click sends the file again. A file service that
    // went quiet once kept the row at 100 % for ever: the upload fails when
    // nothing moves for its bound.
    void failedUploadSaysSoAndRetries_data()
    {
        addKinds();
        QTest::addColumn<bool>("quiet");
        for (const Kind kind : {Kind::Dialog, Kind::Group}) {
            const QString name = FilePaneRig::kindName(kind);
            QTest::newRow(qPrintable(name + ", connection dropped")) << kind << false;
            QTest::newRow(qPrintable(name + ", service quiet")) << kind << true;
        }
    }

    // A file row's failure text as the pane shows it: below the file's icon
    // and inside the bubble, as tall as its lines need.
    static bool failureShownWhole(QWidget *pane)
    {
        for (QLabel *failure : pane->findChildren<QLabel *>(QStringLiteral("fileFailure"))) {
            if (!failure->isVisible())
                continue;
            auto *icon = failure->parentWidget()->findChild<QLabel *>(QStringLiteral("fileIcon"));
            QWidget *bubble = failure->parentWidget();
            while (bubble && !qobject_cast<BlockEditorWidget *>(bubble))
                bubble = bubble->parentWidget();
            if (!icon || !bubble)
                return false;
            const int top = failure->mapTo(bubble, QPoint(0, 0)).y();
            const int iconBottom = icon->mapTo(bubble, QPoint(0, icon->height())).y();
            return top >= iconBottom && top + failure->height() <= bubble->height()
                && failure->height() >= failure->heightForWidth(failure->width());
        }
        return false;
    }

    // The height of the pane's block that holds the last file row.
    // The height of the block that shows the file of this name; -1 while the
    // pane has not built its row yet (other files of earlier tests may stand
    // in other blocks of the same pane).
    static int fileBlockHeight(QWidget *pane, const QString &fileName)
    {
        for (ZKElidedLabel *name : pane->findChildren<ZKElidedLabel *>(QStringLiteral("fileName"))) {
            if (name->elidedText() != fileName)
                continue;
            QWidget *block = name->parentWidget();
            while (block && !qobject_cast<BlockEditorWidget *>(block))
                block = block->parentWidget();
            if (!block)
                return -1;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            return block->height();
        }
        return -1;
    }

    void failedUploadSaysSoAndRetries()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, quiet);
        m_panes->seen = true;
        if (quiet) {
            // The body goes through; the answer would come only after the test's own bound.
            m_server->files().setSlowMs(3 * QuorvelTest::kEventWait);
            m_server->files().script(FileService::Script::Slow);
        } else {
            m_server->files().script(FileService::Script::Dropped);
        }
        QVERIFY(m_panes->transfer(kind)->send(newFile("try again")));
        auto *row = const_cast<UserFileMessage *>(localRows(kind).first());
        const int localId = row->id();
        if (quiet)
            row->loader()->setUploadStallBound(kQuietBound);
        QTRY_VERIFY_WITH_TIMEOUT(row->hasFailed(), QuorvelTest::kEventWait);
        row->loader()->setUploadStallBound(FileUploadConnection::kDefaultStallBound);
        QVERIFY(!row->isLoading());
        QCOMPARE(row->failureText(), QStringLiteral("Файл не отправлен. Дважды щёлкните, чтобы повторить."));
        std::unique_ptr<QWidget> shown(row->createWidget());
        auto *failure = shown->findChild<QLabel *>(QStringLiteral("fileFailure"));
        QVERIFY(failure && failure->isVisibleTo(shown.get()));
        QCOMPARE(failure->text(), row->failureText());
        // In the pane the bubble grows for the text: below the icon, whole.
        QTRY_VERIFY(failureShownWhole(m_panes->pane(kind)));
        QCOMPARE(frames(kind).size(), 0);
        if (const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR"); !folder.isEmpty()) {
            shown->resize(shown->sizeHint());
            shown->grab().save(QDir(folder).filePath(QStringLiteral("upload_row_failed.png")));
        }

        // The retry meets a service that answers. (On a busy machine the quiet
        // bound can end the first try before the service has read the whole
        // body and taken its script, which would then hold the retry.)
        m_server->files().clearScripts();
        row->startDownload();
        QVERIFY(!failure->isVisibleTo(shown.get()));
        if (const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR"); !folder.isEmpty()) {
            shown->resize(shown->sizeHint());
            shown->grab().save(QDir(folder).filePath(QStringLiteral("upload_row_retrying.png")));
        }
        QTRY_COMPARE_WITH_TIMEOUT(frames(kind).size(), 1, QuorvelTest::kEventWait);
        QTRY_VERIFY_WITH_TIMEOUT(!m_panes->fileRecord(kind, localId), QuorvelTest::kEventWait);
    }

    // A file service that sent the head and the first 4 KiB of the body and
    // then nothing kept the row downloading for ever: the download fails
    // when nothing moves for its bound, the row says so, and a double-click
    // fetches the file again.
    void stalledDownloadSaysSoAndRetries_data()
    {
        addKinds();
        QTest::newRow("dialog") << Kind::Dialog;
        QTest::newRow("group") << Kind::Group;
    }
    void stalledDownloadSaysSoAndRetries()
    {
        QFETCH(Kind, kind);
        m_panes->seen = true;
        QVERIFY(m_panes->transfer(kind)->send(newFile(FilePaneRig::pattern(kLimit, 5))));
        const int localId = localRows(kind).first()->id();
        QTRY_VERIFY_WITH_TIMEOUT(!m_panes->fileRecord(kind, localId), QuorvelTest::kEventWait);
        auto *row = const_cast<UserFileMessage *>(m_panes->files(kind).last());
        QVERIFY(row->id() > 0);
        std::unique_ptr<QWidget> shown(row->createWidget());
        auto *frame = shown->findChild<ZKClickableFrame *>();
        auto *failure = shown->findChild<QLabel *>(QStringLiteral("fileFailure"));
        QVERIFY(frame && failure);

        const QString fileName = row->fileInfo().name;
        QTRY_VERIFY_WITH_TIMEOUT(fileBlockHeight(m_panes->pane(kind), fileName) > 0, QuorvelTest::kEventWait);
        const int blockHeight = fileBlockHeight(m_panes->pane(kind), fileName);
        m_server->files().clearRequests();
        m_server->files().script(FileService::Script::Stalled);
        QTest::mouseDClick(frame, Qt::LeftButton);
        QVERIFY(row->isLoading());
        row->loader()->setDownloadStallBound(kQuietBound);
        QTRY_VERIFY_WITH_TIMEOUT(row->hasFailed(), QuorvelTest::kEventWait);
        row->loader()->setDownloadStallBound(FileDownloadConnection::kDefaultStallBound);
        QVERIFY(!row->isLoading());
        QCOMPARE(row->failureText(), QStringLiteral("Файл не скачан. Дважды щёлкните, чтобы повторить."));
        QVERIFY(failure->isVisibleTo(shown.get()));
        QCOMPARE(failure->text(), row->failureText());
        QTRY_VERIFY(failureShownWhole(m_panes->pane(kind)));
        if (const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR"); !folder.isEmpty()) {
            shown->resize(shown->sizeHint());
            shown->grab().save(QDir(folder).filePath(QStringLiteral("download_row_stalled.png")));
        }

        // The retry meets a service that answers; the save dialog it ends in is cancelled.
        QTest::mouseDClick(frame, Qt::LeftButton);
        QVERIFY(row->isLoading());
        QVERIFY(!failure->isVisibleTo(shown.get()));
        // The bubble gives back the room the failure took.
        QTRY_COMPARE_WITH_TIMEOUT(fileBlockHeight(m_panes->pane(kind), fileName), blockHeight,
                                  QuorvelTest::kEventWait);
        QTRY_VERIFY_WITH_TIMEOUT(!row->isLoading(), QuorvelTest::kEventWait);
        QVERIFY(!row->hasFailed());
        QCOMPARE(m_server->files().requests().size(), 2);
    }

    // A picture file of the history shows a thumbnail in place of the
    // file's icon, fetched on its own and read by the bounded decoder; a
    // file that is no picture a client decodes, a download that fails its
    // check or never ends keeps the icon.
    void pictureRowsShowAThumbnail_data()
    {
        addKinds();
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("script");
        QTest::addColumn<bool>("shown");
        QImage photo(600, 300, QImage::Format_RGB32);
        photo.fill(QColor(40, 120, 200));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "PNG");
        const int none = int(FileService::Script::None);
        QTest::newRow("dialog, a picture") << Kind::Dialog << png << none << true;
        QTest::newRow("group, a picture") << Kind::Group << png << none << true;
        QTest::newRow("a vector picture under a raster name")
            << Kind::Dialog << HostilePictures::svg() << none << false;
        QTest::newRow("a header claiming 100000x100000")
            << Kind::Dialog << HostilePictures::pngHeaderClaiming(100000, 100000) << none << false;
        QTest::newRow("a picture too large a side")
            << Kind::Group << HostilePictures::png(5000, 8) << none << false;
        QTest::newRow("a download that fails its check")
            << Kind::Dialog << png << int(FileService::Script::Corrupt) << false;
        QTest::newRow("a download that never ends")
            << Kind::Group << png << int(FileService::Script::Stalled) << false;
    }
    void pictureRowsShowAThumbnail()
    {
        QFETCH(Kind, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(int, script);
        QFETCH(bool, shown);
        m_panes->seen = true;
        UserFileMessage::setThumbnailsFetched(true);
        // The upload goes as it should; this picture's thumbnail download
        // meets the script. It is bound to the file: rows of the history's
        // earlier pictures built meanwhile fetch their thumbnails too, and
        // one of them may ask first.
        m_server->files().scriptFirstDownloadOfNextUpload(FileService::Script(script));
        const QString path = FilePaneRig::writeFile(
            m_dir.filePath(QStringLiteral("picture%1.png").arg(++m_fileNumber)), bytes);
        QVERIFY(m_panes->transfer(kind)->send(path));
        const int localId = localRows(kind).first()->id();
        QTRY_VERIFY_WITH_TIMEOUT(!m_panes->fileRecord(kind, localId), QuorvelTest::kEventWait);
        auto *row = const_cast<UserFileMessage *>(m_panes->files(kind).last());
        QVERIFY(row->id() > 0);
        std::unique_ptr<QWidget> built(row->createWidget());
        auto *icon = built->findChild<QLabel *>(QStringLiteral("fileIcon"));
        QVERIFY(icon);
        QTRY_VERIFY(row->thumbnailState() != UserFileMessage::Thumbnail::None);
        // Queued first: it starts once one of the few places is free (the
        // pane's own row of the picture may hold one a while).
        QTRY_VERIFY_WITH_TIMEOUT(row->thumbnailLoader(), QuorvelTest::kEventWait);
        if (shown) {
            QTRY_COMPARE_WITH_TIMEOUT(row->thumbnailState(), UserFileMessage::Thumbnail::Shown,
                                      QuorvelTest::kEventWait);
            QCOMPARE(row->thumbnail().size(), QSize(240, 120));
            QCOMPARE(icon->pixmap(Qt::ReturnByValue).size(), QSize(240, 120));
            const QString name = QFileInfo(path).fileName();
            QCOMPARE(icon->accessibleName(), QStringLiteral("Изображение %1").arg(name));
            QVERIFY2(MessageSpeech::describe(row, FilePaneRig::kAlice)
                         .name.contains(QStringLiteral("Изображение %1").arg(name)),
                     qPrintable(MessageSpeech::describe(row, FilePaneRig::kAlice).name));
            // Only the thumbnail's download: nothing went to the save road.
            QCOMPARE(m_prompt->titles().size(), 0);
            if (const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR"); !folder.isEmpty())
                m_panes->pane(kind)->grab().save(QDir(folder).filePath(QStringLiteral("thumbnail-row.png")));
            return;
        }
        if (script == int(FileService::Script::Stalled)) {
            // Half a picture never shows, however long it waits.
            QTest::qWait(1000);
            QCOMPARE(row->thumbnailState(), UserFileMessage::Thumbnail::Fetching);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(row->thumbnailState(), UserFileMessage::Thumbnail::Refused,
                                      QuorvelTest::kEventWait);
        }
        QVERIFY(row->thumbnail().isNull());
        QVERIFY(icon->accessibleName().isEmpty());
        QCOMPARE(icon->minimumSize(), QSize(48, 48));
    }

    // A page of pictures fetches its thumbnails a few at a time, those of
    // rows in sight first: ten downloads at once shared the link, and the
    // rows a person looks at waited for all of them.
    void thumbnailsFewAtATimeRowsInSightFirst()
    {
        m_panes->seen = true;
        UserFileMessage::setThumbnailsFetched(true);
        m_server->files().script(FileService::Script::None);
        const QString path
            = FilePaneRig::writeFile(m_dir.filePath(QStringLiteral("picture%1.png").arg(++m_fileNumber)),
                                     HostilePictures::png(64, 64));
        QVERIFY(m_panes->transfer(Kind::Dialog)->send(path));
        const int localId = localRows(Kind::Dialog).first()->id();
        QTRY_VERIFY_WITH_TIMEOUT(!m_panes->fileRecord(Kind::Dialog, localId), QuorvelTest::kEventWait);
        const UserFileMessage *sent = m_panes->files(Kind::Dialog).last();
        QVERIFY(sent->id() > 0);
        // The pane's own row of the picture has its thumbnail before the
        // count starts: the three places of the queue are the test's rows'
        // alone, however slow the machine.
        QTRY_COMPARE_WITH_TIMEOUT(sent->thumbnailState(), UserFileMessage::Thumbnail::Shown,
                                  QuorvelTest::kEventWait);
        m_server->files().clearRequests();
        m_server->files().setStalledDownloads(6);
        // However the test ends, the next one meets a service that answers.
        const auto answering = qScopeGuard([this] {
            m_server->files().setStalledDownloads(0);
            m_server->files().cutTransfers();
        });
        const auto downloads = [this] {
            int count = 0;
            for (const FileService::Request &request : m_server->files().requests())
                count += request.method == "GET" ? 1 : 0;
            return count;
        };

        // Five picture rows of one page, built in one turn: the last in
        // sight, the others out of it. The last record's row in sight is the
        // second built for it: the first went as its block was built again.
        std::vector<std::unique_ptr<UserFileMessage>> records;
        std::vector<std::unique_ptr<QWidget>> rows;
        for (int i = 0; i < 5; ++i) {
            records.push_back(std::make_unique<UserFileMessage>(
                m_panes->conversation(Kind::Dialog), QDateTime::currentDateTime(), false, FilePaneRig::kBob,
                QStringLiteral("Борис"), sent->fileInfo(), sent->id() + 1000 + i, QPixmap()));
            if (i == 4)
                records.back()->createWidget()->deleteLater();
            rows.emplace_back(records.back()->createWidget());
        }
        QWidget sight;
        rows.back().release()->setParent(&sight);
        sight.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sight));

        QTRY_COMPARE_WITH_TIMEOUT(downloads(), 3, QuorvelTest::kEventWait);
        QTest::qWait(300);
        QCOMPARE(downloads(), 3);
        QVERIFY(records.back()->thumbnailLoader());
        int started = 0;
        for (const auto &record : records) {
            QCOMPARE(record->thumbnailState(), UserFileMessage::Thumbnail::Fetching);
            started += record->thumbnailLoader() ? 1 : 0;
        }
        QCOMPARE(started, 3);

        // The three end (the link cut): the two waiting start.
        QCOMPARE(m_server->files().cutTransfers(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(downloads(), 5, QuorvelTest::kEventWait);
        for (const auto &record : records)
            QVERIFY(record->thumbnailLoader());
    }

    static PictureViewer *shownViewer()
    {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *viewer = qobject_cast<PictureViewer *>(window); viewer && viewer->isVisible())
                return viewer;
        return nullptr;
    }

    // Activating a picture's row (a click on its picture, Enter on the row)
    // fetches the file again and shows the whole picture in a window named
    // after it: Escape closes it, "Сохранить…" asks where to save as a
    // double-click on any file does. A download that fails its check shows
    // nothing.
    void pictureOpensWhole_data()
    {
        addKinds();
        QTest::addColumn<bool>("byKeyboard");
        QTest::addColumn<int>("script");
        const int none = int(FileService::Script::None);
        QTest::newRow("dialog, a click on the picture, saved") << Kind::Dialog << false << none;
        QTest::newRow("group, Enter on the row, Escape") << Kind::Group << true << none;
        QTest::newRow("dialog, a download that fails its check")
            << Kind::Dialog << true << int(FileService::Script::Corrupt);
    }
    void pictureOpensWhole()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, byKeyboard);
        QFETCH(int, script);
        m_panes->seen = true;
        UserFileMessage::setThumbnailsFetched(true);
        QImage photo(600, 300, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "PNG");
        const QString name = QStringLiteral("photo%1.png").arg(++m_fileNumber);
        QVERIFY(m_panes->transfer(kind)->send(FilePaneRig::writeFile(m_dir.filePath(name), png)));
        const int localId = localRows(kind).first()->id();
        QTRY_VERIFY_WITH_TIMEOUT(!m_panes->fileRecord(kind, localId), QuorvelTest::kEventWait);
        auto *row = const_cast<UserFileMessage *>(m_panes->files(kind).last());
        QVERIFY(row->id() > 0);

        // The history's own row, its thumbnail shown.
        HistoryCursor *cursor = m_panes->view(kind)->cursor();
        cursor->reveal(row);
        QTRY_COMPARE_WITH_TIMEOUT(row->thumbnailState(), UserFileMessage::Thumbnail::Shown,
                                  QuorvelTest::kEventWait);
        QLabel *picture = nullptr;
        QTRY_VERIFY([&] {
            for (QLabel *label : m_panes->pane(kind)->findChildren<QLabel *>(QStringLiteral("fileIcon")))
                if (label->isVisible() && label->accessibleName() == QStringLiteral("Изображение ") + name)
                    picture = label;
            return picture != nullptr;
        }());
        QCOMPARE(cursor->itemInterface(row)->actionInterface()->localizedActionName(
                     QAccessibleActionInterface::pressAction()),
                 QStringLiteral("Открыть изображение"));
        // The thumbnails of the history's other pictures fetched: the
        // download that opens the picture meets the script.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->files().openConnections(), 0, QuorvelTest::kEventWait);
        m_server->files().clearRequests();
        m_server->files().script(FileService::Script(script));
        if (byKeyboard) {
            cursor->setFocus();
            cursor->setCurrentIndex(cursor->items()->indexOf(row));
            QCOMPARE(cursor->current(), row);
            QTest::keyClick(cursor, Qt::Key_Return);
        } else {
            QTest::mouseClick(picture, Qt::LeftButton);
        }

        if (script != int(FileService::Script::None)) {
            QTRY_VERIFY_WITH_TIMEOUT(row->hasFailed(), QuorvelTest::kEventWait);
            QTest::qWait(300);
            QVERIFY(!shownViewer());
            QCOMPARE(m_prompt->titles().size(), 0);
            return;
        }
        QPointer<PictureViewer> viewer;
        QTRY_VERIFY_WITH_TIMEOUT((viewer = shownViewer()), QuorvelTest::kEventWait);
        // Fetched again, once; nothing asked yet.
        QCOMPARE(m_server->files().requests().size(), 1);
        QCOMPARE(m_prompt->titles().size(), 0);
        const QString title = QStringLiteral("Изображение ") + name;
        QCOMPARE(viewer->windowTitle(), title);
        QCOMPARE(viewer->accessibleName(), title);
        // The picture whole, pixel for pixel.
        QCOMPARE(viewer->picture()->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_RGB32),
                 photo);
        QVERIFY(viewer->width() >= 600 && viewer->height() >= 300);
        // The keyboard is in it, on the picture.
        QTRY_COMPARE(QApplication::focusWidget(), viewer->area());
        QVERIFY(viewer->area()->accessibleDescription().contains(QStringLiteral("600 на 300")));
        if (const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR"); !folder.isEmpty())
            viewer->grab().save(QDir(folder).filePath(QStringLiteral("picture-viewer.png")));

        if (byKeyboard) {
            QTest::keyClick(viewer->area(), Qt::Key_Escape);
            QTRY_VERIFY(!viewer);
            QCOMPARE(m_prompt->titles().size(), 0);
        } else {
            QTest::mouseClick(viewer->saveButton(), Qt::LeftButton);
            QTRY_VERIFY(!viewer);
            QTRY_COMPARE(m_prompt->titles(), QStringList {QStringLiteral("Сохранение файла")});
        }
    }

    // An upload whose announcement went with a breaking link stayed at 100 %
    // for ever: once the link is back it is announced again, and the one
    // message the server keeps takes the local row's place.
    void announcementLostWithTheLink_data()
    {
        addKinds();
        QTest::addColumn<bool>("stored");
        for (const Kind kind : {Kind::Dialog, Kind::Group}) {
            const QString name = FilePaneRig::kindName(kind);
            QTest::newRow(qPrintable(name + ", announcement lost")) << kind << false;
            QTest::newRow(qPrintable(name + ", stored, its message lost")) << kind << true;
        }
    }

    void announcementLostWithTheLink()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, stored);
        m_panes->seen = true;
        if (stored)
            m_panes->fileEventsLost = 1;
        else
            m_server->script(FilePaneRig::sendCommand(kind), CommandScript::ignore(1));
        QVERIFY(m_panes->transfer(kind)->send(newFile("announced twice")));
        const int localId = localRows(kind).first()->id();
        QTRY_COMPARE_WITH_TIMEOUT(frames(kind).size(), 1, QuorvelTest::kEventWait);
        const QString key = frames(kind).first().value("info").toObject().value("key").toString();
        if (stored)
            QTRY_COMPARE_WITH_TIMEOUT(m_panes->fileEventsLost, 0, QuorvelTest::kEventWait);
        QCOMPARE(storedWithKey(kind, key), stored ? 1 : 0);

        QVERIFY(aliceComesBack());
        QTRY_COMPARE_WITH_TIMEOUT(frames(kind).size(), 2, QuorvelTest::kEventWait);
        QCOMPARE(frames(kind).last(), frames(kind).first());
        QTRY_VERIFY_WITH_TIMEOUT(!m_panes->fileRecord(kind, localId), QuorvelTest::kEventWait);
        QTRY_VERIFY_WITH_TIMEOUT(!m_panes->model(kind)->isLoading(), QuorvelTest::kEventWait);
        QCOMPARE(rowsWithKey(kind, key), 1);
        QCOMPARE(storedWithKey(kind, key), 1);
        QVERIFY(m_panes->transfer(kind)->uploadRows().isEmpty());
        QCOMPARE(frames(kind).size(), 2);
    }

    // The files panel is made when it is first opened: the files of the
    // conversation sent and received before that are listed all the same.
    void filesPanelOpenedLaterListsEarlierFiles_data()
    {
        addKinds();
        QTest::addColumn<bool>("own");
        QTest::newRow("dialog, sent from the pane") << Kind::Dialog << true;
        QTest::newRow("dialog, received") << Kind::Dialog << false;
        QTest::newRow("group, sent from the pane") << Kind::Group << true;
        QTest::newRow("group, received") << Kind::Group << false;
    }

    void filesPanelOpenedLaterListsEarlierFiles()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, own);
        m_panes->seen = true;
        const QString name
            = QStringLiteral("%1-%2.txt").arg(FilePaneRig::kindName(kind), own ? "sent" : "received");
        ZKBaseChat *conversation = m_panes->conversation(kind);
        QString key;
        if (own) {
            QVERIFY(
                m_panes->transfer(kind)->send(FilePaneRig::writeFile(m_dir.filePath(name), "listed later")));
            QTRY_COMPARE_WITH_TIMEOUT(frames(kind).size(), 1, QuorvelTest::kEventWait);
            key = frames(kind).first().value("info").toObject().value("key").toString();
        } else {
            key = m_panes->bobSends(*m_bob, kind, name, "listed later", conversation->maxKeyVersion(),
                                    conversation->lastGroupKey());
        }
        // The server's file message is in the history before the panel exists.
        QTRY_VERIFY_WITH_TIMEOUT(localRows(kind).isEmpty() && rowsWithKey(kind, key) == 1,
                                 QuorvelTest::kEventWait);

        ChatFilesWidget *panel = openFilesPanel(kind);
        QVERIFY(panel);
        QTRY_VERIFY(panel->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(listedNames(panel).contains(name), QuorvelTest::kEventWait);
        QVERIFY(!m_server->framesOf("file_storage.file.search").isEmpty());
        // To look at: QUORVEL_SCREENSHOT_DIR names a folder for the picture.
        const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            m_panes->pane(kind)->grab().save(
                QDir(folder).filePath(QStringLiteral("files-panel-%1.png").arg(name)));
    }

    void anotherKeyOnlyAddsARow_data()
    {
        addKinds();
        QTest::newRow("dialog") << Kind::Dialog;
        QTest::newRow("group") << Kind::Group;
    }

    void anotherKeyOnlyAddsARow()
    {
        QFETCH(Kind, kind);
        m_panes->seen = true;
        m_panes->announce = false; // the upload stays a local row
        QVERIFY(m_panes->transfer(kind)->send(newFile("mine")));
        QTRY_COMPARE_WITH_TIMEOUT(m_panes->transfer(kind)->uploadRows().size(), 1, QuorvelTest::kEventWait);
        const int localId = localRows(kind).first()->id();
        QCOMPARE(m_panes->transfer(kind)->uploadRows().values(), QList<int> {localId});
        const int before = m_panes->files(kind).size();

        ZKBaseChat *conversation = m_panes->conversation(kind);
        const QString key = m_panes->bobSends(*m_bob, kind, QStringLiteral("theirs.txt"), "theirs",
                                              conversation->maxKeyVersion(), conversation->lastGroupKey());
        QTRY_COMPARE_WITH_TIMEOUT(rowsWithKey(kind, key), 1, QuorvelTest::kEventWait);
        QVERIFY(m_panes->fileRecord(kind, localId));
        QCOMPARE(m_panes->files(kind).size(), before + 1);
        QCOMPARE(m_panes->transfer(kind)->uploadRows().size(), 1);
    }

    // A file from someone else is read once seen in the active window,
    // not before, even when a history page arrives after it; the user's own
    // file from another device is nobody's unread message and takes no mark.
    void fileIsReadOnceSeen_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("sender");
        QTest::addColumn<bool>("pageAfter");
        QTest::newRow("own, from another device") << Kind::Group << FilePaneRig::kAlice << false;
        QTest::newRow("bob's") << Kind::Group << FilePaneRig::kBob << false;
        QTest::newRow("bob's, a page after it") << Kind::Group << FilePaneRig::kBob << true;
        QTest::newRow("dialog: bob's, a page after it") << Kind::Dialog << FilePaneRig::kBob << true;
    }

    void fileIsReadOnceSeen()
    {
        QFETCH(Kind, kind);
        QFETCH(int, sender);
        QFETCH(bool, pageAfter);
        // Each pane's window is activated as it is shown, the group's last. Its
        // activation comes in later than the show; made inactive before it
        // comes, the group's window would be active again once it does.
        QVERIFY(QTest::qWaitForWindowActive(m_panes->pane(Kind::Group)));
        QApplication::setActiveWindow(nullptr);
        const QByteArray blob = PeerCrypto::encryptBlob("x", FilePaneRig::kChatKey);
        const QString key = m_server->files().store(sender, QStringLiteral("elsewhere.txt"), blob);
        const QJsonObject info {{"key", key}, {"name", "elsewhere.txt"}, {"size", "1"}};
        WSClient *from = sender == FilePaneRig::kAlice ? link() : m_bob->client.get();
        if (kind == Kind::Group)
            from->sendChatFile(FilePaneRig::kChatId, info, 1);
        else
            from->sendDialogFile(FilePaneRig::kAlice, info, m_panes->conversation(kind)->maxKeyVersion());
        QTRY_COMPARE_WITH_TIMEOUT(rowsWithKey(kind, key), 1, QuorvelTest::kEventWait);
        const int id = m_panes->files(kind).last()->id();
        if (pageAfter) {
            const QString command = kind == Kind::Group ? "historyChatLoad" : "historyLoad";
            const int asked = m_server->framesOf(command).size();
            if (kind == Kind::Group)
                m_panes->group->loadHistory();
            else
                m_panes->dialog->loadHistory();
            QTRY_COMPARE_WITH_TIMEOUT(m_server->framesOf(command).size(), asked + 1, QuorvelTest::kEventWait);
            QTRY_VERIFY_WITH_TIMEOUT(!m_panes->model(kind)->isLoading(), QuorvelTest::kEventWait);
        }
        const QString readCommand = kind == Kind::Group ? "sendReadedChat" : "sendReaded";
        const auto marked = [&] {
            for (const QJsonObject &frame : DialogRig::sent(*m_server, readCommand))
                if (frame.value("msg_ids").toArray().contains(id))
                    return true;
            return false;
        };
        QTest::qWait(200);
        QVERIFY(!marked());
        QApplication::setActiveWindow(m_panes->pane(kind));
        if (sender == FilePaneRig::kBob)
            QTRY_VERIFY_WITH_TIMEOUT(marked(), QuorvelTest::kEventWait);
        QTest::qWait(200);
        QCOMPARE(marked(), sender == FilePaneRig::kBob);
    }

    // The server's checks of an announcement: the sender's own upload, a member of the chat.
    void serverRefuses_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("uploader");
        QTest::addColumn<int>("chatId"); // 0: the dialog of alice and bob
        QTest::newRow("dialog: someone else's upload") << "bob"
                                                       << "alice" << 0;
        QTest::newRow("dialog: unknown key") << "bob"
                                             << "" << 0;
        QTest::newRow("chat: someone else's upload") << "bob"
                                                     << "alice" << FilePaneRig::kChatId;
        QTest::newRow("chat: not a member") << "alice"
                                            << "alice" << 101;
    }

    void serverRefuses()
    {
        QFETCH(QString, sender);
        QFETCH(QString, uploader);
        QFETCH(int, chatId);
        const int uploaderId = uploader == QLatin1String("alice") ? FilePaneRig::kAlice : FilePaneRig::kBob;
        const QString key = uploader.isEmpty()
            ? QStringLiteral("no-such-key")
            : m_server->files().store(uploaderId, QStringLiteral("x.txt"),
                                      PeerCrypto::encryptBlob("x", FilePaneRig::kChatKey));
        const QJsonObject info {{"key", key}, {"name", "x.txt"}, {"size", "1"}};
        WSClient *client = sender == QLatin1String("alice") ? link() : m_bob->client.get();
        const int peer = sender == QLatin1String("alice") ? FilePaneRig::kBob : FilePaneRig::kAlice;
        const QString command
            = chatId == 0 ? QStringLiteral("dialogFileSend") : QStringLiteral("chatFileSend");
        if (chatId == 0)
            client->sendDialogFile(peer, info, 0);
        else
            client->sendChatFile(chatId, info, 1);
        QTRY_COMPARE_WITH_TIMEOUT(DialogRig::sent(*m_server, command).size(), 1, QuorvelTest::kEventWait);
        QTest::qWait(200);
        const QList<StoredMessage> history = chatId == 0
            ? m_server->messages().dialogHistory(FilePaneRig::kAlice, FilePaneRig::kBob, 0, 1000)
            : m_server->messages().chatHistory(chatId, 0, 1000);
        for (const StoredMessage &message : history)
            QVERIFY(!MessageStore::item(message, 0).value("msg").toString().contains(key));
        if (const FileService::StoredFile *file = m_server->files().file(key)) {
            QVERIFY(file->readers.isEmpty());
            QVERIFY(file->chats.isEmpty());
        }
    }

    // Last: it adds a key version to both conversations.
    void announcedWithTheVersionThatEncrypted_data()
    {
        addKinds();
        QTest::newRow("dialog") << Kind::Dialog;
        QTest::newRow("group") << Kind::Group;
    }

    void announcedWithTheVersionThatEncrypted()
    {
        QFETCH(Kind, kind);
        ZKBaseChat *conversation = m_panes->conversation(kind);
        const int before = conversation->maxKeyVersion();
        const QByteArray oldKey = conversation->lastGroupKey();
        const QByteArray bytes = FilePaneRig::pattern(5000, 3);
        m_server->files().setSlowMs(1500);
        m_server->files().script(FileService::Script::Slow);
        QVERIFY(m_panes->transfer(kind)->send(newFile(bytes)));

        // A new key version arrives while the file travels.
        const QByteArray newer = PeerCrypto::randomBytes(32);
        if (kind == Kind::Dialog) {
            m_server->organisation().addDialogKey(FilePaneRig::kAlice, FilePaneRig::kBob,
                                                  PeerCrypto::wrapKey(newer, TestKeys::pair(0).publicPem),
                                                  PeerCrypto::wrapKey(newer, TestKeys::pair(1).publicPem),
                                                  QDateTime::currentDateTimeUtc());
            QVERIFY(DialogRig::await(
                [this](auto done) { ZK_Crypt::getInstance()->getGroupKey(bobAtAlice(), done, this); }));
        } else {
            m_server->organisation().addChatKey(FilePaneRig::kChatId, newer);
            QVERIFY(DialogRig::await(
                [this](auto done) { ZK_Crypt::getInstance()->getChatKey(chatAtAlice(), done, this); }));
        }
        QCOMPARE(conversation->maxKeyVersion(), before + 1);
        QCOMPARE(frames(kind).size(), 0); // still on its way

        QTRY_COMPARE_WITH_TIMEOUT(frames(kind).size(), 1, QuorvelTest::kEventWait);
        QCOMPARE(frames(kind).first().value("key_version").toInt(), before);
        const QString key = frames(kind).first().value("info").toObject().value("key").toString();
        QCOMPARE(PeerCrypto::decryptBlob(m_server->files().blob(key), oldKey), bytes);
        QTRY_COMPARE_WITH_TIMEOUT(rowsWithKey(kind, key), 1, QuorvelTest::kEventWait);
        QVERIFY(localRows(kind).isEmpty());
    }
};

QUORVEL_TEST_MAIN(TestConversationFiles)
#include "tst_conversation_files.moc"
