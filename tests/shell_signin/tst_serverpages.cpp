/*
 * Drives the server selector, the server editor and the add/edit dialog as a user would, with
 * clicks and key presses on widgets found by object name. A test usually compares up to three
 * results: the list in the settings store, the rows on the page and the signals sent. init()
 * builds a new store with two known servers before each run, and the pages work on it through a
 * plain pointer. The dialog opens without blocking, so a test clicks a page button, fetches the
 * dialog with openDialog(), and ends it with typeIntoDialog(). A function ending in _data supplies
 * the rows for the test of the same name.
 */
#include "ScriptedPrompt.h"
#include "ServerEditor.h"
#include "ServerEditorDialog.h"
#include "ServerSelector.h"
#include "SignInTestSupport.h"
#include "TestRunner.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegExpValidator>

using SignInTest::ModalDriver;

namespace {

// The server dialog the page has open, or null.
ServerEditorDialog *openDialog(QWidget &page)
{
    // A dialog that has been closed but still waits for its deletion is found as a child too, so
    // visibility decides whether it counts as open.
    auto *dialog = page.findChild<ServerEditorDialog *>();
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

// Types into the open server dialog and confirms or cancels it.
void typeIntoDialog(ServerEditorDialog *dialog, const QString &text, bool confirm)
{
    // The results of the lookups are dereferenced at once, so the caller must hand over a live
    // dialog; the page tests check openDialog() with QVERIFY first.
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("serverEdit"));
    // With the old text selected, the first key replaces it. Otherwise the new address would be
    // joined to the prefilled one.
    edit->selectAll();
    // Keys go in one at a time and the validator judges each step; setText() would put the text in
    // unfiltered.
    QTest::keyClicks(edit, text);
    // Picked by its standard role, so the lookup does not depend on the translated caption.
    QPushButton *button = dialog->findChild<QDialogButtonBox *>()->button(confirm ? QDialogButtonBox::Ok
                                                                                  : QDialogButtonBox::Cancel);
    // A disabled OK ignores the click and the dialog stays open, so a confirming caller has to
    // type a text that enables it.
    QTest::mouseClick(button, Qt::LeftButton);
}

bool okEnabled(ServerEditorDialog *dialog)
{
    return dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->isEnabled();
}

// Keeps the order and the duplicates of the rows, so a comparison notices both: two rows of one
// address come back as two strings.
QStringList rows(QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

} // namespace

// Pages hold a bare pointer to the settings inside m_store, so a page must be gone before
// cleanup() resets the store. Pages that are locals of a slot meet this by themselves.
class TestServerPages : public QObject
{
    Q_OBJECT

private:
    // Held for the whole run: a QTranslator drops out of the application when it is destroyed, and
    // the captions compared below are the English ones.
    std::unique_ptr<QTranslator> m_english;
    std::unique_ptr<SignInTest::Store> m_store;

    // Valid between init() and cleanup() only; outside them m_store is null.
    QuorvelSettings::Settings &settings() { return m_store->settings; }

private Q_SLOTS:
    void initTestCase()
    {
        m_english = SignInTest::installEnglish();
        // When initTestCase() fails, QtTest runs none of the test functions, so no caption is
        // compared in the wrong language.
        QVERIFY(m_english);
    }

    // QtTest calls this before each test function and again for each data row, so one row's
    // additions and removals never reach the next.
    void init()
    {
        m_store = std::make_unique<SignInTest::Store>();
        for (const QString &server :
             {QStringLiteral("alpha.example.com"), QStringLiteral("beta.example.com:8443")})
            settings().addServer(server);
        // With these two taken out, alpha is row 0 and beta is row 1, and nothing else is listed.
        // The counts and row numbers in the tests rest on that.
        settings().removeServer(QStringLiteral("messenger.quorvel.example"));
        settings().removeServer(QStringLiteral("reserve.quorvel.example"));
    }

    void cleanup() { m_store.reset(); }

