/*
 * Drives the login page and the password reset page as a user would, with keys and clicks on child
 * widgets found by their object names, and checks the error labels, the emitted signals and what
 * is left in the fields. No server takes part: its answers are played by calling showError() on
 * the login page and the onPasswordReset slots on the reset page. The tables of rows fix the order
 * in which wrong input is reported, and an empty expected error stands for input that must be
 * sent. Later tests rely on the English translator being installed, so a test that removes it has
 * to put it back.
 */
#include "Announcer.h"
#include "ClickableLabel.h"
#include "SignInTestSupport.h"
#include "TestRunner.h"
#include "TextScale.h"
#include "Wnd_Auth.h"
#include "Wnd_ResetPwd.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>

using SignInTest::click;
using SignInTest::edit;
using SignInTest::labelText;

namespace {

// The search covers the whole tree below the page, so widgets inside a stacked step are found as
// well. The result is null when no descendant has both the type and the object name.
template<class T> T *child(QWidget &page, const char *name)
{
    return page.findChild<T *>(QLatin1String(name));
}

// Goes through key events instead of setText(), so the page reacts as it does to a user, for
// example by clearing a shown error. The text is added to what the field already holds.
void type(QWidget &page, const char *field, const QString &text)
{
    SignInTest::typeText(edit(page, field), text);
}

} // namespace

// QtTest runs the private slots: initTestCase once, then init and cleanup around each test. A
// function with a twin ending in _data runs once for each row of that twin, and each row gets a
// new store and a new page.
class TestLoginPages : public QObject
{
    Q_OBJECT

private:
    // Must stay alive while installed, because the application does not own its translators.
    // loginPageInRussian removes this one for a while and installs it again.
    std::unique_ptr<QTranslator> m_english;
    std::unique_ptr<SignInTest::Store> m_store;

private Q_SLOTS:
    void initTestCase()
    {
        m_english = SignInTest::installEnglish();
        QVERIFY(m_english);
    }

    void init() { m_store = std::make_unique<SignInTest::Store>(); }
    void cleanup() { m_store.reset(); }

