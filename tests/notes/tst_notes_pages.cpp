#include "Account.h"
#include "AppModule.h"
#include "BankCard.h"
#include "ContactList.h"
#include "Director.h"
#include "EntityWidget.h"
#include "File.h"
#include "JsonConvertor.h"
#include "MarkupProbe.h"
#include "Memo.h"
#include "NoteListWidget.h"
#include "SharedQmlEngine.h"
#include "TestRunner.h"
#include "TestWaits.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace logic::note;

namespace {

QStringList g_warnings;

// QML's warnings and errors; the controller's own log lines and the offscreen
// platform's notes are not the pages' fault.
void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtWarningMsg && type != QtCriticalMsg)
        return;
    if (QByteArray(context.category ? context.category : "").startsWith("quorvel.")
        || message.contains(QLatin1String("propagateSizeHints")))
        return;
    g_warnings << message;
}

QObject *find(QQuickWidget &widget, const char *name)
{
    return widget.rootObject() ? widget.rootObject()->findChild<QObject *>(QString::fromLatin1(name))
                               : nullptr;
}

// A memo appended to the folder.
Memo *appendMemo(Folder *folder, const QString &name)
{
    auto *memo = new Memo(folder);
    memo->setName(name);
    memo->setFolder(folder);
    folder->append(memo);
    return memo;
}

void typeInto(QQuickWidget &widget, QObject *field, const QString &text)
{
    QMetaObject::invokeMethod(field, "forceActiveFocus");
    QTest::keyClicks(&widget, text);
}

} // namespace

// The notes pages without a server: a controller whose user has no key, so
// every write is refused with its message.
class TestNotesPages : public QObject
{
    Q_OBJECT

private:
    ContactList m_contacts;
    std::unique_ptr<Director> m_director;
    QtMessageHandler m_previous = nullptr;

    Director::Services services()
    {
        Director::Services result;
        result.contacts = &m_contacts;
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        Quorvel::AppModule::registerQmlTypes();
    }

    void init()
    {
        m_director = std::make_unique<Director>(services());
        g_warnings.clear();
        m_previous = qInstallMessageHandler(collect);
    }
    void cleanup()
    {
        qInstallMessageHandler(m_previous);
        m_director.reset();
    }

    // The section's two pages are pages of the window's one QML engine (a
    // first visit builds objects, not engines), each reading its names in a
    // context of its own.
    void pagesShareTheWindowsEngine()
    {
        NoteListWidget list(m_director.get());
        EntityWidget record(m_director.get());
        QCOMPARE(list.engine(), SharedQmlEngine::engine());
        QCOMPARE(record.engine(), list.engine());
        QCOMPARE(list.status(), QQuickWidget::Ready);
        QVERIFY(!list.engine()->rootContext()->contextProperty(QStringLiteral("Director")).isValid());
    }