    void selectorPicksLastConnectedServer_data()
    {
        QTest::addColumn<QString>("lastConnected");
        QTest::addColumn<QString>("expected");
        QTest::newRow("in the list") << "wss://beta.example.com:8443"
                                     << "beta.example.com:8443";
        QTest::newRow("no longer in the list") << "wss://gone.example.com"
                                               << "alpha.example.com";
        QTest::newRow("nothing stored") << ""
                                        << "alpha.example.com";
        // The match is case-sensitive: "BETA" is not taken for "beta", and the choice falls back
        // to alpha.
        QTest::newRow("differs in case") << "wss://BETA.example.com:8443"
                                         << "alpha.example.com";
    }
    void selectorPicksLastConnectedServer()
    {
        QFETCH(QString, lastConnected);
        QFETCH(QString, expected);
        // Stored before the selector is built, because nothing below shows or refreshes it: the
        // choice has to be made during construction.
        settings().setLastConnectedServer(lastConnected);
        ServerSelector selector(nullptr, &settings());
        auto *combo = selector.findChild<QComboBox *>(QStringLiteral("serverSelector"));
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->currentText(), expected);
        QVERIFY(selector.findChild<QPushButton *>(QStringLiteral("connectButton"))->isEnabled());
        // A screen reader reads the choice from the list behind the closed
        // box: the server chosen is its one selected row, also once another
        // is chosen with the keys.
        const auto selectedRows = [combo] {
            // Collects all selected rows, not just the current one, so an old row left selected
            // beside the new one fails the comparison.
            QStringList rows;
            for (const QModelIndex &index : combo->view()->selectionModel()->selectedIndexes())
                rows << index.data().toString();
            return rows;
        };
        QCOMPARE(selectedRows(), QStringList {expected});
        combo->setFocus();
        // With two entries, Down from index 0 or Up from index 1 lands on the other one; the
        // opposite key would have nowhere to go.
        QTest::keyClick(combo, combo->currentIndex() == 0 ? Qt::Key_Down : Qt::Key_Up);
        QVERIFY(combo->currentText() != expected);
        QCOMPARE(selectedRows(), QStringList {combo->currentText()});
    }

    void selectorWithEmptyListCannotConnect()
    {
        // Both removals come before the selector is built, so it starts out with an empty list.
        settings().removeServer(QStringLiteral("alpha.example.com"));
        settings().removeServer(QStringLiteral("beta.example.com:8443"));
        ServerSelector selector(nullptr, &settings());
        QCOMPARE(selector.findChild<QComboBox *>(QStringLiteral("serverSelector"))->count(), 0);
        QVERIFY(!selector.findChild<QPushButton *>(QStringLiteral("connectButton"))->isEnabled());
    }

    void selectorEmitsAndClearsError()
    {
        ServerSelector selector(nullptr, &settings());
        auto *combo = selector.findChild<QComboBox *>(QStringLiteral("serverSelector"));
        auto *error = selector.findChild<QLabel *>(QStringLiteral("errorLabel"));
        QSignalSpy connectSpy(&selector, &ServerSelector::connectToServer);
        QSignalSpy editorSpy(&selector, &ServerSelector::openServerEditor);

        selector.showError(QStringLiteral("Connection refused"));
        QCOMPARE(error->text(), QStringLiteral("Connection refused"));
        // Has to be another index than the current one: setCurrentIndex() to the same index emits
        // no change signal that could clear the error.
        combo->setCurrentIndex(1);
        QVERIFY(error->text().isEmpty());

        // Shown anew before each further action, since the one before has already cleared it and
        // the check would prove nothing.
        selector.showError(QStringLiteral("Host not found"));
        QTest::mouseClick(selector.findChild<QPushButton *>(QStringLiteral("connectButton")), Qt::LeftButton);
        QCOMPARE(connectSpy.count(), 1);
        // The signal carries the entry as it is listed, here index 1 chosen above, with no scheme
        // in front.
        QCOMPARE(connectSpy.at(0).at(0).toString(), QStringLiteral("beta.example.com:8443"));
        QVERIFY(error->text().isEmpty());

        selector.showError(QStringLiteral("Host not found"));
        QTest::mouseClick(selector.findChild<QPushButton *>(QStringLiteral("editServersButton")),
                          Qt::LeftButton);
        QCOMPARE(editorSpy.count(), 1);
        QVERIFY(error->text().isEmpty());
    }

