/*
 * Checks the small dialogs by operating them as a user would: typing, clicking buttons found by
 * object name, and letting a countdown run. Results are read from the finished code, the emitted
 * signals and the label texts, so the object names and the Russian strings are part of what the
 * tests depend on. Countdown tests shorten the tick to kTick, which keeps them fast while the text
 * still counts in seconds. Only the first one runs a nested modal loop; the others show their
 * dialog without blocking or never show it.
 */
#include "ClickableLabel.h"
#include "QZKWidgetInfoDialog.h"
#include "ScriptedPrompt.h"
#include "SubscribeRequestDialog.h"
#include "TestRunner.h"
#include "ZKGroupDialog.h"
#include "ZKLineEdit.h"
#include "ZK_Group.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <optional>

namespace {

// Milliseconds per countdown step. Waits that depend on the countdown are written as multiples of
// it.
constexpr int kTick = 20;

QString countdownText(int seconds)
{
    return QStringLiteral("Окно закроется автоматически через %1 сек").arg(seconds);
}

// Types any text, Cyrillic included, as key presses carrying that text.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        // The character travels as the event's text with an unknown key code, so no keyboard
        // layout has to contain it. The loop walks UTF-16 units, so a character outside the basic
        // plane would be sent as two separate key presses.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(widget, &release);
    }
}