    void listPage()
    {
        Folder *root = m_director->storage().root();
        auto *folder = new Folder(root);
        folder->setName("Папка");
        folder->setFolder(root);
        folder->setLoaded(true);
        root->append(folder);
        appendMemo(folder, QStringLiteral("Внутри"));
        Memo *memo = appendMemo(root, QStringLiteral("Заметка"));
        m_director->selectHomeFolder();

        NoteListWidget widget(m_director.get());
        widget.resize(360, 600);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QCOMPARE(widget.status(), QQuickWidget::Ready);
        QSignalSpy select(&widget, &NoteListWidget::selectNode);
        QSignalSpy remove(&widget, &NoteListWidget::deleteNode);
        QSignalSpy addFolder(&widget, &NoteListWidget::addFolder);
        QSignalSpy back(&widget, &NoteListWidget::backFolder);

        QObject *list = find(widget, "nodeList");
        QVERIFY(list);
        QTRY_VERIFY(list->property("count").toInt() == 2);
        auto *up = list->property("headerItem").value<QQuickItem *>();
        QVERIFY(up);
        QCOMPARE(up->height(), 0.0);
        QVERIFY(!up->isEnabled());
        QQuickItem *folderRow = nullptr;
        QQuickItem *memoRow = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, folderRow), Q_ARG(int, 0));
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, memoRow), Q_ARG(int, 1));
        QVERIFY(folderRow && memoRow);

        // A click on a folder only selects it; a double click opens it; a
        // click on a record opens it.
        QMetaObject::invokeMethod(folderRow, "clicked");
        QCOMPARE(select.count(), 0);
        QMetaObject::invokeMethod(folderRow, "doubleClicked");
        QCOMPARE(select.count(), 1);
        QCOMPARE(select.last().first().value<Node *>(), folder);
        QMetaObject::invokeMethod(memoRow, "clicked");
        QCOMPARE(select.last().first().value<Node *>(), memo);

        // Deleting asks first.
        auto *deletePopup = find(widget, "deletePopup");
        QVERIFY(deletePopup);
        QMetaObject::invokeMethod(memoRow, "deleteItem");
        QTRY_VERIFY(deletePopup->property("opened").toBool());
        QMetaObject::invokeMethod(deletePopup, "reject");
        QCOMPARE(remove.count(), 0);
        QMetaObject::invokeMethod(memoRow, "deleteItem");
        QTRY_VERIFY(deletePopup->property("opened").toBool());
        QMetaObject::invokeMethod(deletePopup, "accept");
        QCOMPARE(remove.count(), 1);
        QCOMPARE(remove.last().first().value<Node *>(), memo);

        // The new-folder pop-up takes no empty name.
        QObject *control = find(widget, "nodeControl");
        QObject *folderPopup = find(widget, "folderPopup");
        QObject *folderName = find(widget, "folderName");
        QVERIFY(control && folderPopup && folderName);
        QMetaObject::invokeMethod(control, "openFolderDialog");
        QTRY_VERIFY(folderPopup->property("opened").toBool());
        QVERIFY(!folderPopup->property("acceptButtonEnabled").toBool());
        QMetaObject::invokeMethod(control, "acceptFolder");
        QCOMPARE(addFolder.count(), 0);
        folderName->setProperty("text", "Новая");
        QVERIFY(folderPopup->property("acceptButtonEnabled").toBool());
        QMetaObject::invokeMethod(control, "acceptFolder");
        QCOMPARE(addFolder.count(), 1);
        QCOMPARE(addFolder.last().first().toString(), QStringLiteral("Новая"));

        QObject *addMenu = find(widget, "addMenu");
        QVERIFY(addMenu);
        QMetaObject::invokeMethod(addMenu, "open");
        QTRY_VERIFY(addMenu->property("opened").toBool());
        QTest::qWait(300);
        widget.grab().save(QDir::tempPath() + "/notes_add_menu.png");
        QMetaObject::invokeMethod(addMenu, "close");
        QTRY_VERIFY(!addMenu->property("visible").toBool());

        // Below the root the ".." row shows and leads back. The folder opened
        // by a double click on the first row shows no row as picked: its first
        // row was not chosen and its page is not open. (A double click is a
        // click and then a double click on the same row.)
        QMetaObject::invokeMethod(folderRow, "clicked");
        QMetaObject::invokeMethod(folderRow, "doubleClicked");
        QCOMPARE(list->property("currentIndex").toInt(), 0);
        m_director->selectOldFolder(folder);
        QTRY_COMPARE(up->height(), 64.0);
        QTRY_COMPARE(list->property("count").toInt(), 1);
        QCOMPARE(list->property("currentIndex").toInt(), -1);
        QMetaObject::invokeMethod(up, "clicked");
        QCOMPARE(back.count(), 1);
        QObject *path = find(widget, "pathText");
        QCOMPARE(path->property("text").toString(), root->name() + "/Папка");
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join('\n')));
        widget.grab().save(QDir::tempPath() + "/notes_list.png");
    }

    void rowMenuAndRename_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("menu key on the current row") << true;
        QTest::newRow("right click on the row") << false;
    }
    // A row's menu and its name's editor are made when first wanted, not with
    // the row; once made they rename and delete as ever.
    void rowMenuAndRename()
    {
        QFETCH(bool, byKey);
        appendMemo(m_director->storage().root(), QStringLiteral("Заметка"));
        m_director->selectHomeFolder();

        NoteListWidget widget(m_director.get());
        widget.resize(360, 600);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QObject *list = find(widget, "nodeList");
        QVERIFY(list);
        QTRY_COMPARE(list->property("count").toInt(), 1);
        QQuickItem *row = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, 0));
        QVERIFY(row);
        QObject *menuLoader = row->findChild<QObject *>(QStringLiteral("rowMenu"));
        QObject *editorLoader = row->findChild<QObject *>(QStringLiteral("nameEditor"));
        QVERIFY(menuLoader && editorLoader);
        QVERIFY(!menuLoader->property("item").value<QObject *>());
        QVERIFY(!editorLoader->property("item").value<QObject *>());

        if (byKey) {
            QMetaObject::invokeMethod(list, "forceActiveFocus");
            QTRY_COMPARE(list->property("currentIndex").toInt(), 0);
            QTest::keyClick(&widget, Qt::Key_Menu);
        } else {
            const QPointF centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
            QTest::mouseClick(&widget, Qt::RightButton, Qt::NoModifier, centre.toPoint());
        }
        auto *menu = menuLoader->property("item").value<QObject *>();
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        // On a busy machine its fade-in may outlast any fixed wait.
        QTRY_COMPARE(menu->property("opacity").toReal(), 1.0);
        // The menu hides what it covers: inside its box, beside its items'
        // texts, it is white, not the row under it.
        auto *box = menu->property("background").value<QQuickItem *>();
        QVERIFY(box);
        const QPoint inside = box->mapToScene(QPointF(box->width() - 4, 4)).toPoint();
        // The software renderer may keep the last frame of the fade (seen at
        // load: #fffefe over the row's blue), which nobody can tell from white.
        const auto nearlyWhite
            = [](const QColor &c) { return c.red() >= 250 && c.green() >= 250 && c.blue() >= 250; };
        QTRY_VERIFY2_WITH_TIMEOUT(nearlyWhite(widget.grab().toImage().pixelColor(inside)),
                                  qPrintable(widget.grab().toImage().pixelColor(inside).name()), 5000);
        widget.grab().save(QDir::tempPath() + QStringLiteral("/notes_row_menu_%1.png").arg(byKey));
        QQuickItem *rename = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, rename), Q_ARG(int, 0));
        QVERIFY(rename);
        QCOMPARE(rename->property("text").toString(), QStringLiteral("Переименовать"));
        QMetaObject::invokeMethod(rename, "triggered");
        QTRY_VERIFY(!menu->property("visible").toBool());

        // Renaming: the editor holds the name and takes the keyboard.
        QCOMPARE(row->property("state").toString(), QStringLiteral("Edit"));
        auto *editor = editorLoader->property("item").value<QQuickItem *>();
        QVERIFY(editor);
        QCOMPARE(editor->property("text").toString(), QStringLiteral("Заметка"));
        QTRY_VERIFY(editor->hasActiveFocus());
        QVERIFY(editor->isVisible());
        widget.grab().save(QDir::tempPath() + QStringLiteral("/notes_row_rename_%1.png").arg(byKey));
        QSignalSpy renamed(row, SIGNAL(rename(QString)));
        editor->setProperty("text", QString());
        QTest::keyClicks(&widget, QStringLiteral("Plans"));
        QTest::keyClick(&widget, Qt::Key_Return);
        QCOMPARE(renamed.count(), 1);
        QCOMPARE(renamed.last().first().toString(), QStringLiteral("Plans"));
        QCOMPARE(row->property("state").toString(), QStringLiteral("Normal"));
        QTRY_VERIFY(!editorLoader->property("item").value<QObject *>());

        // The menu made once serves again: deleting asks first.
        QMetaObject::invokeMethod(row, "showMenu");
        QTRY_VERIFY(menu->property("opened").toBool());
        QCOMPARE(menuLoader->property("item").value<QObject *>(), menu);
        QQuickItem *remove = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, remove), Q_ARG(int, 1));
        QVERIFY(remove);
        QMetaObject::invokeMethod(remove, "triggered");
        QTRY_VERIFY(find(widget, "deletePopup")->property("opened").toBool());
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join('\n')));
    }

    // Titles and texts of the vault are the user's own, but they arrive from
    // the server: a picture tag in one is text on the list and on the page.
    void hostileTitlesStayText()
    {
        QTcpServer witness;
        QVERIFY(witness.listen(QHostAddress::LocalHost, 0));
        const QString hostile
            = QStringLiteral("<img src=\"http://127.0.0.1:%1/pixel.png\">").arg(witness.serverPort());
        Folder *root = m_director->storage().root();
        auto *memo = new Memo(root);
        memo->setName(hostile);
        memo->setComment(hostile);
        memo->setFolder(root);
        root->append(memo);
        m_director->selectHomeFolder();

        NoteListWidget list(m_director.get());
        list.resize(360, 600);
        list.show();
        EntityWidget page(m_director.get());
        page.resize(480, 640);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.setNode(memo, false);
        QTRY_COMPARE(find(page, "pageTitle")->property("text").toString(), hostile);
        QTRY_COMPARE(find(list, "nodeList")->property("count").toInt(), 1);
        list.grab();
        page.grab();
        for (QQuickWidget *widget :
             {static_cast<QQuickWidget *>(&list), static_cast<QQuickWidget *>(&page)}) {
            const QStringList markup
                = TestSupport::MarkupProbe::itemsReadingMarkup(widget->rootObject(), hostile);
            QVERIFY2(markup.isEmpty(), qPrintable(markup.join(QStringLiteral(", "))));
        }
        // A fetch would have started while the pages laid out; give it time to arrive.
        QTest::qWait(500);
        QVERIFY(!witness.hasPendingConnections());
    }

    void recordPagesLoad_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("newTitle");
        QTest::newRow("account") << 2 << "Новый аккаунт";
        QTest::newRow("memo") << 1 << "Новая заметка";
        QTest::newRow("contact") << 3 << "Новый контакт";
        QTest::newRow("card") << 4 << "Новая карта";
        QTest::newRow("file") << 5 << "Новый файл";
    }
    // Every page loads cleanly; Create shows the controller's refusal in the
    // error pop-up and switches the page to the stored form.
    void recordPagesLoad()
    {
        QFETCH(int, kind);
        QFETCH(QString, newTitle);
        Node *record = JsonConvertor::createNode(kind, m_director->storage().root());
        EntityWidget widget(m_director.get());
        widget.resize(480, 640);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        widget.setNode(record, true);
        QVERIFY2(widget.errors().isEmpty(), qPrintable(widget.errors().value(0).toString()));
        QCOMPARE(widget.status(), QQuickWidget::Ready);
        QCOMPARE(find(widget, "pageTitle")->property("text").toString(), newTitle);
        QObject *accept = find(widget, "acceptButton");
        QCOMPARE(accept->property("text").toString(), QStringLiteral("Создать"));
        QTest::qWait(300);
        widget.grab().save(QDir::tempPath() + QStringLiteral("/notes_page_%1.png").arg(kind));

        find(widget, "nameField")->setProperty("text", "Имя записи");
        widget.rootObject()->setProperty("changed", true);
        QMetaObject::invokeMethod(widget.rootObject(), "accept");
        if (kind == 5) {
            // The file page uploads and closes instead.
            QTRY_VERIFY(!widget.rootObject());
        } else {
            QObject *errorPopup = find(widget, "errorPopup");
            QTRY_VERIFY(errorPopup->property("opened").toBool());
            QCOMPARE(errorPopup->property("message").toString(),
                     QStringLiteral("Ключ шифрования записей недоступен"));
            QTRY_COMPARE(find(widget, "pageTitle")->property("text").toString(),
                         QStringLiteral("Имя записи"));
            QCOMPARE(find(widget, "acceptButton")->property("text").toString(), QStringLiteral("Изменить"));
        }
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join('\n')));
    }

    // Cancel restores the stored values and hides the buttons again.
    void cancelRestores()
    {
        auto *account = new Account(m_director->storage().root());
        account->setName("Почта");
        account->setLogin("alice");
        EntityWidget widget(m_director.get());
        widget.resize(480, 640);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        widget.setNode(account, false);
        QObject *login = find(widget, "loginField");
        QObject *cancel = find(widget, "cancelButton");
        QVERIFY(!cancel->property("visible").toBool());
        typeInto(widget, login, "x");
        QTRY_VERIFY(cancel->property("visible").toBool());
        // The fields open scrolled to their beginning.
        QCOMPARE(login->property("text").toString(), QStringLiteral("xalice"));
        QMetaObject::invokeMethod(cancel, "clicked");
        QCOMPARE(login->property("text").toString(), QStringLiteral("alice"));
        QVERIFY(!cancel->property("visible").toBool());
        QCOMPARE(account->login(), QStringLiteral("alice"));
        // Close empties the pane and changes nothing.
        QMetaObject::invokeMethod(widget.rootObject(), "close");
        QTRY_VERIFY(!widget.rootObject());
        QCOMPARE(widget.node(), nullptr);
    }

    void cardLimits_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("limit");
        QTest::newRow("number") << "numberField" << 19;
        QTest::newRow("month") << "monthField" << 2;
        QTest::newRow("year") << "yearField" << 4;
        QTest::newRow("cvc") << "cvcField" << 3;
    }
    void cardLimits()
    {
        QFETCH(QString, field);
        QFETCH(int, limit);
        auto *card = new BankCard(m_director->storage().root());
        EntityWidget widget(m_director.get());
        widget.resize(480, 640);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        widget.setNode(card, true);
        QObject *input = find(widget, field.toLatin1());
        QVERIFY(input);
        typeInto(widget, input, "12345678901234567890123a");
        QCOMPARE(input->property("text").toString(), QStringLiteral("12345678901234567890123").left(limit));
    }

    // A record destroyed under its page closes the page.
    void goneRecordClosesPage()
    {
        auto *memo = new Memo(m_director->storage().root());
        EntityWidget widget(m_director.get());
        widget.setNode(memo, false);
        QVERIFY(widget.rootObject());
        delete memo;
        QVERIFY(!widget.rootObject());
        QCOMPARE(widget.node(), nullptr);
    }

    // The file page takes the chosen file into the new record.
    void fileDialogChoice()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("scan 1.png"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("png");
        file.close();
        auto *record = new File(m_director->storage().root());
        EntityWidget widget(m_director.get());
        widget.resize(480, 640);
        widget.setNode(record, true);
        QMetaObject::invokeMethod(widget.rootObject(), "fileChosen",
                                  Q_ARG(QVariant, QUrl::fromLocalFile(file.fileName())));
        QCOMPARE(record->name(), QStringLiteral("scan 1.png"));
        QCOMPARE(record->type(), QStringLiteral("png"));
        QCOMPARE(record->size(), QStringLiteral("3"));
        QCOMPARE(find(widget, "nameField")->property("text").toString(), QStringLiteral("scan 1.png"));
        QVERIFY(find(widget, "acceptButton")->property("visible").toBool());
    }

    // A failed save of the file says so on its page; a double-click on the
    // text (or Enter on it) tries again into the same folder.
    void failedSaveSaysSoAndRetries()
    {
        auto *record = new File(m_director->storage().root());
        record->setName("scan.png");
        record->setSaveFolder(QUrl::fromLocalFile(QDir::tempPath()));
        EntityWidget widget(m_director.get());
        widget.resize(480, 640);
        widget.setNode(record, false);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        auto *failure = qobject_cast<QQuickItem *>(find(widget, "saveFailure"));
        QVERIFY(failure);
        QVERIFY(!failure->isVisible());
        QSignalSpy drawn(widget.quickWindow(), &QQuickWindow::afterRendering);
        record->setSaveFailed(true);
        QVERIFY(failure->isVisible());
        QCOMPARE(failure->property("text").toString(),
                 QStringLiteral("Файл не скачан. Дважды щёлкните, чтобы повторить."));
        QVERIFY(failure->property("activeFocusOnTab").toBool());
        // The page lays the text out below the button, whole, inside the
        // scrolled area the header and footer leave.
        QQuickItem *button = qobject_cast<QQuickItem *>(find(widget, "saveFileButton"));
        QVERIFY(button);
        QQuickItem *area = failure->parentItem()->parentItem()->parentItem();
        QVERIFY(area->inherits("QQuickFlickable"));
        QTRY_VERIFY(failure->height() > 0
                    && failure->mapRectToItem(button->parentItem(), failure->boundingRect()).top()
                        >= button->y() + button->height());
        const QRectF shown = failure->mapRectToItem(area, failure->boundingRect());
        QVERIFY2(QRectF(0, 0, area->width(), area->height()).contains(shown),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(shown.x())
                                .arg(shown.y())
                                .arg(shown.width())
                                .arg(shown.height())));
        // The software renderer keeps the last frame it drew: the picture
        // waits for the frame that shows the text.
        if (const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR"); !folder.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(drawn.count() > 0, QuorvelTest::kEventWait);
            widget.grab().save(QDir(folder).filePath(QStringLiteral("vault_save_failed.png")));
        }

        // This controller has no key: the retry's save ends in its message.
        QSignalSpy retried(m_director.get(), &Director::errorMessage);
        const QPointF centre = failure->mapToScene(QPointF(failure->width() / 2, failure->height() / 2));
        QTest::mouseDClick(&widget, Qt::LeftButton, {}, centre.toPoint());
        QTRY_COMPARE(retried.count(), 1);
        failure->forceActiveFocus();
        QTest::keyClick(&widget, Qt::Key_Return);
        QTRY_COMPARE(retried.count(), 2);
    }
};

QUORVEL_TEST_MAIN(TestNotesPages)
#include "tst_notes_pages.moc"