    void selectorTextsInEnglish()
    {
        ServerSelector selector(nullptr, &settings());
        QCOMPARE(selector.findChild<QLabel *>(QStringLiteral("title"))->text(),
                 QStringLiteral("Server selection"));
        QCOMPARE(selector.findChild<QPushButton *>(QStringLiteral("connectButton"))->text(),
                 QStringLiteral("Connection"));
        QCOMPARE(selector.findChild<QPushButton *>(QStringLiteral("editServersButton"))->toolTip(),
                 QStringLiteral("Edit server list"));
    }

    void editorAddsThroughDialog_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("updates");
        const QStringList before {"alpha.example.com", "beta.example.com:8443"};
        QTest::newRow("new entry") << "gamma.example.org/wss" << true
                                   << (before + QStringList {"gamma.example.org/wss"}) << 1;
        // Neither the store nor the rows change, yet one serversUpdated is expected: the signal
        // follows the confirmation, not a longer list.
        QTest::newRow("duplicate still reports") << "alpha.example.com" << true << before << 1;
        QTest::newRow("cancelled") << "gamma.example.org" << false << before << 0;
    }
    void editorAddsThroughDialog()
    {
        QFETCH(QString, typed);
        QFETCH(bool, confirm);
        QFETCH(QStringList, expected);
        QFETCH(int, updates);
        ServerEditor editor(nullptr, &settings());
        QSignalSpy updated(&editor, &ServerEditor::serversUpdated);
        QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("addServerButton")), Qt::LeftButton);
        // Open, and the click has returned: no nested event loop.
        ServerEditorDialog *dialog = openDialog(editor);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Add server"));
        QVERIFY(dialog->findChild<QLineEdit *>(QStringLiteral("serverEdit"))->text().isEmpty());
        QVERIFY(!okEnabled(dialog));
        // Becomes null when the dialog is destroyed, while the plain pointer would dangle and
        // could not be tested.
        QPointer<ServerEditorDialog> guard(dialog);
        typeIntoDialog(dialog, typed, confirm);
        // Read directly after the click on OK, with no wait: the store, the rows and the signal
        // must all be up to date when that click returns.
        QCOMPARE(settings().servers(), expected);
        QCOMPARE(rows(editor.findChild<QListWidget *>(QStringLiteral("serversListWidget"))), expected);
        QCOMPARE(updated.count(), updates);
        QTRY_VERIFY(!guard);
    }

    void editorEditsSelectedRow()
    {
        ServerEditor editor(nullptr, &settings());
        auto *list = editor.findChild<QListWidget *>(QStringLiteral("serversListWidget"));
        auto *editButton = editor.findChild<QPushButton *>(QStringLiteral("editServerButton"));
        auto *deleteButton = editor.findChild<QPushButton *>(QStringLiteral("deleteServerButton"));
        // A new page has no row chosen, and both buttons need one.
        QVERIFY(!editButton->isEnabled());
        QVERIFY(!deleteButton->isEnabled());
        list->setCurrentRow(1);
        QVERIFY(editButton->isEnabled());
        QVERIFY(deleteButton->isEnabled());

        QSignalSpy updated(&editor, &ServerEditor::serversUpdated);
        QTest::mouseClick(editButton, Qt::LeftButton);
        ServerEditorDialog *dialog = openDialog(editor);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Edit server"));
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("serverEdit"))->text(),
                 QStringLiteral("beta.example.com:8443"));
        QVERIFY(!okEnabled(dialog)); // unchanged text cannot be confirmed
        typeIntoDialog(dialog, QStringLiteral("beta.example.com:9443"), true);
        // The changed entry keeps its place, second in the store and row 1 on the page, instead of
        // moving to the end.
        QCOMPARE(settings().servers(), QStringList({"alpha.example.com", "beta.example.com:9443"}));
        QCOMPARE(list->item(1)->text(), QStringLiteral("beta.example.com:9443"));
        QCOMPARE(updated.count(), 1);
    }

    // Renaming onto an existing entry: the store drops the edited one while
    // the page keeps both rows until it is shown again.
    void editorEditOntoExistingEntry()
    {
        ServerEditor editor(nullptr, &settings());
        auto *list = editor.findChild<QListWidget *>(QStringLiteral("serversListWidget"));
        list->setCurrentRow(1);
        // Emitting the list's own signal stands in for a double-click and needs no position on the
        // screen.
        emit list->itemDoubleClicked(list->item(1));
        ServerEditorDialog *dialog = openDialog(editor);
        QVERIFY(dialog);
        typeIntoDialog(dialog, QStringLiteral("alpha.example.com"), true);
        QCOMPARE(settings().servers(), QStringList({"alpha.example.com"}));
        QCOMPARE(rows(list), QStringList({"alpha.example.com", "alpha.example.com"}));
        // The page has not been visible until now, so this is a real show event and refills the
        // list; show() on a visible page would do nothing.
        editor.show();
        QCOMPARE(rows(list), QStringList({"alpha.example.com"}));
    }

    void editorDeletesAfterConfirmation_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("updates");
        QTest::newRow("yes") << "Yes" << QStringList {"beta.example.com:8443"} << 1;
        QTest::newRow("no") << "No" << QStringList {"alpha.example.com", "beta.example.com:8443"} << 0;
        QTest::newRow("box closed") << "" << QStringList {"alpha.example.com", "beta.example.com:8443"} << 0;
    }
    void editorDeletesAfterConfirmation()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, expected);
        QFETCH(int, updates);
        // Has to exist before the delete button is clicked, so that it receives the question.
        // Declared ahead of the page, it also outlives it.
        TestSupport::ScriptedPrompt prompt;
        // An empty answer scripts no click at all, which is the case of a box closed without a
        // choice.
        if (!answer.isEmpty())
            prompt.clickNext(answer);
        ServerEditor editor(nullptr, &settings());
        auto *list = editor.findChild<QListWidget *>(QStringLiteral("serversListWidget"));
        list->setCurrentRow(0);
        QSignalSpy updated(&editor, &ServerEditor::serversUpdated);
        QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("deleteServerButton")),
                          Qt::LeftButton);
        QCOMPARE(prompt.seen().size(), 1);
        const UserPrompt::Request asked = prompt.seen().first();
        QCOMPARE(asked.kind, UserPrompt::Kind::Question);
        QCOMPARE(asked.title, QStringLiteral("Server removal"));
        QCOMPARE(asked.text, QStringLiteral("Are you sure you want to remove this server from the list?"));
        QCOMPARE(asked.buttons, QStringList({"Yes", "No"}));
        // The answer comes on a later turn of the event loop, as from a real box.
        QTRY_COMPARE(settings().servers(), expected);
        // For "no" and "box closed" the expected list equals the starting one, so the wait above
        // passes at once. This turn of the event loop lets an answer still under way arrive before
        // the rows and signals are compared.
        QCoreApplication::processEvents();
        QCOMPARE(rows(list), expected);
        QCOMPARE(updated.count(), updates);
    }

    // The page may go (its window rebuilt) while its dialog or question is
    // open: nothing is stored and nothing touches the gone page.
    void pageGoneWhileItsDialogIsOpen_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("add") << "addServerButton";
        QTest::newRow("edit") << "editServerButton";
        QTest::newRow("delete") << "deleteServerButton";
    }
    void pageGoneWhileItsDialogIsOpen()
    {
        QFETCH(QString, button);
        // On the heap because the driver deletes it in the middle of the test; a local page would
        // be destroyed a second time at the end of the slot.
        QPointer<ServerEditor> editor = new ServerEditor(nullptr, &settings());
        editor->show();
        // Edit and delete need a chosen row. It is chosen after show(), since showing refills the
        // list and drops the selection.
        editor->findChild<QListWidget *>(QStringLiteral("serversListWidget"))->setCurrentRow(0);
        QPointer<QWidget> modal;
        // Works whether the click returns at once or waits for the modal window.
        ModalDriver driver([&modal, &editor](QWidget *window) {
            // Recorded before the page is deleted, because the window may go with it and the plain
            // pointer would then be stale.
            modal = window;
            delete editor.data();
        });
        // The button is looked up while the page still lives. The click may already end with the
        // page deleted, so nothing after it may dereference editor.
        QTest::mouseClick(editor->findChild<QPushButton *>(button), Qt::LeftButton);
        QTRY_VERIFY(driver.ran());
        QVERIFY(!editor);
        QTRY_VERIFY(!modal);
        QCOMPARE(settings().servers(), QStringList({"alpha.example.com", "beta.example.com:8443"}));
    }

    void editorBackClearsSelection()
    {
        ServerEditor editor(nullptr, &settings());
        auto *list = editor.findChild<QListWidget *>(QStringLiteral("serversListWidget"));
        list->setCurrentRow(0);
        QSignalSpy back(&editor, &ServerEditor::openServerSelector);
        QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("backButton")), Qt::LeftButton);
        QCOMPARE(back.count(), 1);
        QVERIFY(list->selectedItems().isEmpty());
        // Edit and delete follow the selection, so clearing it has to disable them as well.
        QVERIFY(!editor.findChild<QPushButton *>(QStringLiteral("editServerButton"))->isEnabled());
        QVERIFY(!editor.findChild<QPushButton *>(QStringLiteral("deleteServerButton"))->isEnabled());
    }

    // Refilling on show drops the selection; the edit button must not stay
    // enabled with nothing to edit.
    void editorShowRefillsAndDisablesButtons()
    {
        ServerEditor editor(nullptr, &settings());
        auto *list = editor.findChild<QListWidget *>(QStringLiteral("serversListWidget"));
        list->setCurrentRow(0);
        // Added after the page filled its list with two servers, so the three rows below can come
        // only from reading the store again on show.
        settings().addServer(QStringLiteral("delta.example.net"));
        editor.show();
        QCOMPARE(list->count(), 3);
        QVERIFY(!editor.findChild<QPushButton *>(QStringLiteral("editServerButton"))->isEnabled());
        // QWidget::focusWidget() gives the child that last asked for focus, so this holds even if
        // the window never becomes active.
        QCOMPARE(editor.focusWidget(), editor.findChild<QPushButton *>(QStringLiteral("backButton")));
    }

    void hostPatternValidation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");
        // The column is declared as int and QtTest insists on the exact type of each value, hence
        // the copies of the enum values.
        const int acceptable = QValidator::Acceptable;
        const int intermediate = QValidator::Intermediate;
        const int invalid = QValidator::Invalid;
        QTest::newRow("two labels") << "example.com" << acceptable;
        QTest::newRow("three labels") << "chat.example.com" << acceptable;
        QTest::newRow("port of two digits") << "example.com:80" << acceptable;
        QTest::newRow("port of five digits") << "example.com:44300" << acceptable;
        QTest::newRow("ws path") << "example.com/ws" << acceptable;
        QTest::newRow("wss path") << "example.com/wss" << acceptable;
        QTest::newRow("single-character label before the top level") << "a.com" << intermediate;
        QTest::newRow("port of one digit") << "example.com:8" << acceptable;
        // The port is limited by value, not just by length: 65535 passes and 65536, with as many
        // digits, is refused.
        QTest::newRow("highest port") << "example.com:65535" << acceptable;
        QTest::newRow("port above the highest") << "example.com:65536" << invalid;
        QTest::newRow("port zero") << "example.com:0" << invalid;
        QTest::newRow("port of six digits") << "example.com:443000" << invalid;
        // A single word is complete only with a port. "localhost" and "localhost:" can still grow
        // into "localhost:36015" and are intermediate, while a path after the bare word is refused
        // outright.
        QTest::newRow("single word with a port") << "localhost:36015" << acceptable;
        QTest::newRow("single word and colon") << "localhost:" << intermediate;
        QTest::newRow("single word with a path") << "localhost/ws" << invalid;
        QTest::newRow("single word") << "localhost" << intermediate;
        QTest::newRow("space") << "my host.com" << invalid;
        QTest::newRow("underscore") << "my_host.com" << invalid;
        QTest::newRow("other path") << "example.com/api" << invalid;
    }
    void hostPatternValidation()
    {
        QFETCH(QString, text);
        QFETCH(int, state);
        ServerEditorDialog dialog(nullptr, QString(), QString(), QString());
        const QValidator *validator
            = dialog.findChild<QLineEdit *>(QStringLiteral("serverEdit"))->validator();
        QVERIFY(validator);
        // validate() takes the text and the cursor position by non-const reference, so both are
        // local variables. The cursor stands at the end, as after typing.
        int position = text.size();
        QCOMPARE(int(validator->validate(text, position)), state);
    }

    void dialogRefusesImpossibleKeystrokesAndGatesOk()
    {
        // On the heap because the dialog deletes itself after closing; the QPointer shows when
        // that has happened.
        QPointer<ServerEditorDialog> dialog = new ServerEditorDialog(
            nullptr, QStringLiteral("Add server"), QStringLiteral("Server address:"), QString());
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("serverEdit"));
        QPushButton *ok = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        QVERIFY(!ok->isEnabled());
        // Arrives whole only if each beginning of it, "localhost:" included, is at least
        // intermediate; one refused key would leave a gap.
        QTest::keyClicks(edit, QStringLiteral("localhost:36015"));
        QCOMPARE(edit->text(), QStringLiteral("localhost:36015"));
        edit->clear();
        // The space and the underscore are refused one by one and the keys after them still count:
        // 12 typed characters leave 10.
        QTest::keyClicks(edit, QStringLiteral("my host_name"));
        QCOMPARE(edit->text(), QStringLiteral("myhostname"));
        QVERIFY(ok->isEnabled()); // a partial text can be confirmed
        edit->clear();
        QVERIFY(!ok->isEnabled());

        // A list instead of one string, so that a second call of the callback would show as a
        // second entry.
        QStringList given;
        dialog->getText(this, [&given](const QString &text) { given << text; });
        QVERIFY(dialog->isVisible());
        QTest::keyClicks(edit, QStringLiteral("chat.example.com"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(given, QStringList {QStringLiteral("chat.example.com")});
        // The dialog is closed but not yet destroyed: its deletion waits for the event loop.
        // Processing events before these two checks could leave the pointers dangling.
        QVERIFY(dialog->isAccepted());
        QVERIFY(edit->text().isEmpty());
        QTRY_VERIFY(!dialog); // it deletes itself once closed
    }

    void dialogEscapeGivesNothing()
    {
        QPointer<ServerEditorDialog> dialog
            = new ServerEditorDialog(nullptr, QString(), QString(), QStringLiteral("example.com"));
        bool called = false;
        dialog->getText(this, [&called](const QString &) { called = true; });
        QTest::keyClick(dialog, Qt::Key_Escape);
        // Cancelling means that the callback is not called at all, rather than called with an
        // empty text.
        QVERIFY(!called);
        QVERIFY(!dialog->isAccepted());
        QTRY_VERIFY(!dialog);
    }

    // A context gone before the answer: the text goes nowhere.
    void dialogAnswerAfterItsContextIsDropped()
    {
        QPointer<ServerEditorDialog> dialog
            = new ServerEditorDialog(nullptr, QString(), QString(), QStringLiteral("example.com"));
        bool called = false;
        auto context = std::make_unique<QObject>();
        dialog->getText(context.get(), [&called](const QString &) { called = true; });
        // Destroyed while the dialog is open and before it is confirmed; after the confirmation
        // the callback would already have run.
        context.reset();
        // Differs from the prefilled "example.com" on purpose: unchanged text leaves OK disabled,
        // the click would do nothing, and the callback would stay silent for the wrong reason.
        typeIntoDialog(dialog, QStringLiteral("example.org"), true);
        QVERIFY(!called);
        // Even with nobody left to take the text, the confirmed dialog must close and delete
        // itself.
        QTRY_VERIFY(!dialog);
    }
};

QUORVEL_TEST_MAIN(TestServerPages)
#include "tst_serverpages.moc"