// Returns null if no label has this object name, and callers use the result without checking it.
QLabel *subTitle(QDialog &dialog)
{
    return dialog.findChild<QLabel *>(QStringLiteral("subTitle"));
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void infoDialogCountsDownAndCloses()
    {
        QZKWidgetInfoDialog dialog;
        dialog.setTickInterval(kTick);
        dialog.setTitle(QStringLiteral("Скопировано"));
        // Until setTimerClose is called, the label still holds its placeholder, which is its own
        // object name.
        QCOMPARE(subTitle(dialog)->text(), QStringLiteral("subTitle"));

        // Record every text the subtitle shows while the modal run lasts.
        QStringList shown;
        QTimer watcher;
        // A zero-interval timer fires on each turn of the event loop, so it samples the label far
        // more often than the countdown changes it. Only a text that differs from the last one is
        // stored, which leaves one entry per step.
        connect(&watcher, &QTimer::timeout, &dialog, [&] {
            const QString text = subTitle(dialog)->text();
            if (shown.isEmpty() || shown.last() != text)
                shown << text;
        });
        watcher.start(0);
        // Bounded: a countdown that never ends fails the test instead of hanging it.
        QTimer::singleShot(5000, &dialog, [&dialog] { dialog.done(QDialog::Accepted); });

        // Started before exec(), which blocks until the dialog closes. The ticks are then
        // delivered by the modal loop.
        dialog.setTimerClose(3);
        const int result = dialog.exec();
        watcher.stop();
        // The last step closes the dialog in the same turn that shows it.
        if (shown.last() != subTitle(dialog)->text())
            shown << subTitle(dialog)->text();

        // Rejected tells the countdown's own closing from the five-second guard, which ends the
        // dialog with Accepted.
        QCOMPARE(result, int(QDialog::Rejected));
        // A start value of 3 gives four texts, because zero is shown as well before the dialog
        // closes.
        QCOMPARE(shown,
                 (QStringList {countdownText(3), countdownText(2), countdownText(1), countdownText(0)}));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Скопировано"));
    }

    void infoDialogCountdownStopsAtZero_data()
    {
        QTest::addColumn<bool>("opened");
        QTest::newRow("open dialog") << true;
        QTest::newRow("dialog never opened") << false;
    }
    void infoDialogCountdownStopsAtZero()
    {
        // Regression: the countdown went on below zero when closing had
        // nothing to close.
        QFETCH(bool, opened);
        QZKWidgetInfoDialog dialog;
        dialog.setTickInterval(kTick);
        if (opened)
            dialog.show();
        dialog.setTimerClose(2);
        // The dialog that was never opened must reach zero too, although there is no visible
        // window to close.
        QTRY_COMPARE(subTitle(dialog)->text(), countdownText(0));
        QVERIFY(!dialog.isVisible());
        // Six more ticks give a countdown that is still running time to move the text below zero,
        // which the next line would notice.
        QTest::qWait(6 * kTick);
        QCOMPARE(subTitle(dialog)->text(), countdownText(0));
    }

    void infoDialogButtonsClose_data()
    {
        QTest::addColumn<QString>("button");
        // Both buttons, Ok included, are expected to finish with Rejected, so callers cannot use
        // the result to tell them apart.
        QTest::newRow("Ok") << QStringLiteral("ok");
        QTest::newRow("close cross") << QStringLiteral("close");
    }
    void infoDialogButtonsClose()
    {
        QFETCH(QString, button);
        QZKWidgetInfoDialog dialog;
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton *>(button), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
    }

    void baseDialogIsFramelessWithClearCorners()
    {
        ZKGroupDialog dialog(std::nullopt);
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Rules out a collapsed layout, in which the corner points and the point five pixels below
        // the top edge could nearly coincide.
        QVERIFY(dialog.width() > 20 && dialog.height() > 20);

        QImage painted(dialog.size(), QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        // Without DrawWindowBackground, only what the dialog and its children paint themselves
        // lands on the transparent image. Alpha 0 in a corner therefore means that nothing was
        // drawn there.
        dialog.render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
        const int right = dialog.width() - 1;
        const int bottom = dialog.height() - 1;
        for (const QPoint &corner :
             {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)})
            QCOMPARE(qAlpha(painted.pixel(corner)), 0);
        QCOMPARE(qAlpha(painted.pixel(dialog.width() / 2, 5)), 255);
    }

    void groupDialog_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("created");
        // Each rename is recorded as "id:name", so one string checks both signal arguments.
        QTest::addColumn<QStringList>("renamed");
        QTest::addColumn<int>("result");

        const QString save = QStringLiteral("saveButton");
        const int accepted = QDialog::Accepted;
        const int rejected = QDialog::Rejected;
        QTest::newRow("rename trims the name")
            << true << "  Коллеги  " << save << QStringList {} << QStringList {"7:Коллеги"} << accepted;
        QTest::newRow("new group") << false << "Работа" << save << QStringList {"Работа"} << QStringList {}
                                   << accepted;
        // Saving a blank name still finishes with Accepted, so an accepted result alone does not
        // mean that a group was created.
        QTest::newRow("blank name closes, emits nothing")
            << false << "   " << save << QStringList {} << QStringList {} << accepted;
        QTest::newRow("cancel emits nothing") << true << "Коллеги" << QStringLiteral("cancelButton")
                                              << QStringList {} << QStringList {} << rejected;
        QTest::newRow("close cross emits nothing") << false << "Работа" << QStringLiteral("closeButton")
                                                   << QStringList {} << QStringList {} << rejected;
    }
    void groupDialog()
    {
        QFETCH(bool, existing);
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(QStringList, created);
        QFETCH(QStringList, renamed);
        QFETCH(int, result);

        // An empty optional puts the dialog in creation mode, while a filled one preloads the name
        // and supplies the id for the rename signal.
        std::optional<ZKGroupDialog::Group> group;
        if (existing)
            group = ZKGroupDialog::Group {7, QStringLiteral("Друзья")};
        ZKGroupDialog dialog(group);
        QStringList createdNames;
        QStringList renamedGroups;
        connect(&dialog, &ZKGroupDialog::sgCreateGroup, this,
                [&](const QString &name) { createdNames << name; });
        connect(&dialog, &ZKGroupDialog::sgUpdateGroup, this,
                [&](int id, const QString &name) { renamedGroups << QString::number(id) + ':' + name; });
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.show();

        auto *title = dialog.findChild<QLabel *>(QStringLiteral("title"));
        auto *edit = dialog.findChild<ZKLineEdit *>(QStringLiteral("groupNameEdit"));
        QVERIFY(title && edit);
        QCOMPARE(title->text(),
                 existing ? QStringLiteral("Переименовать группу") : QStringLiteral("Новая группа"));
        QCOMPARE(edit->text(), existing ? QStringLiteral("Друзья") : QString());

        edit->clear();
        typeText(edit, typed);
        // Looked up as a plain QWidget, so a row can name a button of any widget class.
        QTest::mouseClick(dialog.findChild<QWidget *>(button), Qt::LeftButton);

        QVERIFY(!dialog.isVisible());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), result);
        QCOMPARE(createdNames, created);
        QCOMPARE(renamedGroups, renamed);
        // After a successful save the field itself holds the trimmed name. Rows that emit nothing
        // are left out, since their text need not have been trimmed.
        if (!created.isEmpty() || !renamed.isEmpty())
            QCOMPARE(edit->text(), typed.trimmed());
    }

    void groupDialogFromRecord()
    {
        auto *record = new ZK_Group(12, QStringLiteral("Семья"));
        ZKGroupDialog dialog(record);
        QSignalSpy renamed(&dialog, &ZKGroupDialog::sgUpdateGroup);
        dialog.show();
        auto *edit = dialog.findChild<ZKLineEdit *>(QStringLiteral("groupNameEdit"));
        QCOMPARE(edit->text(), QStringLiteral("Семья"));

        // A contact-list reload may delete the record while the dialog is open.
        delete record;
        // From here on the record is gone, so the id 12 expected below can only come from a copy
        // that the dialog made when it was constructed.
        edit->clear();
        typeText(edit, QStringLiteral("Родные"));
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
        QCOMPARE(renamed.count(), 1);
        QCOMPARE(renamed.at(0).at(0).toInt(), 12);
        QCOMPARE(renamed.at(0).at(1).toString(), QStringLiteral("Родные"));

        // A null record selects creation mode, like the empty optional in the other constructor.
        ZKGroupDialog fresh(nullptr);
        QCOMPARE(fresh.findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Новая группа"));
    }

    void subscribeRequestDialog()
    {
        SubscribeRequestDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Запрос авторизации"));
        auto *message = dialog.findChild<QPlainTextEdit *>(QStringLiteral("message"));
        QVERIFY(message);
        QVERIFY(message->isHidden());

        TestSupport::ScriptedPrompt prompt;
        const QString emoji = QString::fromUcs4(U"\U0001F44B");
        // The emoji takes two UTF-16 units, so the text is 999 + 2 = 1001 long, one over the
        // limit. Cutting at exactly 1000 would leave half of a surrogate pair, so the whole emoji
        // has to go and 999 letters remain.
        message->setPlainText(QString(999, QLatin1Char('a')) + emoji);
        QCOMPARE(dialog.message(), QString(999, QLatin1Char('a')));
        // Through the prompt seam: no nested event loop inside the text change.
        QCOMPARE(prompt.seen().size(), 1);
        // Shortening the text is itself a text change, so the single entry in the list also shows
        // that the correction does not raise a second warning.
        QCOMPARE(prompt.seen().first().kind, UserPrompt::Kind::Warning);
        QCOMPARE(prompt.seen().first().title, QStringLiteral("Запрос авторизации"));
        QCOMPARE(prompt.seen().first().text, QStringLiteral("Сообщение не может быть длиннее 1000 символов"));

        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.show();
        // Sending works even though the message field is hidden, and the dialog finishes exactly
        // once.
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("sendButton")), Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
    }
};

QUORVEL_TEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
