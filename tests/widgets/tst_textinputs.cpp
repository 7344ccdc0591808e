/*
 * Drives a ZKLineEdit and a ZKTextEdit with synthetic keys, clicks and clipboard contents, then
 * checks the text, signals, height and notices that result. Each test builds its own widgets, so
 * cases don't depend on each other's text. The paste cases follow one path: a row's name picks the
 * clipboard content, a key press or the context menu pastes it, and what filesPasted hands on is
 * compared with the content put there. The files and URLs for those cases are made once and shared
 * by the rows.
 */
#include "ScriptedPrompt.h"
#include "TestRunner.h"
#include "ZKLineEdit.h"
#include "ZKTextEdit.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

// What a paste into the message editor did.
enum class Pasted { Text, Picture, Files };
// Test data columns and QFETCH pass values through the meta-type system, which needs to know
// Pasted. The declaration has to stand outside the class and before the first addColumn<Pasted>.
Q_DECLARE_METATYPE(Pasted)

class TestTextInputs : public QObject
{
    Q_OBJECT

private:
    // Finds the button by its object name, so renaming that object in the widget makes this return
    // null; lineEditUserTyping checks for that.
    static QToolButton *clearButton(ZKLineEdit &edit)
    {
        return edit.findChild<QToolButton *>(QStringLiteral("clearButton"));
    }

    // One string serves both as the clipboard's text and as the expected result, so the two can't
    // drift apart.
    static const QString &copiedText()
    {
        static const QString text = QStringLiteral("Итого за квартал: 42");
        return text;
    }

    // The picture a program puts beside what was copied.
    static QImage copiedImage()
    {
        // RGB32 has no alpha and the rectangle lies on whole pixels, so each call draws the same
        // picture and results can be compared pixel by pixel.
        QImage image(40, 12, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.fillRect(2, 2, 20, 8, Qt::darkBlue);
        return image;
    }

    // PNG is lossless: decoding these bytes gives the pixels of copiedImage() again.
    static QByteArray copiedPng()
    {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        copiedImage().save(&buffer, "PNG");
        return png;
    }

    // Writes the files on the first call and returns the same list afterwards. The order matters
    // to callers: index 0 is the .png, index 1 the .txt.
    QList<QUrl> copiedFiles()
    {
        if (m_files.isEmpty()) {
            for (const QString &name : {QStringLiteral("отчёт.png"), QStringLiteral("notes.txt")}) {
                QFile file(m_folder.filePath(name));
                file.open(QIODevice::WriteOnly);
                // One byte is no PNG, so a picture that arrives in the "an image with its file"
                // case can only come from the clipboard's image data, not from this file.
                file.write("x");
                m_files << QUrl::fromLocalFile(file.fileName());
            }
        }
        return m_files;
    }

    // A clipboard as programs leave it; the clipboard takes the data over.
    QMimeData *clipboardContent(const QByteArray &content)
    {
        // The strings compared here must match the row names in textEditPaste_data() exactly; a
        // name without a branch gives empty data.
        auto *data = new QMimeData;
        if (content == "text") {
            data->setText(copiedText());
        } else if (content == "rich text") {
            data->setHtml(QStringLiteral("<b>Итого</b> за квартал: <i>42</i>"));
            data->setText(copiedText());
        } else if (content == "text with an image of it") {
            // The table's cells are separate blocks in a text document, so pasting this HTML in
            // place of the plain text would not give copiedText().
            data->setHtml(QStringLiteral("<table><tr><td>Итого за квартал:</td><td>42</td></tr></table>"));
            data->setText(copiedText());
            data->setData(QStringLiteral("image/png"), copiedPng());
        } else if (content == "text with an image of it, not PNG") {
            data->setText(copiedText());
            // setImageData() stores an image object and no image/png bytes, which covers programs
            // that offer a picture in another form.
            data->setImageData(copiedImage());
        } else if (content == "an image alone") {
            data->setData(QStringLiteral("image/png"), copiedPng());
        } else if (content == "files") {
            // The paths are offered as text too, so the expected Files result shows that local
            // files go before text.
            data->setUrls(copiedFiles());
            data->setText(copiedFiles().at(0).toLocalFile() + QLatin1Char('\n')
                          + copiedFiles().at(1).toLocalFile());
        } else if (content == "a browser's copied image") {
            // HTML without any plain text: the row expects the picture even though an HTML format
            // is present.
            data->setHtml(QStringLiteral("<img src=\"https://example.org/q.png\"/>"));
            data->setData(QStringLiteral("image/png"), copiedPng());
        } else if (content == "an image with its file") {
            data->setUrls({copiedFiles().at(0)});
            data->setText(copiedFiles().at(0).toString());
            data->setData(QStringLiteral("image/png"), copiedPng());
        }
        return data;
    }

    // Pastes through the context menu. The check follows the send directly, so the click has to
    // happen while the menu is open inside sendEvent(); the timer is therefore set before the
    // event goes out.
    static void pasteWithTheMenu(ZKTextEdit &edit)
    {
        bool clicked = false;
        QTimer::singleShot(0, &edit, [&clicked] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction *action : menu->actions()) {
                // The object name stays the same whatever language the menu's text is in.
                if (action->objectName() == QLatin1String("edit-paste")) {
                    QVERIFY(action->isEnabled());
                    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                                      menu->actionGeometry(action).center());
                    clicked = true;
                }
            }
            // With no paste action to click, the menu is closed so that sendEvent() can return and
            // the check on clicked can fail, rather than the test hanging.
            if (!clicked)
                menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), edit.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(edit.viewport(), &event);
        QVERIFY(clicked);
    }

    // Removed with its contents when the test object is destroyed, so the URLs in m_files hold for
    // all rows.
    QTemporaryDir m_folder;
    QList<QUrl> m_files;

