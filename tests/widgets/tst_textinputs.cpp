#include "ScriptedPrompt.h"
#include "TestRunner.h"
#include "ZKLineEdit.h"
#include "ZKTextEdit.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

class TestTextInputs : public QObject
{
    Q_OBJECT

private:
    static QToolButton *clearButton(ZKLineEdit &edit)
    {
        return edit.findChild<QToolButton *>(QStringLiteral("clearButton"));
    }

private Q_SLOTS:
    void lineEditUserTyping()
    {
        ZKLineEdit edit;
        QToolButton *button = clearButton(edit);
        QVERIFY(button);
        QVERIFY(button->isHidden());
        QSignalSpy active(&edit, &ZKLineEdit::workOnTheTextIsActive);
        QSignalSpy over(&edit, &ZKLineEdit::workOnTheTextIsOver);

        QTest::keyClick(&edit, Qt::Key_A);
        QVERIFY(!button->isHidden());
        QCOMPARE(active.count(), 1);
        QCOMPARE(over.count(), 0);

        QTest::keyClick(&edit, Qt::Key_Backspace);
        QVERIFY(button->isHidden());
        QCOMPARE(active.count(), 1);
        QCOMPARE(over.count(), 1);
    }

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
        QSignalSpy changed(&edit, &QLineEdit::textChanged);
        QSignalSpy edited(&edit, &QLineEdit::textEdited);
        QSignalSpy over(&edit, &ZKLineEdit::workOnTheTextIsOver);

        clearButton(edit)->click();

        QVERIFY(edit.text().isEmpty());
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
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("sends");
        QTest::newRow("Return sends") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        QTest::newRow("Ctrl+Return sends") << int(Qt::Key_Return) << int(Qt::ControlModifier) << true;
        QTest::newRow("Alt+Return sends") << int(Qt::Key_Return) << int(Qt::AltModifier) << true;
        QTest::newRow("Shift+Return breaks the line")
            << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false;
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
        QSignalSpy returned(&edit, &ZKTextEdit::sgReturnPressed);
        QTest::keyClick(&edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QCOMPARE(returned.count(), sends ? 1 : 0);
        // A send leaves the text alone; a line break adds one line.
        QCOMPARE(edit.toPlainText(), sends ? QStringLiteral("hi") : QStringLiteral("hi\n"));
    }

    void textEditLengthCap_data()
    {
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
        QTest::newRow("limit inside a surrogate pair")
            << beforePair + emoji + QLatin1Char('z') << beforePair << 1;
        const QString pairFits(ZKTextEdit::kMaxTextLength - 2, QLatin1Char('a'));
        QTest::newRow("surrogate pair ending at the limit")
            << pairFits + emoji + QLatin1Char('z') << pairFits + emoji << 1;
    }
    void textEditLengthCap()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        QFETCH(int, boxes);

        TestSupport::ScriptedPrompt prompt;
        ZKTextEdit edit;
        edit.insertPlainText(pasted);

        QCOMPARE(edit.toPlainText().size(), kept.size());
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
        const auto openBoxes = [] {
            QList<QMessageBox *> boxes;
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                if (box && box->isVisible())
                    boxes << box;
            }
            return boxes;
        };
        QPointer<QWidget> pane = new QWidget;
        auto *edit = new ZKTextEdit(pane);
        pane->show();
        QPointer<QMessageBox> notice;
        // Acts wherever the notice is seen: at once, or inside a box that waits.
        QTimer watcher;
        watcher.setInterval(5);
        connect(&watcher, &QTimer::timeout, this, [&] {
            const QList<QMessageBox *> boxes = openBoxes();
            if (notice || boxes.isEmpty())
                return;
            notice = boxes.first();
            delete pane.data();
            QTest::mouseClick(notice->button(QMessageBox::Ok), Qt::LeftButton);
        });
        watcher.start();
        edit->insertPlainText(QString(ZKTextEdit::kMaxTextLength + 1, QLatin1Char('x')));
        if (pane) {
            // The notice is open and the call has returned: a second long
            // paste opens no second notice.
            edit->insertPlainText(QStringLiteral("y"));
            QCOMPARE(edit->toPlainText().size(), ZKTextEdit::kMaxTextLength);
            QCOMPARE(openBoxes().size(), 1);
        }
        QTRY_VERIFY(!pane);
        QTRY_VERIFY(openBoxes().isEmpty());
    }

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
        QTest::keyClick(&edit, Qt::Key_X);
        const int oneLine = edit.height();

        edit.setMaximumHeight(170);
        QCOMPARE(edit.height(), oneLine);
        for (int line = 0; line < 3; ++line)
            QTest::keyClick(&edit, Qt::Key_Return, Qt::ShiftModifier);
        QVERIFY(edit.height() > oneLine);
        QVERIFY(edit.height() < 170);

        edit.insertPlainText(QString(40, QLatin1Char('\n')));
        QCOMPARE(edit.height(), 170);
        QVERIFY(edit.verticalScrollBar()->maximum() > 0);

        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.height(), oneLine);
    }
};

QUORVEL_TEST_MAIN(TestTextInputs)
#include "tst_textinputs.moc"