    // The trigger column holds an object name: either the button to click or the field in which
    // Return is pressed. An empty error column means that the data must be sent.
    void loginChecksBeforeSending_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("error");
        // With both fields empty only the login is reported, so the login is checked before the
        // password.
        QTest::newRow("both empty, button") << ""
                                            << ""
                                            << "entranceButton"
                                            << "Login can't be empty";
        QTest::newRow("both empty, return in password") << ""
                                                        << ""
                                                        << "passwdEdit"
                                                        << "Login can't be empty";
        QTest::newRow("no password, return in login") << "anna"
                                                      << ""
                                                      << "loginEdit"
                                                      << "Password can't be empty";
        QTest::newRow("no login") << ""
                                  << "secret"
                                  << "entranceButton"
                                  << "Login can't be empty";
        QTest::newRow("filled, button") << "anna"
                                        << "s3cret pass"
                                        << "entranceButton"
                                        << "";
        QTest::newRow("filled, return in login") << "anna"
                                                 << "secret"
                                                 << "loginEdit"
                                                 << "";
        // The login is not trimmed: three spaces pass the check and are sent as they are. The
        // e-mail of the reset page is treated differently, see resetRequestStep_data.
        QTest::newRow("spaces are a login") << "   "
                                            << "secret"
                                            << "passwdEdit"
                                            << "";
    }
    void loginChecksBeforeSending()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, trigger);
        QFETCH(QString, error);
        Wnd_Auth page(nullptr, &m_store->settings);
        // The spy is set up before anything is typed, so a signal sent too early would be counted
        // too.
        QSignalSpy sent(&page, &Wnd_Auth::loginData);
        type(page, "loginEdit", login);
        type(page, "passwdEdit", password);
        if (trigger == QLatin1String("entranceButton"))
            click(page, "entranceButton");
        else
            QTest::keyClick(edit(page, qPrintable(trigger)), Qt::Key_Return);

        // In the good rows this checks that the label is empty.
        QCOMPARE(labelText(page, "errLabel"), error);
        if (!error.isEmpty()) {
            QCOMPARE(sent.count(), 0);
            // A refused attempt keeps the password, so the user only has to add what was missing.
            QCOMPARE(edit(page, "passwdEdit")->text(), password);
            return;
        }
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.at(0).at(0).toString(), login);
        QCOMPARE(sent.at(0).at(1).toString(), password);
        QCOMPARE(edit(page, "loginEdit")->text(), login);
        // Once the data is sent the password must not stay in the field, while the login is kept
        // for another try.
        QVERIFY(edit(page, "passwdEdit")->text().isEmpty());
    }

    // The error belongs to both fields, so typing in either one has to clear it.
    void typingClearsShownError_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("login") << "loginEdit";
        QTest::newRow("password") << "passwdEdit";
    }
    // An error shown is spoken and tied to the fields (their description,
    // what a screen reader says after their names); typing clears both.
    void typingClearsShownError()
    {
        QFETCH(QString, field);
        Wnd_Auth page(nullptr, &m_store->settings);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.showError(QStringLiteral("Wrong login or password"));
        QCOMPARE(labelText(page, "errLabel"), QStringLiteral("Wrong login or password"));
        QCOMPARE(Announcer::lastAnnouncement(&page), QStringLiteral("Wrong login or password"));
        // Both fields carry the text, so it is heard whichever of them has the focus.
        for (const char *name : {"loginEdit", "passwdEdit"})
            QCOMPARE(edit(page, name)->accessibleDescription(), QStringLiteral("Wrong login or password"));
        // One character is enough to clear the error. It is typed into one field, yet the
        // descriptions of both must go.
        type(page, qPrintable(field), QStringLiteral("x"));
        QVERIFY(labelText(page, "errLabel").isEmpty());
        for (const char *name : {"loginEdit", "passwdEdit"})
            QVERIFY(edit(page, name)->accessibleDescription().isEmpty());
    }

    // The window switches pages on the signal; only then is the page emptied.
    void wayOutButtonsEmptyThePageAfterSignalling_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("forgot password") << "forgotButton";
        QTest::newRow("registration") << "regButton";
        QTest::newRow("server choice") << "changeServerButton";
    }
    void wayOutButtonsEmptyThePageAfterSignalling()
    {
        QFETCH(QString, button);
        Wnd_Auth page(nullptr, &m_store->settings);
        // Counts the three signals together, so a button that sent a second signal besides its own
        // would give 2.
        int emitted = 0;
        QString loginAtSignal;
        // Runs inside the emission, as a direct connection does, and so sees the login field as
        // the receiving window would find it.
        auto record = [&] {
            ++emitted;
            loginAtSignal = edit(page, "loginEdit")->text();
        };
        connect(&page, &Wnd_Auth::sgForgotPassword, this, record);
        connect(&page, &Wnd_Auth::regButtonClicked, this, record);
        connect(&page, &Wnd_Auth::changeServerButtonClicked, this, record);
        QSignalSpy forgot(&page, &Wnd_Auth::sgForgotPassword);
        QSignalSpy reg(&page, &Wnd_Auth::regButtonClicked);
        QSignalSpy change(&page, &Wnd_Auth::changeServerButtonClicked);

        // Everything that can be emptied is filled first: both fields and the error. Otherwise the
        // checks at the end would pass on a page that clears nothing.
        type(page, "loginEdit", QStringLiteral("anna"));
        type(page, "passwdEdit", QStringLiteral("secret"));
        page.showError(QStringLiteral("Wrong login or password"));
        click(page, qPrintable(button));

        QCOMPARE(emitted, 1);
        // The login is still there during the signal. If the page were emptied first, this would
        // be an empty string.
        QCOMPARE(loginAtSignal, QStringLiteral("anna"));
        // Only the clicked button's own signal may be sent: for regButton the three counts are 0,
        // 1 and 0.
        QCOMPARE(forgot.count(), button == QLatin1String("forgotButton") ? 1 : 0);
        QCOMPARE(reg.count(), button == QLatin1String("regButton") ? 1 : 0);
        QCOMPARE(change.count(), button == QLatin1String("changeServerButton") ? 1 : 0);
        QVERIFY(edit(page, "loginEdit")->text().isEmpty());
        QVERIFY(edit(page, "passwdEdit")->text().isEmpty());
        QVERIFY(labelText(page, "errLabel").isEmpty());
    }

    // Press and release are sent separately, so the echo mode can be read while the button is
    // still down. A click would only show the state after the release.
    void eyeShowsPasswordOnlyWhileHeld()
    {
        Wnd_Auth page(nullptr, &m_store->settings);
        auto *eye = child<ClickableLabel>(page, "showPass");
        QLineEdit *password = edit(page, "passwdEdit");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QTest::mousePress(eye, Qt::LeftButton);
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QTest::mouseRelease(eye, Qt::LeftButton);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
    }

    void clearSlots()
    {
        Wnd_Auth page(nullptr, &m_store->settings);
        type(page, "loginEdit", QStringLiteral("anna"));
        type(page, "passwdEdit", QStringLiteral("secret"));
        page.showError(QStringLiteral("Error decrypting private key."));
        // clearFields() empties the password and the error but leaves the login. The login has its
        // own clearLogin(), checked below.
        page.clearFields();
        QCOMPARE(edit(page, "loginEdit")->text(), QStringLiteral("anna"));
        QVERIFY(edit(page, "passwdEdit")->text().isEmpty());
        QVERIFY(labelText(page, "errLabel").isEmpty());
        page.clearLogin();
        QVERIFY(edit(page, "loginEdit")->text().isEmpty());
    }

    void focusOnShowFollowsLogin()
    {
        Wnd_Auth page(nullptr, &m_store->settings);
        page.show();
        // focusWidget() gives the child the page has chosen for the focus, even if the window is
        // not active yet, so there is no need to wait for the window system.
        QCOMPARE(page.focusWidget(), edit(page, "loginEdit"));
        page.hide();
        // The login is typed while the page is hidden, so the new focus can only come from the
        // second show(). With a login present the password is the next thing to enter.
        type(page, "loginEdit", QStringLiteral("anna"));
        page.show();
        QCOMPARE(page.focusWidget(), edit(page, "passwdEdit"));
    }

    // The session is cut to its first five characters: 0f3c9a7e21d4 gives 0f3c9. A shorter one
    // such as abc is shown whole, and a missing one gives a text of its own.
    void versionTooltipShowsSessionStart_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none stored") << ""
                                     << "Unknown session";
        QTest::newRow("shorter than five") << "abc"
                                           << "abc";
        QTest::newRow("long") << "0f3c9a7e21d4"
                              << "0f3c9";
    }
    void versionTooltipShowsSessionStart()
    {
        QFETCH(QString, session);
        QFETCH(QString, expected);
        m_store->settings.setCurrentServer(QStringLiteral("wss://chat.example.com"));
        // In the row without a session nothing is stored, so a missing value is tested and not an
        // empty one.
        if (!session.isEmpty())
            m_store->settings.setSession(session);
        Wnd_Auth page(nullptr, &m_store->settings);
        QCOMPARE(page.getSession(), expected);
    }

    void loginPageInRussian()
    {
        // Without the translator the page shows the texts written in the source, which are
        // Russian. The translator is installed again further down, so later tests find English.
        QCoreApplication::removeTranslator(m_english.get());
        Wnd_Auth page(nullptr, &m_store->settings);
        // Regression: the title and the button both read "Вход" ("Enter").
        QCOMPARE(labelText(page, "title"), QStringLiteral("Вход в Quorvel"));
        QCOMPARE(child<QPushButton>(page, "entranceButton")->text(), QStringLiteral("Войти"));
        QCOMPARE(edit(page, "loginEdit")->placeholderText(), QStringLiteral("Логин"));
        click(page, "entranceButton");
        QCOMPARE(labelText(page, "errLabel"), QStringLiteral("Логин не введен"));
        QCOMPARE(page.getSession(), QStringLiteral("Неизвестная сессия"));

        // The page follows a language change at run time.
        QCoreApplication::installTranslator(m_english.get());
        // Top-level widgets get the language change as a posted event, so the first check has to
        // let the event loop run. Once the title has changed, the other texts can be read
        // directly.
        QTRY_COMPARE(labelText(page, "title"), QStringLiteral("Sign in to Quorvel"));
        QCOMPARE(child<QPushButton>(page, "entranceButton")->text(), QStringLiteral("Sign in"));
        QCOMPARE(child<QPushButton>(page, "forgotButton")->text(), QStringLiteral("Forgot password?"));
    }

    // Regression: from about 1.7 times larger text the fields grew higher
    // than the icons beside them, and the line under each field stepped
    // down from the line under its icon.
    void fieldsShareTheirIconsLine_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::newRow("drawn size") << 1.0;
        QTest::newRow("text 1.5 times larger") << 1.5;
        QTest::newRow("text 1.75 times larger") << 1.75;
        QTest::newRow("text twice as large") << 2.0;
    }
    void fieldsShareTheirIconsLine()
    {
        QFETCH(qreal, scale);
        // Set before the page is built, so the page is laid out with this factor from the start.
        QuorvelCommon::TextScale::setFactor(scale);
        // The factor outlives the page and would change the tests that follow. The guard resets it
        // on every way out, also when a failed check returns early.
        const auto restore = qScopeGuard([] { QuorvelCommon::TextScale::setFactor(1); });
        Wnd_Auth page(nullptr, &m_store->settings);
        page.resize(1024, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // passwdEdit is there twice because it has an icon on both sides, and both must end on its
        // line.
        const QList<QPair<const char *, const char *>> pairs {
            {"loginIcon", "loginEdit"}, {"passwdIcon", "passwdEdit"}, {"showPass", "passwdEdit"}};
        for (const auto &[iconName, editName] : pairs) {
            QWidget *icon = child<QWidget>(page, iconName);
            QLineEdit *field = edit(page, editName);
            // The bottoms could also be made to meet by squeezing the field, so it must still be
            // high enough for a line of its own font.
            QVERIFY2(field->height() >= field->fontMetrics().height(), editName);
            // Heights may differ as long as the lower edges meet. An icon at y 100 with height 40
            // and a field at y 90 with height 50 both end at 139, since bottom() is y + height -
            // 1.
            QVERIFY2(icon->geometry().bottom() == field->geometry().bottom(),
                     qPrintable(QStringLiteral("%1 ends at %2, %3 at %4")
                                    .arg(QLatin1String(iconName))
                                    .arg(icon->geometry().bottom())
                                    .arg(QLatin1String(editName))
                                    .arg(field->geometry().bottom())));
        }
    }

    // The sent column holds the address expected in the signal. When it is empty, no signal may
    // come.
    void resetRequestStep_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("sent");
        QTest::newRow("empty") << ""
                               << "Please enter email."
                               << "";
        // The text is trimmed before the check, so spaces alone count as an empty address.
        QTest::newRow("only spaces") << "   "
                                     << "Please enter email."
                                     << "";
        QTest::newRow("trimmed") << "  anna@example.com "
                                 << ""
                                 << "anna@example.com";
        // Any text left after trimming is sent. The page does not check that it looks like an
        // address.
        QTest::newRow("form not tested") << "anna"
                                         << ""
                                         << "anna";
    }
    void resetRequestStep()
    {
        QFETCH(QString, typed);
        QFETCH(QString, error);
        QFETCH(QString, sent);
        Wnd_ResetPwd page;
        QSignalSpy getCode(&page, &Wnd_ResetPwd::getCode);
        type(page, "emailEdit", typed);
        QTest::keyClick(edit(page, "emailEdit"), Qt::Key_Return);
        QCOMPARE(labelText(page, "requestError"), error);
        QCOMPARE(getCode.count(), sent.isEmpty() ? 0 : 1);
        if (!sent.isEmpty()) {
            QCOMPARE(getCode.at(0).at(0).toString(), sent);
            // The field is emptied once the request has been sent.
            QVERIFY(edit(page, "emailEdit")->text().isEmpty());
        }
    }

    // The rows follow the order of the checks: empty fields, length, equality, then the strength
    // or the characters. Where a password breaks more than one rule, only the first message is
    // shown.
    void resetSaveStep_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("error");
        QTest::newRow("no code") << ""
                                 << "password1"
                                 << "password1"
                                 << "Fill in all the fields!";
        QTest::newRow("no confirmation") << "123456"
                                         << "password1"
                                         << ""
                                         << "Fill in all the fields!";
        // Both passwords have seven characters and they differ, so two messages would fit. The
        // length is the one reported.
        QTest::newRow("short and different: length first") << "123456"
                                                           << "passwo1"
                                                           << "other12"
                                                           << "Minimum password length is 8 symbols.";
        // With nine characters each these pass the length check, so the difference is what stops
        // them.
        QTest::newRow("different") << "123456"
                                   << "password1"
                                   << "password2"
                                   << "Passwords don't match!";
        // Exactly eight characters is long enough, so this row gets past the length check and is
        // refused by the estimate alone.
        QTest::newRow("eight characters, guessed at once")
            << "123456"
            << "passwor1"
            << "passwor1"
            << "The password is too easy: one graphics card guesses it in a fraction of a second. A password "
               "must hold out against one graphics card for at least a year.";
        // Eighteen characters with mixed case and a digit, but most of them are the two names from
        // the address typed in the test. The estimate knows those words and the password falls.
        QTest::newRow("the e-mail's name in it") << "123456"
                                                 << "Kirill-Sokolov-4tz"
                                                 << "Kirill-Sokolov-4tz"
                                                 << "The password is too easy: one graphics card guesses it "
                                                    "in ~14 seconds. A password must hold out "
                                                    "against one graphics card for at least a year.";
        // The same words as in the next row, joined by * instead of a hyphen. The star is not
        // among the allowed symbols, so the message names the set.
        QTest::newRow("a character outside the set") << "123456"
                                                     << "plum*river*seven*cloak"
                                                     << "plum*river*seven*cloak"
                                                     << "A password may hold only Latin letters (a–z, A–Z), "
                                                        "digits and the symbols - + = _ ` ~ ! @ # $ % ^ &";
        QTest::newRow("four words") << "123456"
                                    << "plum-river-seven-cloak"
                                    << "plum-river-seven-cloak"
                                    << "";
    }
    void resetSaveStep()
    {
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QString, error);
        Wnd_ResetPwd page(nullptr, &m_store->settings);
        // The address the code went to is a word the estimate knows.
        type(page, "emailEdit", QStringLiteral("kirill.sokolov@example.org"));
        // Both steps are needed before the form can be filled in: the click hands the address to
        // the page, and the positive answer opens the save step.
        click(page, "sendCode");
        page.onPasswordResetRequestResult(true);
        QSignalSpy save(&page, &Wnd_ResetPwd::saveNewPassword);
        type(page, "codeEdit", code);
        type(page, "passwdEdit", password);
        type(page, "confirmEdit", confirm);
        click(page, "savePass");
        QCOMPARE(labelText(page, "restoreError"), error);
        if (!error.isEmpty()) {
            QCOMPARE(save.count(), 0);
            return;
        }
        QCOMPARE(save.count(), 1);
        QCOMPARE(save.at(0).at(0).toString(), code);
        QCOMPARE(save.at(0).at(1).toString(), password);
        // After sending, neither the code nor the two passwords may stay in the fields.
        for (const char *field : {"codeEdit", "passwdEdit", "confirmEdit"})
            QVERIFY(edit(page, field)->text().isEmpty());
    }

    // Walks through the whole reset in one page, with a refusal and then an acceptance at each
    // step. Each part starts from the state the one before left, so the order of the calls
    // matters.
    void resetTwoStepsWithServerAnswers()
    {
        Wnd_ResetPwd page;
        page.show();
        auto *steps = child<QStackedWidget>(page, "stackedWidget");
        QSignalSpy cancel(&page, &Wnd_ResetPwd::cancel);
        QCOMPARE(steps->currentWidget()->objectName(), QStringLiteral("request"));

        // A refusal keeps the user on the same step, and the first character typed takes the error
        // away.
        page.onPasswordResetRequestResult(false);
        QCOMPARE(labelText(page, "requestError"), QStringLiteral("Error in email!"));
        QCOMPARE(steps->currentWidget()->objectName(), QStringLiteral("request"));
        type(page, "emailEdit", QStringLiteral("a"));
        QVERIFY(labelText(page, "requestError").isEmpty());

        page.onPasswordResetRequestResult(true);
        QCOMPARE(steps->currentWidget()->objectName(), QStringLiteral("save"));
        // The code is what the user has to enter next, so the focus goes there.
        QCOMPARE(page.focusWidget(), edit(page, "codeEdit"));

        page.onPasswordResetResult(false);
        QCOMPARE(labelText(page, "restoreError"), QStringLiteral("Error while saving password!"));
        QCOMPARE(steps->currentWidget()->objectName(), QStringLiteral("save"));
        // A failed save must not leave the page, as the user can try again with the code and
        // passwords.
        QCOMPARE(cancel.count(), 0);
        type(page, "passwdEdit", QStringLiteral("a"));
        QVERIFY(labelText(page, "restoreError").isEmpty());

        page.onPasswordResetResult(true);
        // Success leaves by the same cancel signal as the cancel button, so a receiver cannot tell
        // the two apart by the signal. The page is also back on its first step, ready for another
        // use.
        QCOMPARE(cancel.count(), 1);
        QCOMPARE(steps->currentWidget()->objectName(), QStringLiteral("request"));
    }

    void resetCancelEmptiesBeforeLeaving()
    {
        Wnd_ResetPwd page;
        auto *steps = child<QStackedWidget>(page, "stackedWidget");
        type(page, "emailEdit", QStringLiteral("anna@example.com"));
        // The refusal puts an error on the first step and the acceptance moves on to the second,
        // so that both steps have something to clear.
        page.onPasswordResetRequestResult(false);
        page.onPasswordResetRequestResult(true);
        type(page, "codeEdit", QStringLiteral("1234"));
        type(page, "passwdEdit", QStringLiteral("password1"));
        type(page, "confirmEdit", QStringLiteral("password1"));
        page.onPasswordResetResult(false);

        // Here the order is the reverse of the login page's way out: the page must be back on its
        // first step by the time the signal is sent.
        QString stepAtSignal;
        connect(&page, &Wnd_ResetPwd::cancel, this,
                [&] { stepAtSignal = steps->currentWidget()->objectName(); });
        click(page, "cancel");
        QCOMPARE(stepAtSignal, QStringLiteral("request"));
        // The message of a failed check is the field's name, because the loop would not tell which
        // one kept its text.
        for (const char *field : {"emailEdit", "codeEdit", "passwdEdit", "confirmEdit"})
            QVERIFY2(edit(page, field)->text().isEmpty(), field);
        QVERIFY(labelText(page, "requestError").isEmpty());
        QVERIFY(labelText(page, "restoreError").isEmpty());
    }

    // Each eye is paired with its own field and with the other one, which must stay hidden.
    void resetEyesShowOnlyWhileHeld_data()
    {
        QTest::addColumn<QString>("eye");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("other");
        QTest::newRow("new password") << "showPass"
                                      << "passwdEdit"
                                      << "confirmEdit";
        QTest::newRow("confirmation") << "showConfirm"
                                      << "confirmEdit"
                                      << "passwdEdit";
    }
    void resetEyesShowOnlyWhileHeld()
    {
        QFETCH(QString, eye);
        QFETCH(QString, field);
        QFETCH(QString, other);
        Wnd_ResetPwd page;
        auto *label = child<ClickableLabel>(page, qPrintable(eye));
        QTest::mousePress(label, Qt::LeftButton);
        QCOMPARE(edit(page, qPrintable(field))->echoMode(), QLineEdit::Normal);
        // Holding one eye must not uncover the other password.
        QCOMPARE(edit(page, qPrintable(other))->echoMode(), QLineEdit::Password);
        QTest::mouseRelease(label, Qt::LeftButton);
        QCOMPARE(edit(page, qPrintable(field))->echoMode(), QLineEdit::Password);
    }
};

QUORVEL_TEST_MAIN(TestLoginPages)
#include "tst_loginpages.moc"
