/*
 * Tests the two widget pages of registration, one for the code and one for the form, by filling
 * their named fields, pressing their buttons and reading back the error labels and emitted
 * signals. Answers of the server are played by calling the pages' slots directly, so no connection
 * is needed. Tables of rows fix the limits, the exact wording and which error wins when several
 * apply. Expected texts are English and depend on the translator installed for the whole run; one
 * test takes it off for a while to see the Russian texts. Each row starts with a new store, which
 * the form page uses through pointers.
 */
#include "Announcer.h"
#include "SignInTestSupport.h"
#include "TestRunner.h"
#include "Wnd_Registration.h"
#include "Wnd_RegistrationCode.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

using SignInTest::click;
using SignInTest::edit;
using SignInTest::labelText;

namespace {

// Shared by the rows whose passwords hold a character outside this set, such as * or a Cyrillic
// letter.
const QString kSymbolsMessage = QStringLiteral(
    "A password may hold only Latin letters (a–z, A–Z), digits and the symbols - + = _ ` ~ ! @ # $ % ^ &");
// Used in two places: alone as the standing rule beside the password field, and as the second
// sentence of each "too easy" error.
const QString kYearRule
    = QStringLiteral("A password must hold out against one graphics card for at least a year.");

} // namespace

class TestRegistrationPages : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTranslator> m_english;
    // Must outlive the pages made from it; they are locals of the tests and are gone when
    // cleanup() resets it.
    std::unique_ptr<SignInTest::Store> m_store;

    // A registration page over server limits of 3 for the login and 2 for the name.
    std::unique_ptr<Wnd_Registration> makeRegistration()
    {
        // One limit is given as a number and the other as a string, so both JSON forms have to be
        // understood. With these values the login "an" (2 below 3) and the name "A" (1 below 2)
        // are refused. The limits are set before the page is built.
        m_store->parameters.setServerInfo(QJsonObject {{"LOGIN_LENGTH", 3}, {"USERNAME_LENGTH", "2"}});
        return std::make_unique<Wnd_Registration>(nullptr, &m_store->parameters, &m_store->settings);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A failure in initTestCase() makes QtTest skip the tests, which would otherwise all fail
        // on Russian texts.
        m_english = SignInTest::installEnglish();
        QVERIFY(m_english);
    }

    void init() { m_store = std::make_unique<SignInTest::Store>(); }
    void cleanup() { m_store.reset(); }

    void codeLengthChecks_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("error");
        // The hyphen counts: "ABCDEF-1234" is 6 + 1 + 4 = 11 characters, one short, and the next
        // row with 12 is the shortest code that passes. The row of 64 is the upper end.
        QTest::newRow("eleven characters") << "ABCDEF-1234"
                                           << "The minimum registration code length is 12 characters.";
        QTest::newRow("twelve characters") << "ABCDEF-12345"
                                           << "";
        QTest::newRow("sixty-four characters") << QString(64, QLatin1Char('a')) << "";
        QTest::newRow("empty") << ""
                               << "The minimum registration code length is 12 characters.";
    }
    void codeLengthChecks()
    {
        QFETCH(QString, code);
        QFETCH(QString, error);
        Wnd_RegistrationCode page;
        QSignalSpy check(&page, &Wnd_RegistrationCode::checkCode);
        SignInTest::typeText(edit(page, "codeEdit"), code);
        QTest::keyClick(edit(page, "codeEdit"), Qt::Key_Return);
        QCOMPARE(labelText(page, "error"), error);
        // The error column decides the rest: without an error exactly one checkCode must carry the
        // code as typed, with an error none may be sent.
        QCOMPARE(check.count(), error.isEmpty() ? 1 : 0);
        if (error.isEmpty())
            QCOMPARE(check.at(0).at(0).toString(), code);
        QCOMPARE(edit(page, "codeEdit")->text(), code); // kept until the server accepts it
    }

    // A refused character is dropped by itself and typing goes on after it, so "abc def" leaves
    // six letters. The last row shows the same for length: of 65 characters the first 64 stay.
    void codeFieldRefusesOtherCharacters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("space") << "abc def"
                               << "abcdef";
        QTest::newRow("underscore") << "abc_def"
                                    << "abcdef";
        QTest::newRow("cyrillic") << "abcЖdef"
                                  << "abcdef";
        QTest::newRow("sixty-fifth character")
            << QString(65, QLatin1Char('x')) << QString(64, QLatin1Char('x'));
    }
    void codeFieldRefusesOtherCharacters()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        Wnd_RegistrationCode page;
        SignInTest::typeText(edit(page, "codeEdit"), typed);
        QCOMPARE(edit(page, "codeEdit")->text(), kept);
    }

    void codeTooLongFromOutsideTheKeyboard()
    {
        Wnd_RegistrationCode page;
        QSignalSpy check(&page, &Wnd_RegistrationCode::checkCode);
        // setText() is not held back by the field as typing is. A QLineEdit maxLength would cut
        // this text to 64 characters and the message below could never appear, so the upper limit
        // has to be checked again when Next is pressed.
        edit(page, "codeEdit")->setText(QString(65, QLatin1Char('a')));
        click(page, "next");
        QCOMPARE(labelText(page, "error"), QStringLiteral("Maximum registration code length exceeded."));
        QCOMPARE(check.count(), 0);
    }

    void codeServerAnswersAndCancel()
    {
        Wnd_RegistrationCode page;
        QSignalSpy cancel(&page, &Wnd_RegistrationCode::cancelRegistration);
        SignInTest::typeText(edit(page, "codeEdit"), QStringLiteral("ABCDEF-123456"));
        // A refusal leaves the code in the field, so the user can correct it instead of typing it
        // all again.
        page.onRegistrationCodeRejected();
        QCOMPARE(labelText(page, "error"), QStringLiteral("Wrong registration code!"));
        QCOMPARE(edit(page, "codeEdit")->text(), QStringLiteral("ABCDEF-123456"));

        // The field's own clear button empties it and, with it, the error line.
        auto *clearButton = edit(page, "codeEdit")->findChild<QToolButton *>();
        // QLineEdit makes its clear button as a child QToolButton, and only when the button is
        // enabled; a null here means it was turned off.
        QVERIFY(clearButton);
        clearButton->click();
        QVERIFY(edit(page, "codeEdit")->text().isEmpty());
        QVERIFY(labelText(page, "error").isEmpty());

        SignInTest::typeText(edit(page, "codeEdit"), QStringLiteral("ABCDEF-123456"));
        // Acceptance empties the field, unlike refusal.
        page.onRegistrationCodeAccepted();
        QVERIFY(edit(page, "codeEdit")->text().isEmpty());

        // The refusal first puts up an error, so that the cancel below has both a text and a
        // message to remove.
        SignInTest::typeText(edit(page, "codeEdit"), QStringLiteral("short"));
        page.onRegistrationCodeRejected();
        click(page, "cancel");
        QCOMPARE(cancel.count(), 1);
        QVERIFY(edit(page, "codeEdit")->text().isEmpty());
        QVERIFY(labelText(page, "error").isEmpty());
    }

    void registrationChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("error");
        // Passes every password check, so the rows that use it fail, if at all, on the name or the
        // login.
        const QString good = QStringLiteral("plum-river-seven-cloak");
        // 49 is the longest name accepted; the next row, at 50, gets the same message as a name
        // that is too short.
        QTest::newRow("name of 49 characters")
            << QString(49, QLatin1Char('n')) << "anna" << good << good << "";
        QTest::newRow("name of 50 characters")
            << QString(50, QLatin1Char('n')) << "anna" << good << good << "Username length is unacceptable";
        QTest::newRow("name below the server minimum")
            << "A"
            << "anna" << good << good << "Username length is unacceptable";
        QTest::newRow("login below the server minimum")
            << "Anna"
            << "an" << good << good << "Login length is unacceptable";
        // Both passwords have five characters and they differ, so two rules are broken; the
        // mismatch must be the one reported. The next row has them equal, and only then does the
        // minimum of 8 show.
        QTest::newRow("different short passwords: match first") << "Anna"
                                                                << "anna"
                                                                << "abcde"
                                                                << "abcdf"
                                                                << "Passwords don't match";
        QTest::newRow("equal short passwords") << "Anna"
                                               << "anna"
                                               << "abcde"
                                               << "abcde"
                                               << "Password must contain at least 8 characters";
        // 22 characters, so length is no issue and only the * is at fault.
        QTest::newRow("character outside the set") << "Anna"
                                                   << "anna"
                                                   << "plum*river*seven*cloak"
                                                   << "plum*river*seven*cloak" << kSymbolsMessage;
        QTest::newRow("cyrillic in the password") << "Anna"
                                                  << "anna"
                                                  << "Вечером над рекой летят журавли"
                                                  << "Вечером над рекой летят журавли" << kSymbolsMessage;
        // Exactly 8 allowed characters: length and character set pass, which leaves the strength
        // estimate as the only ground for refusal.
        QTest::newRow("eight times one letter")
            << "Anna"
            << "anna"
            << "aaaaaaaa"
            << "aaaaaaaa"
            << "The password is too easy: one graphics card guesses it in a fraction of a second. "
                + kYearRule;
        QTest::newRow("upper, lower and digits, but a common word")
            << "Anna"
            << "anna"
            << "Passw0rd1"
            << "Passw0rd1"
            << "The password is too easy: one graphics card guesses it in a fraction of a second. "
                + kYearRule;
        // Seventeen characters of mixed kinds, yet weak: the two long parts repeat the name typed
        // above, so little more than "Kx7" is left to guess. The estimate depends on the other
        // fields of the form, not on the password alone.
        QTest::newRow("the name and three more")
            << "Dana Novikova"
            << "dana"
            << "Dana-Novikova-Kx7"
            << "Dana-Novikova-Kx7"
            << "The password is too easy: one graphics card guesses it in ~7 minutes. " + kYearRule;
        // The spaces at both ends must reach the signal untouched. The login has both an
        // underscore and a hyphen, which is allowed.
        QTest::newRow("name with spaces kept") << " Anna K "
                                               << "anna_k-1" << good << good << "";
    }
    void registrationChecks()
    {
        QFETCH(QString, name);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QString, error);
        auto page = makeRegistration();
        // The code comes from the previous step and is not a field of this form; it has to be
        // handed over before the button is pressed, as it is sent as the last argument.
        page->onRegistrationCodeAccepted(QStringLiteral("INVITE-CODE-0001"));
        QSignalSpy registrate(page.get(), &Wnd_Registration::registrate);
        SignInTest::typeText(edit(*page, "name"), name);
        SignInTest::typeText(edit(*page, "login"), login);
        SignInTest::typeText(edit(*page, "pwd"), password);
        SignInTest::typeText(edit(*page, "pwdConfirm"), confirm);
        click(*page, "regBtn");
        QCOMPARE(labelText(*page, "errorLabel"), error);
        // For an error row the test ends here: the label is right and nothing was sent.
        if (!error.isEmpty()) {
            QCOMPARE(registrate.count(), 0);
            return;
        }
        QCOMPARE(registrate.count(), 1);
        // The order is name, login, password, code. The confirmation is compared on the page and
        // not sent.
        const QList<QVariant> arguments = registrate.at(0);
        QCOMPARE(arguments.at(0).toString(), name);
        QCOMPARE(arguments.at(1).toString(), login);
        QCOMPARE(arguments.at(2).toString(), password);
        QCOMPARE(arguments.at(3).toString(), QStringLiteral("INVITE-CODE-0001"));
        QCOMPARE(edit(*page, "pwd")->text(), password); // kept until the server answers
    }

    void loginFieldRefusesKeystrokes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("space") << "an na"
                               << "anna";
        QTest::newRow("cyrillic") << "anЖna"
                                  << "anna";
        // Only a separator that follows the same separator is refused: "an--na" loses its second
        // hyphen, while "a-_b" below stays whole.
        QTest::newRow("second hyphen") << "an--na"
                                       << "an-na";
        QTest::newRow("second underscore") << "an__na"
                                           << "an_na";
        QTest::newRow("mixed separators allowed") << "a-_b"
                                                  << "a-_b";
    }
    void loginFieldRefusesKeystrokes()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        auto page = makeRegistration();
        SignInTest::typeText(edit(*page, "login"), typed);
        QCOMPARE(edit(*page, "login")->text(), kept);
    }

    void serverErrorKeys_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("shown");
        // Two keys, one message: only the text for the first is shown. The line break at the end
        // is part of the label's text and is compared too.
        QTest::newRow("first of two keys")
            << QStringList {"login", "password"} << "A user with such login already exists\n";
        QTest::newRow("email") << QStringList {"email"} << "Email is already used\n";
        QTest::newRow("password") << QStringList {"password"} << "Password can not be empty\n";
        QTest::newRow("name") << QStringList {"name"} << "Name can not be empty\n";
        QTest::newRow("invitation") << QStringList {"invited_by"} << "Invite is not valid\n";
        // A key without a text of its own leaves the label empty, and keys are matched by exact
        // case, so "Login" in the next row counts as unknown.
        QTest::newRow("unknown key") << QStringList {"phone"} << "";
        QTest::newRow("key in other case") << QStringList {"Login"} << "";
        QTest::newRow("no keys") << QStringList {} << "";
    }
    void serverErrorKeys()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, shown);
        auto page = makeRegistration();
        // Called on an untouched form, so the label holds nothing but what the keys produce.
        page->onRegistrationFailed(keys);
        QCOMPARE(labelText(*page, "errorLabel"), shown);
    }

    // A second refusal without editing appends under the first message.
    void repeatedRefusalAppends()
    {
        auto page = makeRegistration();
        SignInTest::typeText(edit(*page, "name"), QStringLiteral("Anna"));
        SignInTest::typeText(edit(*page, "login"), QStringLiteral("anna"));
        SignInTest::typeText(edit(*page, "pwd"), QStringLiteral("plum-river-seven-cloak"));
        SignInTest::typeText(edit(*page, "pwdConfirm"), QStringLiteral("plum-river-seven-cloak"));
        QSignalSpy registrate(page.get(), &Wnd_Registration::registrate);
        click(*page, "regBtn");
        page->onRegistrationFailed({QStringLiteral("login")});
        // The form is still filled and valid after the refusal, so the same data goes out a second
        // time. Pressing the button does not clear the old message, and since each message ends in
        // a line break the second one starts on its own line.
        click(*page, "regBtn");
        page->onRegistrationFailed({QStringLiteral("login")});
        QCOMPARE(registrate.count(), 2);
        QCOMPARE(
            labelText(*page, "errorLabel"),
            QStringLiteral("A user with such login already exists\nA user with such login already exists\n"));
        // A single edit in a field removes all the gathered messages at once.
        SignInTest::typeText(edit(*page, "login"), QStringLiteral("2"));
        QVERIFY(labelText(*page, "errorLabel").isEmpty());
    }

    void cancelAndSuccessEmptyTheForm()
    {
        auto page = makeRegistration();
        QSignalSpy cancel(page.get(), &Wnd_Registration::cancelRegistration);
        for (const char *field : {"name", "login", "pwd", "pwdConfirm"})
            SignInTest::typeText(edit(*page, field), QStringLiteral("abc"));
        // Puts a message in the label, so that its removal by the cancel button can be seen.
        page->onRegistrationFailed({QStringLiteral("name")});
        click(*page, "cancelBtn");
        QCOMPARE(cancel.count(), 1);
        for (const char *field : {"name", "login", "pwd", "pwdConfirm"})
            QVERIFY2(edit(*page, field)->text().isEmpty(), field);
        QVERIFY(labelText(*page, "errorLabel").isEmpty());

        SignInTest::typeText(edit(*page, "name"), QStringLiteral("Anna"));
        // The same emptying without the button, called directly.
        page->clearForm();
        QVERIFY(edit(*page, "name")->text().isEmpty());
    }

    // The estimate follows the typing, is spoken when typing pauses, and a
    // generated passphrase fills both fields, can be copied and registers.
    void estimateAndPassphrase()
    {
        auto page = makeRegistration();
        page->onRegistrationCodeAccepted(QStringLiteral("INVITE-CODE-0001"));
        // The page is shown here, unlike in the other tests, because isVisible() and the heights
        // checked below mean something only for a visible, laid out window.
        page->resize(900, 760);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QCOMPARE(labelText(*page, "passwordRule"), kYearRule);
        // With no password typed there is nothing to estimate, so the label stays hidden.
        QVERIFY(!page->findChild<QLabel *>(QStringLiteral("passwordEstimate"))->isVisible());

        SignInTest::typeText(edit(*page, "name"), QStringLiteral("Anna"));
        SignInTest::typeText(edit(*page, "login"), QStringLiteral("anna"));
        SignInTest::typeText(edit(*page, "pwd"), QStringLiteral("aaaaaaaa"));
        const QString weak = QStringLiteral("Guessed in a fraction of a second on one graphics card");
        // The label and the field's accessible description change at once with the typing, while
        // the spoken text comes only after a pause and is therefore waited for.
        QCOMPARE(labelText(*page, "passwordEstimate"), weak);
        QCOMPARE(edit(*page, "pwd")->accessibleDescription(), weak);
        QTRY_COMPARE(Announcer::lastAnnouncement(page.get()), weak);
        SignInTest::typeText(edit(*page, "pwd"), QStringLiteral("-orbit-Sugar-lamp"));
        QCOMPARE(labelText(*page, "passwordEstimate"),
                 QStringLiteral("Guessed in centuries on one graphics card"));

        click(*page, "generatePassphrase");
        // Kept as a copy, since the label is emptied at the end of this test.
        const QString phrase = labelText(*page, "passphrase");
        // Five or more lowercase words of 4 to 8 letters joined by hyphens. The shortest match has
        // 5 x 4 + 4 = 24 characters, well over the minimum of 8, and uses only permitted symbols.
        QVERIFY2(QRegularExpression(QStringLiteral("^[a-z]{4,8}(-[a-z]{4,8}){4,}$")).match(phrase).hasMatch(),
                 qPrintable(phrase));
        QCOMPARE(edit(*page, "pwd")->text(), phrase);
        QCOMPARE(edit(*page, "pwdConfirm")->text(), phrase);
        // This announcement is compared without waiting, so it must be made within the click. It
        // says that a password was generated but must not contain the phrase, which would
        // otherwise be read aloud.
        QVERIFY2(Announcer::lastAnnouncement(page.get()).contains(QStringLiteral("A password was generated")),
                 qPrintable(Announcer::lastAnnouncement(page.get())));
        QVERIFY(!Announcer::lastAnnouncement(page.get()).contains(phrase));
        // Nothing of the panel is cut: the rule's wrapped lines and the
        // button under the phrase take their full height.
        QApplication::processEvents();
        // heightForWidth() gives the height the wrapped text needs at its present width; a label
        // lower than that would cut its last line. The pending layout events are processed first,
        // as the sizes would be stale without them.
        for (const char *name : {"passwordRule", "passwordEstimate", "passphrase"}) {
            auto *text = page->findChild<QLabel *>(QLatin1String(name));
            QVERIFY2(text->height() >= text->heightForWidth(text->width()), name);
        }
        auto *copy = page->findChild<QPushButton *>(QStringLiteral("copyPassphrase"));
        QVERIFY(copy->height() >= copy->sizeHint().height());
        click(*page, "copyPassphrase");
        QCOMPARE(QGuiApplication::clipboard()->text(), phrase);

        // The spy is made only now, so it counts this one press. Both fields were filled by the
        // generator, so the form passes without further typing; index 2 is the password.
        QSignalSpy registrate(page.get(), &Wnd_Registration::registrate);
        click(*page, "regBtn");
        QCOMPARE(registrate.count(), 1);
        QCOMPARE(registrate.at(0).at(2).toString(), phrase);

        // A phrase no longer in the field is not shown beside it.
        SignInTest::typeText(edit(*page, "pwd"), QStringLiteral("x"));
        // Both are required: the row is hidden, and the label's text is removed and not merely out
        // of sight.
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("passphraseRow"))->isVisible());
        QVERIFY(labelText(*page, "passphrase").isEmpty());
    }

    void registrationPageInRussian()
    {
        // The source texts are Russian, so taking off the translator is enough to get them. It has
        // to happen before the page is built, which is when the title is set.
        QCoreApplication::removeTranslator(m_english.get());
        auto page = makeRegistration();
        QCOMPARE(labelText(*page, "titel"), QStringLiteral("Регистрация"));
        SignInTest::typeText(edit(*page, "name"), QStringLiteral("Анна"));
        SignInTest::typeText(edit(*page, "login"), QStringLiteral("anna"));
        SignInTest::typeText(edit(*page, "pwd"), QStringLiteral("abcde"));
        SignInTest::typeText(edit(*page, "pwdConfirm"), QStringLiteral("abcde"));
        click(*page, "regBtn");
        // The same case as the English row with two equal passwords of five characters, here with
        // its source text.
        QCOMPARE(labelText(*page, "errorLabel"),
                 QStringLiteral("Пароль должен содержать хотя бы 8 символов"));
        // Put back so that a test run after this one finds English texts again.
        QCoreApplication::installTranslator(m_english.get());
    }
};

// The moc output for the class above must be compiled in this same unit, because no header
// declares the class.
QUORVEL_TEST_MAIN(TestRegistrationPages)
#include "tst_registrationpages.moc"