private Q_SLOTS:
    void lineEditUserTyping()
    {
        ZKLineEdit edit;
        QToolButton *button = clearButton(edit);
        QVERIFY(button);
        // isHidden() and not isVisible(): the edit is never shown, so isVisible() would be false
        // for the button in either state.
        QVERIFY(button->isHidden());
        QSignalSpy active(&edit, &ZKLineEdit::workOnTheTextIsActive);
        QSignalSpy over(&edit, &ZKLineEdit::workOnTheTextIsOver);

        QTest::keyClick(&edit, Qt::Key_A);
        QVERIFY(!button->isHidden());
        // The counts add up over the test: the first character brings one "active", and only the
        // return to empty text brings one "over".
        QCOMPARE(active.count(), 1);
        QCOMPARE(over.count(), 0);

        QTest::keyClick(&edit, Qt::Key_Backspace);
        QVERIFY(button->isHidden());
        QCOMPARE(active.count(), 1);
        QCOMPARE(over.count(), 1);
    }

    // setText() must switch the button just as typing does, yet emit neither work signal, since no
    // user has worked on the text.
    void lineEditProgramTextMovesOnlyTheButton()
    {
        ZKLineEdit edit;
        QSignalSpy active(&edit, &ZKLineEdit::workOnTheTextIsActive);
        QSignalSpy over(&edit, &ZKLineEdit::workOnTheTextIsOver);
        edit.setText(QStringLiteral("Friends"));
        QVERIFY(!clearButton(edit)->isHidden());
        edit.setText(QString());
        QVERIFY(clearButton(edit)->isHidden());
        QCOMPARE(active.count(), 0);
        QCOMPARE(over.count(), 0);
    }

    void lineEditClearButton()
    {
        ZKLineEdit edit;
        edit.setText(QStringLiteral("Friends"));
        // The spies start after setText(), so its own textChanged is not among the counted ones.
        QSignalSpy changed(&edit, &QLineEdit::textChanged);
        QSignalSpy edited(&edit, &QLineEdit::textEdited);
        QSignalSpy over(&edit, &ZKLineEdit::workOnTheTextIsOver);

        clearButton(edit)->click();

        QVERIFY(edit.text().isEmpty());
        // One click gives textChanged twice, both times with the empty text, but textEdited once.
        // A slot on textChanged has to bear the repeat.
        QCOMPARE(changed.count(), 2);
        for (const QList<QVariant> &arguments : changed)
            QCOMPARE(arguments.at(0).toString(), QString());
        QCOMPARE(edited.count(), 1);
        QCOMPARE(edited.at(0).at(0).toString(), QString());
        QCOMPARE(over.count(), 1);
        QVERIFY(clearButton(edit)->isHidden());
    }

    void textEditReturn_data()
    {
        // Key and modifiers travel as plain ints and are cast back in the test.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("sends");
        QTest::newRow("Return sends") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        QTest::newRow("Ctrl+Return sends") << int(Qt::Key_Return) << int(Qt::ControlModifier) << true;
        QTest::newRow("Alt+Return sends") << int(Qt::Key_Return) << int(Qt::AltModifier) << true;
        QTest::newRow("Shift+Return breaks the line")
            << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false;
        // The keypad's key is Key_Enter, not Key_Return, so it needs a row of its own.
        QTest::newRow("keypad Enter breaks the line")
            << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false;
    }
    void textEditReturn()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, sends);

        ZKTextEdit edit;
        QTest::keyClicks(&edit, QStringLiteral("hi"));
        // The spy starts after "hi" is typed, so only the key under test is counted.
        QSignalSpy returned(&edit, &ZKTextEdit::sgReturnPressed);
        QTest::keyClick(&edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QCOMPARE(returned.count(), sends ? 1 : 0);
        // A send leaves the text alone; a line break adds one line.
        QCOMPARE(edit.toPlainText(), sends ? QStringLiteral("hi") : QStringLiteral("hi\n"));
    }

    void textEditLengthCap_data()
    {
        // Lengths count UTF-16 units, and this one character takes two.
        const QString emoji = QString::fromUcs4(U"\U0001F600");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("boxes");
        const QString atLimit(ZKTextEdit::kMaxTextLength, QLatin1Char('a'));
        QTest::newRow("exactly at the limit") << atLimit << atLimit << 0;
        QTest::newRow("one over the limit") << atLimit + QLatin1Char('b') << atLimit << 1;
        QTest::newRow("far over the limit") << atLimit + QString(5000, QLatin1Char('c')) << atLimit << 1;
        // Regression: the cut must not leave half of a surrogate pair behind.
        const QString beforePair(ZKTextEdit::kMaxTextLength - 1, QLatin1Char('a'));
        // The pair would take units kMaxTextLength and kMaxTextLength + 1. A cut at the limit
        // would keep its first half, so the whole character goes and the kept text is one unit
        // short of the limit.
        QTest::newRow("limit inside a surrogate pair")
            << beforePair + emoji + QLatin1Char('z') << beforePair << 1;
        const QString pairFits(ZKTextEdit::kMaxTextLength - 2, QLatin1Char('a'));
        // Here kMaxTextLength - 2 letters plus the pair's two units fill the limit exactly, so
        // only the "z" is lost.
        QTest::newRow("surrogate pair ending at the limit")
            << pairFits + emoji + QLatin1Char('z') << pairFits + emoji << 1;
    }
    void textEditLengthCap()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        QFETCH(int, boxes);

        // Records the notices in place of real boxes; seen() then tells how many were asked for
        // and with what words.
        TestSupport::ScriptedPrompt prompt;
        ZKTextEdit edit;
        edit.insertPlainText(pasted);

        QCOMPARE(edit.toPlainText().size(), kept.size());
        // QVERIFY keeps the very long texts out of a failure message; the size comparison before
        // it already reports the numbers.
        QVERIFY(edit.toPlainText() == kept);
        QCOMPARE(prompt.seen().size(), boxes);
        for (const UserPrompt::Request &box : prompt.seen()) {
            QCOMPARE(box.kind, UserPrompt::Kind::Information);
            QCOMPARE(box.title, QStringLiteral("Превышен максимальный объем текста"));
            QCOMPARE(box.text,
                     QStringLiteral("Превышен максимальный объем текста.\nВоспользуйтесь отправкой файла"));
        }
    }

    // The notice opens without waiting: the editor's pane may be rebuilt or
    // closed while it is open, and closing it afterwards touches nothing.
    // While one notice is open, a second long paste opens no other.
    void textEditGoneWhileItsNoticeIsOpen()
    {
        // Looks for real message boxes, as no ScriptedPrompt is set up in this test. Only visible
        // ones count, so a closed box that still awaits deletion does not.
        const auto openBoxes = [] {
            QList<QMessageBox *> boxes;
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                if (box && box->isVisible())
                    boxes << box;
            }
            return boxes;
        };
        // The QPointer turns null when the watcher deletes the pane. The editor is its child and
        // dies with it, so edit may be used only while pane is set.
        QPointer<QWidget> pane = new QWidget;
        auto *edit = new ZKTextEdit(pane);
        pane->show();
        QPointer<QMessageBox> notice;
        // Acts wherever the notice is seen: at once, or inside a box that waits.
        QTimer watcher;
        // Declared after the locals its lambda captures by reference, so it is destroyed before
        // them.
        watcher.setInterval(5);
        connect(&watcher, &QTimer::timeout, this, [&] {
            const QList<QMessageBox *> boxes = openBoxes();
            if (notice || boxes.isEmpty())
                return;
            // Remembered before the pane goes: the next tick then leaves this notice alone, and OK
            // is clicked on a box that has to outlive the pane.
            notice = boxes.first();
            delete pane.data();
            QTest::mouseClick(notice->button(QMessageBox::Ok), Qt::LeftButton);
        });
        watcher.start();
        edit->insertPlainText(QString(ZKTextEdit::kMaxTextLength + 1, QLatin1Char('x')));
        // If the paste waited inside the box, the watcher has already deleted the pane and the
        // editor, and this part is skipped. Otherwise no timer has fired yet and both are alive.
        if (pane) {
            // The notice is open and the call has returned: a second long
            // paste opens no second notice.
            edit->insertPlainText(QStringLiteral("y"));
            QCOMPARE(edit->toPlainText().size(), ZKTextEdit::kMaxTextLength);
            QCOMPARE(openBoxes().size(), 1);
        }
        // Waiting here runs the event loop, which lets the watcher delete the pane and click OK if
        // it has not done so yet.
        QTRY_VERIFY(!pane);
        QTRY_VERIFY(openBoxes().isEmpty());
    }

    // Office programs and rich-text editors put a picture of the copied
    // cells or text beside the text: Ctrl+V and the menu's Paste paste the
    // text; a picture is handed on when there is no text, files whenever the
    // clipboard holds local files. Ctrl+Shift+V hands on the picture alone
    // whenever there is one, and pastes as Ctrl+V otherwise.
    void textEditPaste_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Pasted>("ctrlV");
        QTest::addColumn<Pasted>("menuPaste");
        QTest::addColumn<Pasted>("ctrlShiftV");
        // The name is used twice, as the row's title and as the key for clipboardContent().
        const auto row = [](const char *content, Pasted ctrlV, Pasted menuPaste, Pasted ctrlShiftV) {
            QTest::newRow(content) << QByteArray(content) << ctrlV << menuPaste << ctrlShiftV;
        };
        row("text", Pasted::Text, Pasted::Text, Pasted::Text);
        row("rich text", Pasted::Text, Pasted::Text, Pasted::Text);
        row("text with an image of it", Pasted::Text, Pasted::Text, Pasted::Picture);
        row("text with an image of it, not PNG", Pasted::Text, Pasted::Text, Pasted::Picture);
        row("an image alone", Pasted::Picture, Pasted::Picture, Pasted::Picture);
        row("a browser's copied image", Pasted::Picture, Pasted::Picture, Pasted::Picture);
        row("files", Pasted::Files, Pasted::Files, Pasted::Files);
        row("an image with its file", Pasted::Files, Pasted::Files, Pasted::Picture);
    }
    void textEditPaste()
    {
        QFETCH(QByteArray, content);
        QFETCH(Pasted, ctrlV);
        QFETCH(Pasted, menuPaste);
        QFETCH(Pasted, ctrlShiftV);
        // Checked first, because copiedFiles() writes into this folder.
        QVERIFY(m_folder.isValid());

        // The menu's Paste has no keys.
        struct Way
        {
            QByteArray name;
            Qt::KeyboardModifiers keys;
            Pasted expected;
        };
        const QList<Way> ways {{"Ctrl+V", Qt::ControlModifier, ctrlV},
                               {"Paste", Qt::NoModifier, menuPaste},
                               {"Ctrl+Shift+V", Qt::ControlModifier | Qt::ShiftModifier, ctrlShiftV}};
        for (const Way &way : ways) {
            // The clipboard owns the data once it is set, so each way gets a new object, and the
            // URLs are copied out beforehand for the later comparison.
            QMimeData *copied = clipboardContent(content);
            const QList<QUrl> copiedUrls = copied->urls();
            QGuiApplication::clipboard()->setMimeData(copied);
            ZKTextEdit edit;
            edit.setAcceptRichText(false); // as both conversation panes have it
            edit.show();
            QVERIFY(QTest::qWaitForWindowExposed(&edit));
            // What was handed on, read while it is valid.
            int handed = 0;
            QList<QUrl> urls;
            QString text;
            QImage image;
            connect(&edit, &ZKTextEdit::filesPasted, &edit, [&](const QMimeData *data) {
                ++handed;
                urls = data->urls();
                // text() can make up a text from other content such as URLs; asking for the format
                // first counts only real plain text.
                text = data->hasFormat(QStringLiteral("text/plain")) ? data->text() : QString();
                const QByteArray png = data->data(QStringLiteral("image/png"));
                // Takes the PNG bytes if there are any, else the image object, so either form of
                // handing on a picture is accepted.
                image
                    = png.isEmpty() ? qvariant_cast<QImage>(data->imageData()) : QImage::fromData(png, "PNG");
            });

            if (way.keys == Qt::NoModifier)
                pasteWithTheMenu(edit);
            else
                QTest::keyClick(&edit, Qt::Key_V, way.keys);

            switch (way.expected) {
            case Pasted::Text:
                QVERIFY2(handed == 0, way.name.constData());
                QVERIFY2(edit.toPlainText() == copiedText(),
                         qPrintable(way.name + ": " + edit.toPlainText()));
                break;
            case Pasted::Picture:
                QVERIFY2(handed == 1, way.name.constData());
                QVERIFY2(edit.toPlainText().isEmpty(), way.name.constData());
                // The picture alone: neither a text nor a file taken instead of it.
                QVERIFY2(urls.isEmpty() && text.isEmpty(), way.name.constData());
                // A decoded PNG may have another pixel format, so it is converted to that of
                // copiedImage() before comparing.
                QVERIFY2(image.convertToFormat(QImage::Format_RGB32) == copiedImage(), way.name.constData());
                break;
            case Pasted::Files:
                QVERIFY2(handed == 1, way.name.constData());
                QVERIFY2(edit.toPlainText().isEmpty(), way.name.constData());
                // Without the check for empty, two empty lists would compare equal and pass.
                QVERIFY2(!urls.isEmpty() && urls == copiedUrls, way.name.constData());
                break;
            }
        }
    }

    // A new editor is 4 pixels taller than after its first key: if it starts at 34, one typed
    // letter brings it to 30.
    void textEditStartsFourPixelsTaller()
    {
        ZKTextEdit edit;
        const int fresh = edit.height();
        QTest::keyClick(&edit, Qt::Key_X);
        QCOMPARE(edit.height(), fresh - 4);
    }

    void textEditGrowsUpToItsCap()
    {
        ZKTextEdit edit;
        edit.resize(300, edit.height());
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        // One letter first, because a fresh editor is 4 pixels taller and would give a wrong base
        // for the comparisons below.
        QTest::keyClick(&edit, Qt::Key_X);
        const int oneLine = edit.height();

        edit.setMaximumHeight(170);
        // Raising the cap alone must not stretch the editor; only its text does.
        QCOMPARE(edit.height(), oneLine);
        // Shift+Return, because Return alone sends. Three breaks make four lines, which still fit
        // under 170.
        for (int line = 0; line < 3; ++line)
            QTest::keyClick(&edit, Qt::Key_Return, Qt::ShiftModifier);
        QVERIFY(edit.height() > oneLine);
        QVERIFY(edit.height() < 170);

        // Forty more lines need more room than the cap gives: the height stops at exactly 170 and
        // the rest is reached by scrolling.
        edit.insertPlainText(QString(40, QLatin1Char('\n')));
        QCOMPARE(edit.height(), 170);
        QVERIFY(edit.verticalScrollBar()->maximum() > 0);

        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_Backspace);
        // Emptied again, the editor goes back to the one-line height, not to the taller height it
        // was created with.
        QCOMPARE(edit.height(), oneLine);
    }
};

// The class is declared in a .cpp file, so its moc output is included below, after the class
// definition it needs.
QUORVEL_TEST_MAIN(TestTextInputs)
#include "tst_textinputs.moc"
