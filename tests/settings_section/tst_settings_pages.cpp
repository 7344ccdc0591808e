/*
 * Exercises the settings pages as a user sees them: widgets are found by object name, filled and
 * clicked, and the results are read from labels, signals, stored settings and recorded prompts.
 * init() builds a fresh set of parameters, settings, contact list and scripted prompt for each
 * test, and the pages get plain pointers to these. The first tests drive the profile, security and
 * language pages alone, feeding server replies straight into their methods. The later ones put the
 * menu and the pages together in a SettingsSection whose link hands its frames to a sink, so
 * requests can be checked as text.
 */
#include "AccountWidget.h"
#include "ChoiceOfLanguageWidget.h"
#include "ContactList.h"
#include "DesktopColourScheme.h"
#include "EmailForInviteDialog.h"
#include "IDynamicWidgetHandler.h"
#include "ISettingsSectionCallback.h"
#include "InstalledVersion.h"
#include "Palette.h"
#include "Parameters.h"
#include "ScriptedPrompt.h"
#include "SecurityWidget.h"
#include "SessionView.h"
#include "Settings.h"
#include "SettingsSection.h"
#include "SettingsWidget.h"
#include "ShownVersion.h"
#include "TestRunner.h"
#include "TextScale.h"
#include "UserSearchCode.h"
#include "WSClient.h"
#include "ZKListWidget.h"
#include "ZK_User.h"
#include "ZkIconWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>

using QuorvelSettings::Parameters;
using QuorvelSettings::Settings;
using TestSupport::ScriptedPrompt;

namespace {

// Whether the label shows its text in the palette's error colour (4.5:1 on
// the page in every scheme; plain red is 4.0:1 on white).
bool inErrorColour(QLabel *label)
{
    // A label gets the colours of its style sheet when it is polished, which normally happens on
    // first show. Many tests never show the page, so without this call the palette could still
    // hold the default colour.
    label->ensurePolished();
    return label->palette().color(label->foregroundRole())
        == QuorvelCommon::Palette::colour(QStringLiteral("error"));
}

// Settings that belong to a user carry this id in front of their key: autoCollapseLoads() writes
// "1collapseTimeout". The id also appears as text in the logout request.
constexpr int kOwnId = 1;
// The server's session list names a session by the first eight characters of its token, and the
// menu shows the first five. The token must stay longer than eight characters for those tests to
// tell a part from the whole.
const QString kToken = QStringLiteral("Tok3nOfTheCurrentSession0123456789");

// Searches the whole tree below the parent, so nesting doesn't matter. A name that isn't found, or
// belongs to another widget type, ends the whole test program with a message naming it, and
// callers use the result without a check.
template<class T> T *child(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// Keeps the widgets the section reports.
struct RecordingWidgetHandler : IDynamicWidgetHandler
{
    void handleDynamicWidget(QWidget *widget) override { widgets << widget; }
    // Plain pointers in the order reported; the widgets stay owned by their pages.
    QList<QWidget *> widgets;
};

// Stands in for the application and counts how often the section reports changed settings.
struct CountingCallback : ISettingsSectionCallback
{
    void settingsUpdated() override { ++count; }
    int count = 0;
};

} // namespace

class TestSettingsPages : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Parameters> m_parameters;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<ContactList> m_store;
    // Points at the record handed to the contact list in init(). Nothing here deletes it, and each
    // init() aims it at a new one. profileSaveResults() reads the name from it to see whether a
    // reply changed the stored record.
    ZK_User *m_own = nullptr;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    // One folder for the whole run, so files written for one data row are still there for the
    // next.
    QTemporaryDir m_dir;

    std::unique_ptr<AccountWidget> account()
    {
        auto page
            = std::make_unique<AccountWidget>(nullptr, m_store.get(), m_settings.get(), m_parameters.get());
        // A page shows nothing of the account until this is called. The page has no parent, so the
        // returned pointer is its one owner and its dialogs go with it at the end of the test.
        page->loadAccount();
        return page;
    }

    // Frames have the form command=JSON, and the JSON part is returned. For logout={"id":"1"} that
    // is {"id":"1"}. Matching the "=" as well keeps out commands whose names merely begin the same
    // way.
    QStringList framesOf(const QStringList &frames, const QString &command) const
    {
        QStringList result;
        for (const QString &frame : frames) {
            if (frame.startsWith(command + QLatin1Char('=')))
                result << frame.mid(command.size() + 1);
        }
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set with its leading "v" although the labels are expected to read "3.8.7": the code that
        // shows the version has to strip it.
        QCoreApplication::setApplicationVersion(QStringLiteral("v3.8.7"));
        // As the application sets it for the Russian interface.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    }

    void init()
    {
        m_parameters = std::make_unique<Parameters>(m_dir.filePath(QStringLiteral("no-update")));
        m_parameters->setId(kOwnId);
        // administratorBlocks(), versionLabels() and pagesDraw() put their own values in place of
        // these. Tests that say nothing about the server run with administrator invitations
        // switched on.
        m_parameters->setServerInfo({{"USERNAME_LENGTH", 3}, {"ENABLE_ADMIN_INVITE", true}});
        m_settings = std::make_unique<Settings>(m_parameters.get());
        m_settings->setCurrentServer(QStringLiteral("localhost:1"));
        m_settings->setSession(kToken);
        m_store = std::make_unique<ContactList>();
        m_own = new ZK_User(QJsonObject {{"id", kOwnId}, {"name", "Алиса"}, {"login", "alice"}});
        m_store->addUser(m_own);
        m_store->setMyUser(m_own);
        m_prompt = std::make_unique<ScriptedPrompt>();
    }

    void cleanup()
    {
        m_prompt.reset();
        m_store.reset();
        // Clears what the test has stored, so that a language, colour scheme or timeout doesn't
        // leak into the next one. It runs before the settings object is dropped, and the
        // parameters it was built with go last.
        m_settings->clear();
        m_settings.reset();
        m_parameters.reset();
    }

    // ---- profile page -------------------------------------------------

    void profileLoadsTheOwnRecord()
    {
        auto page = account();
        QCOMPARE(child<QLineEdit>(page.get(), "loginEdit")->text(), QStringLiteral("alice"));
        QCOMPARE(child<QLineEdit>(page.get(), "nameEdit")->text(), QStringLiteral("Алиса"));
        QCOMPARE(child<QLineEdit>(page.get(), "serverAddressEdit")->text(), QStringLiteral("localhost:1"));
        QVERIFY(child<QPushButton>(page.get(), "saveBtn")->isHidden());
        child<QLineEdit>(page.get(), "nameEdit")->setText(QStringLiteral("x"));
        // A key press counts as an edit by the user and makes QLineEdit emit textEdited, which
        // setText() doesn't. The Save button is expected after such an edit and must be hidden on
        // a freshly loaded page.
        QTest::keyClick(child<QLineEdit>(page.get(), "nameEdit"), Qt::Key_A);
        QVERIFY(!child<QPushButton>(page.get(), "saveBtn")->isHidden());
    }

    void profileFieldChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("oldPass");
        QTest::addColumn<QString>("newPass");
        QTest::addColumn<QString>("confirm");
        // The flags are bits and may be combined. By the rows, 0x1 is a bad name, 0x2 a missing
        // old password, 0x4 a missing new one, 0x8 one too short, 0x10 a missing confirmation,
        // 0x20 a confirmation that differs, 0x40 a new password equal to the old, 0x100 forbidden
        // characters and 0x200 a password too easy to guess.
        QTest::addColumn<int>("flags");
        // field -> the placeholder it shows afterwards (its text emptied)
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<QStringList>("sent"); // name, old, new; empty: nothing sent

        // Together with the row that cuts it to 49 this pins the upper limit: 49 characters are
        // saved as a new name, 50 are refused.
        const QString longName(50, QLatin1Char('n'));
        QTest::newRow("unchanged profile is sent as a name-only save")
            << "Алиса"
            << ""
            << ""
            << "" << 0 << QStringList() << QStringList({"Алиса", "", ""});
        // Three characters long, yet refused with the length warning, so blanks alone don't make a
        // name.
        QTest::newRow("spaces only") << "   "
                                     << ""
                                     << ""
                                     << "" << 0x1 << QStringList({"nameEdit=Недопустимая длина имени"})
                                     << QStringList();
        QTest::newRow("50 characters")
            << longName << ""
            << ""
            << "" << 0x1 << QStringList({"nameEdit=Недопустимая длина имени"}) << QStringList();
        QTest::newRow("49 characters renames")
            << longName.left(49) << ""
            << ""
            << "" << 0 << QStringList() << QStringList({longName.left(49), "", ""});
        // 0x4 | 0x10 is 0x14: two things are missing at once and each field gets its own warning.
        // The name is the stored one, so nothing is left to save and no signal is sent.
        QTest::newRow("old only: new and confirmation asked for")
            << "Алиса"
            << "old-password"
            << ""
            << "" << (0x4 | 0x10)
            << QStringList(
                   {"newPassEdit=Введите новый пароль", "confirmPassEdit=Введите новый пароль еще раз"})
            << QStringList();
        QTest::newRow("too short") << "Алиса"
                                   << "old-password"
                                   << "abc"
                                   << "abc" << 0x8 << QStringList({"newPassEdit=Пароль слишком короткий"})
                                   << QStringList();
        // Old, new and confirmation all agree, so equality with the old password is the one flag
        // raised.
        QTest::newRow("same as old") << "Алиса"
                                     << "old-password"
                                     << "old-password"
                                     << "old-password" << 0x40
                                     << QStringList({"newPassEdit=Новый пароль совпадает с старым"})
                                     << QStringList();
        QTest::newRow("confirmation differs")
            << "Алиса"
            << "old-password"
            << "Quiet-harbor-orbit-17"
            << "Quiet-harbor-orbit-18" << 0x20
            << QStringList({"newPassEdit=Пароли не совпадают", "confirmPassEdit=Пароли не совпадают"})
            << QStringList();
        QTest::newRow("invalid characters") << "Алиса"
                                            << "old-password"
                                            << "new password"
                                            << "new password" << 0x100
                                            << QStringList({"newPassEdit=Недопустимые символы в пароле",
                                                            "confirmPassEdit=Недопустимые символы в пароле"})
                                            << QStringList();
        // Ten equal letters are long enough and match their confirmation, so the length and
        // mismatch bits stay clear and the guessing estimate alone refuses them.
        QTest::newRow("guessed at once")
            << "Алиса"
            << "old-password"
            << "aaaaaaaaaa"
            << "aaaaaaaaaa" << 0x200
            << QStringList(
                   {"newPassEdit=Пароль слишком простой: одна видеокарта подбирает его за доли секунды. "
                    "Пароль должен выдерживать подбор на одной видеокарте хотя бы год."})
            << QStringList();
        // The missing old password is reported alone, although the new one is empty too and
        // differs from the confirmation.
        QTest::newRow("confirmation only")
            << "Алиса"
            << ""
            << ""
            << "Quiet-harbor-orbit-17" << 0x2 << QStringList({"oldPassEdit=Введите старый пароль"})
            << QStringList();
        QTest::newRow("valid change") << "Алиса"
                                      << "old-password"
                                      << "Quiet-harbor-orbit-17"
                                      << "Quiet-harbor-orbit-17" << 0 << QStringList()
                                      << QStringList({"Алиса", "old-password", "Quiet-harbor-orbit-17"});
        // The flags are the same 0x14 as in the row where the name is unchanged, but here "Алиса
        // Б" differs from the stored name. save() then sends the new name with both passwords
        // empty and shows no warning, so the flags alone don't decide whether something is sent.
        QTest::newRow("new name with the old password only saves the name")
            << "Алиса Б"
            << "old-password"
            << ""
            << "" << (0x4 | 0x10) << QStringList() << QStringList({"Алиса Б", "", ""});
    }
    void profileFieldChecks()
    {
        QFETCH(QString, name);
        QFETCH(QString, oldPass);
        QFETCH(QString, newPass);
        QFETCH(QString, confirm);
        QFETCH(int, flags);
        QFETCH(QStringList, warnings);
        QFETCH(QStringList, sent);
        auto page = account();
        child<QLineEdit>(page.get(), "nameEdit")->setText(name);
        child<QLineEdit>(page.get(), "oldPassEdit")->setText(oldPass);
        child<QLineEdit>(page.get(), "newPassEdit")->setText(newPass);
        child<QLineEdit>(page.get(), "confirmPassEdit")->setText(confirm);
        // The flags have to be read before save(), because a refusal empties the fields it
        // complains about and a later check would see other values.
        QCOMPARE(int(page->isCorrectFieldsValues()), flags);

        QSignalSpy saved(page.get(), &AccountWidget::saveAccountSettings);
        page->save();
        if (sent.isEmpty()) {
            QCOMPARE(saved.count(), 0);
        } else {
            QCOMPARE(saved.count(), 1);
            // The signal carries the name, the old password and the new one, in that order. The
            // confirmation is not passed on.
            QCOMPARE(QStringList({saved.first().at(0).toString(), saved.first().at(1).toString(),
                                  saved.first().at(2).toString()}),
                     sent);
        }
        // A warning is said under the fields and by its field (its
        // description), not put in place of the field's name.
        const QString shown = child<QLabel>(page.get(), "msg")->text();
        QStringList placeholders;
        for (const QString &warning : warnings) {
            // Splits an entry such as "nameEdit=text" at its first "=". The second call takes
            // everything after it, so a warning may itself contain that sign.
            const QString field = warning.section(QLatin1Char('='), 0, 0);
            const QString text = warning.section(QLatin1Char('='), 1);
            auto *edit = child<QLineEdit>(page.get(), qPrintable(field));
            QCOMPARE(edit->accessibleDescription(), text);
            QVERIFY2(edit->placeholderText() != text, qPrintable(edit->placeholderText()));
            // The label under the fields holds the warnings of all refused fields together, so
            // each is looked for inside it and not compared with the whole text.
            QVERIFY2(shown.contains(text), qPrintable(shown));
            QVERIFY(edit->text().isEmpty());
            QCOMPARE(edit->property("invalid").toBool(), true);
        }
        // Rows without warnings end here, including those that have already saved. The ones that
        // go on have sent nothing so far, which is why the count of 1 further down belongs to the
        // second save alone.
        if (warnings.isEmpty())
            return;
        // A later save that goes through leaves no warning behind.
        child<QLineEdit>(page.get(), "nameEdit")->setText(QStringLiteral("Алиса"));
        child<QLineEdit>(page.get(), "oldPassEdit")->setText(QStringLiteral("old-password"));
        child<QLineEdit>(page.get(), "newPassEdit")->setText(QStringLiteral("Quiet-harbor-orbit-17"));
        child<QLineEdit>(page.get(), "confirmPassEdit")->setText(QStringLiteral("Quiet-harbor-orbit-17"));
        page->save();
        QCOMPARE(saved.count(), 1);
        for (const char *field : {"nameEdit", "oldPassEdit", "newPassEdit", "confirmPassEdit"}) {
            auto *edit = child<QLineEdit>(page.get(), field);
            QVERIFY2(edit->accessibleDescription().isEmpty(), field);
            QCOMPARE(edit->property("invalid").toBool(), false);
        }
        // The "saved" text appears when the server's reply is handed in. save() by itself only
        // sends the request.
        QJsonObject reply {{"status", "saved"}};
        page->showAccountSettingsChangeResult(&reply);
        QCOMPARE(child<QLabel>(page.get(), "msg")->text(), QStringLiteral("Настройки сохранены"));
    }

    // After a refusal, a generated passphrase replaces the refused password
    // and the warning, and is what the save sends.
    void generatedPassphraseIsSaved()
    {
        auto page = account();
        page->show();
        // Visibility is checked with isVisible() and buttons are clicked with the mouse, so the
        // page must really be on screen. isVisible() is false for every child of a page not shown,
        // which is why tests without a window ask isHidden() instead.
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        child<QLineEdit>(page.get(), "oldPassEdit")->setText(QStringLiteral("old-password"));
        child<QLineEdit>(page.get(), "newPassEdit")->setText(QStringLiteral("alice-new-pass1"));
        child<QLineEdit>(page.get(), "confirmPassEdit")->setText(QStringLiteral("alice-new-pass1"));
        QSignalSpy saved(page.get(), &AccountWidget::saveAccountSettings);
        page->save();
        QCOMPARE(saved.count(), 0);
        QVERIFY(child<QLabel>(page.get(), "msg")->isVisible());

        QTest::mouseClick(child<QPushButton>(page.get(), "generatePassphrase"), Qt::LeftButton);
        // The phrase differs from run to run, so it is read from the label and compared with both
        // password fields and with the password the signal carries.
        const QString phrase = child<QLabel>(page.get(), "passphrase")->text();
        QCOMPARE(child<QLineEdit>(page.get(), "newPassEdit")->text(), phrase);
        QCOMPARE(child<QLineEdit>(page.get(), "confirmPassEdit")->text(), phrase);
        QVERIFY(!child<QLabel>(page.get(), "msg")->isVisible());
        QVERIFY(child<QPushButton>(page.get(), "saveBtn")->isVisible());
        QTest::mouseClick(child<QPushButton>(page.get(), "saveBtn"), Qt::LeftButton);
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.first().at(2).toString(), phrase);
    }

    void profileSaveResults_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("text"); // empty: the reply changes nothing
        // Says whether the message is expected in the palette's error colour. "storedName" is the
        // name in the user's record after the reply: typed was "Алиса Б", and "saved" is the one
        // status that may store it.
        QTest::addColumn<bool>("red");
        QTest::addColumn<QString>("storedName");
        QTest::newRow("saved") << QJsonObject {{"status", "saved"}} << "Настройки сохранены" << false
                               << "Алиса Б";
        QTest::newRow("wrong old password") << QJsonObject {{"status", "pwd_failed"}}
                                            << "Неправильный пароль текущего пользователя" << true << "Алиса";
        QTest::newRow("block password")
            << QJsonObject {{"status", "pwd_failed"}, {"error", "Block password can't be same as password"}}
            << "Пароль под принуждением должен отличаться от пароля аккаунта" << true << "Алиса";
        QTest::newRow("protocol error") << QJsonObject {{"status", "pwd_failed"}, {"error", "Protocol error"}}
                                        << "Неправильный пароль текущего пользователя" << true << "Алиса";
        // An error text the page doesn't know is shown as the server sent it, while "Protocol
        // error" in the row before is shown as a wrong password.
        QTest::newRow("other error") << QJsonObject {{"status", "pwd_failed"}, {"error", "rate limited"}}
                                     << "rate limited" << true << "Алиса";
        QTest::newRow("empty hash") << QJsonObject {{"status", "hash2_is_empty"}}
                                    << "Пустой пароль не может быть принят" << true << "Алиса";
        QTest::newRow("empty key") << QJsonObject {{"status", "priv_enc_is_empty"}}
                                   << "Пустой приватный ключ не может быть принят" << true << "Алиса";
        QTest::newRow("unknown status") << QJsonObject {{"status", "whatever"}} << "" << false << "Алиса";
    }
    void profileSaveResults()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, text);
        QFETCH(bool, red);
        QFETCH(QString, storedName);
        auto page = account();
        page->show();
        auto *name = child<QLineEdit>(page.get(), "nameEdit");
        auto *msg = child<QLabel>(page.get(), "msg");
        name->setText(QStringLiteral("Алиса Б"));
        child<QLineEdit>(page.get(), "oldPassEdit")->setText(QStringLiteral("old-password"));
        reply.insert("command", "account_props");
        page->showAccountSettingsChangeResult(&reply);
        // The record changes when the server confirms, not when the user types. After a refusal
        // the field therefore goes back to "Алиса" as well.
        QCOMPARE(m_own->name(), storedName);
        // An unknown status must leave the page alone: no message appears and the typed name stays
        // in its field, unlike a refusal, which puts the stored name back.
        if (text.isEmpty()) {
            QVERIFY(msg->isHidden());
            QCOMPARE(name->text(), QStringLiteral("Алиса Б"));
            return;
        }
        QCOMPARE(msg->text(), text);
        QVERIFY(!msg->isHidden());
        QCOMPARE(inErrorColour(msg), red);
        // The field shows the stored name; the password fields are emptied.
        QCOMPARE(name->text(), storedName);
        QVERIFY(child<QLineEdit>(page.get(), "oldPassEdit")->text().isEmpty());
    }

    void avatarFromAFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("warning");
        // Empty content tells the test to draw a real PNG itself; the other rows give the bytes to
        // write.
        QTest::newRow("png") << QByteArray() << QString();
        QTest::newRow("not a picture")
            << QByteArray("just some text") << QStringLiteral("Файл не является изображением");
        // A GIF declaring an 11267 by 1792 screen was decoded whole (seconds).
        const auto word
            = [](int value) { return QByteArray(1, char(value & 0xff)) + char(value >> 8 & 0xff); };
        // word() writes a number as two bytes, the low one first, as GIF stores sizes: 11267 is
        // 0x2C03 and becomes 03 2C, 1792 is 0x0700 and becomes 00 07. The file is tiny but claims
        // over 20 million pixels, so the size has to be judged from the header before any
        // decoding.
        QTest::newRow("too many pixels")
            << "GIF89a" + word(11267) + word(1792)
                + QByteArray::fromHex("800000ffffff00000021f90401000000002c00000000010001000002024401003b")
            << QStringLiteral("Изображение слишком большое. Выберите изображение поменьше.");
    }
    void avatarFromAFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, warning);
        const bool picture = content.isEmpty();
        // The unsuitable files are called .png too and so pass the dialog's filter. The refusal
        // then has to come from what is in the file, not from its name.
        const QString path
            = m_dir.filePath(picture ? QStringLiteral("face.png") : QStringLiteral("notes.png"));
        if (picture) {
            QImage image(300, 200, QImage::Format_ARGB32);
            image.fill(Qt::red);
            QVERIFY(image.save(path));
        } else {
            // The file object lives in this block so that its destructor writes out and closes the
            // file before the page reads it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(content);
        }
        auto page = account();
        auto *icon = child<ZkIconWidget>(page.get(), "icon");
        const QString initials = icon->text();
        QSignalSpy info(page.get(), &AccountWidget::saveUserInfo);
        // The answer is queued first, because selectIcon() asks for the file at once and the
        // scripted prompt replies in place of a person.
        m_prompt->chooseNext(path);
        page->selectIcon();
        QCOMPARE(m_prompt->seen().first().kind, UserPrompt::Kind::OpenFile);
        QCOMPARE(m_prompt->seen().first().filter, QStringLiteral("(*.png *.jpg)"));
        if (!picture) {
            // Gives work that might still be running in the background time to send something, so
            // the count of 0 isn't just taken too early.
            QTest::qWait(50);
            QCOMPARE(info.count(), 0);
            QCOMPARE(icon->text(), initials);
            QCOMPARE(m_prompt->seen().last().kind, UserPrompt::Kind::Warning);
            QCOMPARE(m_prompt->seen().last().text, warning);
            return;
        }
        // The picture is sent some time after selectIcon() returns. wait() only notices signals
        // that come while it runs, so a signal sent from inside selectIcon() would not satisfy it.
        QVERIFY(info.wait(QuorvelTest::kEventWait));
        const QString url = info.first().first().toJsonObject().value("dataUrl").toString();
        QVERIFY(url.startsWith(QLatin1String("data:image/png;base64,")));
        QImage sent;
        // Everything after the comma of the data URL is base64. Decoding it again proves that what
        // is sent is a readable picture, and that the 300 by 200 original has become a square of
        // 128 by 128.
        QVERIFY(sent.loadFromData(QByteArray::fromBase64(url.section(QLatin1Char(','), 1).toLatin1())));
        QCOMPARE(sent.size(), QSize(128, 128));
        QVERIFY(icon->pixmap() && !icon->pixmap()->isNull());
    }

    void administratorBlocks_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("inviteEnabled");
        QTest::addColumn<bool>("hiddenLogins");
        QTest::newRow("user") << false << true << false;
        QTest::newRow("administrator") << true << true << false;
        QTest::newRow("administrator, invitations off") << true << false << false;
        QTest::newRow("hidden logins") << true << true << true;
    }
    void administratorBlocks()
    {
        QFETCH(bool, admin);
        QFETCH(bool, inviteEnabled);
        QFETCH(bool, hiddenLogins);
        // The server's parameters must be in place before the page is built and loaded; the
        // administrator's tools are switched separately afterwards.
        m_parameters->setServerInfo(
            {{"ENABLE_ADMIN_INVITE", inviteEnabled}, {"HIDDEN_LOGINS", hiddenLogins}});
        auto page = account();
        page->setVisibleAdminTools(admin);
        QCOMPARE(!child<QWidget>(page.get(), "searchCodeWidget")->isHidden(), admin);
        // The search code needs just an administrator, while inviting a new team also needs the
        // server to allow it. The address of the server is hidden by HIDDEN_LOGINS and shown in
        // the other rows, whoever is signed in.
        QCOMPARE(!child<QWidget>(page.get(), "inviteNewTeamWidget")->isHidden(), admin && inviteEnabled);
        for (const char *name : {"serverAddressEdit", "serverAddressIcon", "serverAddressLabel"})
            QCOMPARE(child<QWidget>(page.get(), name)->isHidden(), hiddenLogins);
    }

    void searchCodeDialog_data()
    {
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expiry");
        // Built as local time and turned into seconds since the epoch for the reply. The dialog
        // converts back to local time, so "24.12.2026 09:05" is right in whatever time zone the
        // test runs.
        const QDateTime at(QDate(2026, 12, 24), QTime(9, 5));
        QTest::newRow("code and expiry")
            << QJsonObject {{"code", "AB12CD"}, {"expired_at", at.toSecsSinceEpoch()}} << "AB12CD"
            << "24.12.2026 09:05";
        QTest::newRow("no expiry") << QJsonObject {{"code", "AB12CD"}} << "AB12CD"
                                   << "";
        // Here the expiry is a text and not a number of seconds; the dialog must read both forms.
        // The missing code is shown as an empty one.
        QTest::newRow("no code") << QJsonObject {{"expired_at", "2026-12-24 09:05:00"}} << ""
                                 << "24.12.2026 09:05";
    }
    void searchCodeDialog()
    {
        QFETCH(QJsonObject, payload);
        QFETCH(QString, code);
        QFETCH(QString, expiry);
        auto page = account();
        page->responseUserSearchCode({{"command", "getNewUserSearchCode"}, {"payload", payload}});
        auto *dialog = page->findChild<UserSearchCode *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->code(), code);
        // A missing expiry leaves the sentence standing with nothing after the colon, so the text
        // is compared with its trailing space.
        QCOMPARE(child<QLabel>(dialog, "timeToLife")->text(),
                 QStringLiteral("Код действителен до: %1").arg(expiry));
        QTest::mouseClick(child<QPushButton>(dialog, "copy"), Qt::LeftButton);
        QCOMPARE(
            QApplication::clipboard()->text(),
            QStringLiteral("Вставьте этот код \"%1\" без кавычек в поле поиска на вкладе «Контакты» и вы "
                           "найдете пользователя, создавшего приглашение. Код действителен до: %2.")
                .arg(code, expiry));
        // The dialog is not gone the moment the click returns, so the test polls until the page
        // has no such child. It then looks for the notice that takes its place.
        QTRY_VERIFY(!page->findChild<UserSearchCode *>());
        auto *notice = page->findChild<QDialog *>(QStringLiteral("notice"));
        QVERIFY(notice);
        QVERIFY(notice->findChildren<QLabel *>().first()->text().contains(QStringLiteral("Код скопирован")));

        // A null payload is ignored; "Назад" copies nothing.
        page->responseUserSearchCode({{"command", "getNewUserSearchCode"}, {"payload", QJsonValue()}});
        QVERIFY(!page->findChild<UserSearchCode *>());
        // Without this the clipboard would still hold the text copied above, and the check after
        // cancelling would fail whatever "cancel" did.
        QApplication::clipboard()->clear();
        page->responseUserSearchCode({{"command", "getNewUserSearchCode"}, {"payload", payload}});
        QTest::mouseClick(child<QPushButton>(page->findChild<UserSearchCode *>(), "cancel"), Qt::LeftButton);
        QVERIFY(QApplication::clipboard()->text().isEmpty());
    }

    void inviteDialog_data()
    {
        QTest::addColumn<QString>("storedLanguage");
        QTest::addColumn<QString>("first");
        QTest::newRow("English interface") << "English"
                                           << "English";
        QTest::newRow("Russian interface") << "Russian"
                                           << "Русский";
        // The program has no German texts. Such a stored value falls back to English when the
        // dialog picks its first language.
        QTest::newRow("German reads as English") << "German"
                                                 << "English";
    }
    void inviteDialog()
    {
        QFETCH(QString, storedLanguage);
        QFETCH(QString, first);
        m_settings->setLanguage(storedLanguage);
        auto page = account();
        QSignalSpy watched(page.get(), &AccountWidget::newWatchedWidget);
        QSignalSpy invite(page.get(), &AccountWidget::sendInvite);
        page->trySendInvite();
        auto *dialog = page->findChild<EmailForInviteDialog *>();
        QVERIFY(dialog);
        // Every dialog the page opens is announced through newWatchedWidget, the signal the
        // section passes on to its dynamic-widget handler.
        QCOMPARE(watched.count(), 1);
        auto *combo = child<QComboBox>(dialog, "language");
        QCOMPARE(combo->currentText(), first);
        auto *send = child<QPushButton>(dialog, "send");
        auto *email = child<QLineEdit>(dialog, "email");
        QVERIFY(!send->isEnabled());
        // "New.Team@example" lacks the ending after a dot and is not yet an address. Adding ".org"
        // enables the button and clearing the field disables it again, so the check runs on each
        // edit.
        QTest::keyClicks(email, QStringLiteral("New.Team@example"));
        QVERIFY(!send->isEnabled());
        QTest::keyClicks(email, QStringLiteral(".org"));
        QVERIFY(send->isEnabled());
        email->clear();
        QVERIFY(!send->isEnabled());
        QTest::keyClicks(email, QStringLiteral("New.Team@example.org"));
        combo->setCurrentText(QStringLiteral("Русский"));
        QTest::mouseClick(send, Qt::LeftButton);
        QCOMPARE(invite.count(), 1);
        QCOMPARE(invite.first().at(0).toString(), QStringLiteral("New.Team@example.org"));
        // The language is sent as a number, 1 for "Русский". It follows the choice in the dialog:
        // the expected value is the same in all rows, whatever the interface language offered
        // first.
        QCOMPARE(invite.first().at(1).toInt(), 1);
    }

    void inviteReplies_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("success");
        QTest::newRow("0") << QJsonObject {{"error_code", 0}} << true;
        // The text "x" converts to the number 0 and therefore counts as success. null and a
        // missing field would convert to 0 too, yet must count as failures, so the page has to
        // look at the kind of value before converting it.
        QTest::newRow("not a number") << QJsonObject {{"error_code", "x"}} << true;
        QTest::newRow("5") << QJsonObject {{"error_code", 5}} << false;
        QTest::newRow("null") << QJsonObject {{"error_code", QJsonValue()}} << false;
        QTest::newRow("missing") << QJsonObject() << false;
    }
    void inviteReplies()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, success);
        auto page = account();
        page->responseSendInvite(reply);
        // Success and failure are told in different ways: a "notice" dialog that is a child of the
        // page, or an error prompt caught by m_prompt. Checking both also rules out that the two
        // appear together.
        QCOMPARE(page->findChild<QDialog *>(QStringLiteral("notice")) != nullptr, success);
        QCOMPARE(m_prompt->titles(), success ? QStringList() : QStringList({"Ошибка"}));
    }

    // ---- security page -----------------------------------------------

    void autoCollapseLoads_data()
    {
        QTest::addColumn<bool>("autoCollapse");
        // Timeouts are stored in milliseconds and shown in seconds, so 30000 reads as 30. The
        // stored 2500 would give 2 seconds, below what the box allows, and shows as its minimum of
        // 5. With the feature off the value is loaded all the same: 60000 shows as 60.
        QTest::addColumn<int>("storedTimeout");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("shownSeconds");
        QTest::newRow("30 s to the tray") << true << 30000 << 0 << 30;
        QTest::newRow("2.5 s is clamped") << true << 2500 << 1 << 5;
        QTest::newRow("off") << false << 60000 << 1 << 60;
    }
    void autoCollapseLoads()
    {
        QFETCH(bool, autoCollapse);
        QFETCH(int, storedTimeout);
        QFETCH(int, type);
        QFETCH(int, shownSeconds);
        m_settings->setAutoCollapse(autoCollapse);
        // Written straight under its key because setCollapseTimeout() takes whole seconds and
        // could not store a value such as 2500 ms.
        m_settings->setValue(QStringLiteral("%1collapseTimeout").arg(kOwnId), storedTimeout);
        m_settings->setCollapseType(Settings::CollapseType(type));
        SecurityWidget page(nullptr, m_settings.get());
        page.init();
        QCOMPARE(child<QGroupBox>(&page, "autoFoldingGroupBox")->isChecked(), autoCollapse);
        QCOMPARE(child<QSpinBox>(&page, "wrapToTrayBox")->value(), shownSeconds);
        QCOMPARE(child<QRadioButton>(&page, "taskPanelBtn")->isChecked(), type == 1);
        QCOMPARE(child<QSpinBox>(&page, "wrapToTrayBox")->isHidden(), !autoCollapse);
        QCOMPARE(child<QRadioButton>(&page, "taskPanelBtn")->isEnabled(), autoCollapse);
        // Filling the controls in init() changes them too. That must not look like an edit, so the
        // Save button has to stay hidden.
        QVERIFY(child<QPushButton>(&page, "saveBtn")->isHidden());
    }

    void autoCollapseSaves()
    {
        m_settings->setAutoCollapse(true);
        m_settings->setCollapseTimeout(30);
        m_settings->setCollapseType(Settings::Hide);
        SecurityWidget page(nullptr, m_settings.get());
        QSignalSpy updated(&page, &SecurityWidget::settingsUpdated);
        // The stored values have to be set before this, since init() copies them into the controls
        // and takes them as the state that later edits are compared with.
        page.init();
        auto *box = child<QGroupBox>(&page, "autoFoldingGroupBox");
        auto *spin = child<QSpinBox>(&page, "wrapToTrayBox");
        auto *save = child<QPushButton>(&page, "saveBtn");

        // Toggling off and on again shows the button and hides it again.
        box->setChecked(false);
        QVERIFY(!save->isHidden());
        box->setChecked(true);
        // The button depends on whether the page differs from what is stored, not on whether
        // something was touched. After switching off and on again nothing differs.
        QVERIFY(save->isHidden());
        spin->setValue(45);
        QVERIFY(!save->isHidden());
        QTest::mouseClick(child<QRadioButton>(&page, "taskPanelBtn"), Qt::LeftButton);
        QTest::mouseClick(save, Qt::LeftButton);
        // 45 entered as seconds comes back as 45000, since the getter returns milliseconds while
        // setCollapseTimeout(30) above took seconds.
        QCOMPARE(m_settings->getCollapseTimeout(), 45000);
        QCOMPARE(m_settings->getCollapseType(), Settings::Minimize);
        QCOMPARE(updated.count(), 1);
        QCOMPARE(child<QLabel>(&page, "msg")->text(), QStringLiteral("Настройки сохранены."));

        // Off writes only the flag; timeout and type stay.
        box->setChecked(false);
        spin->setValue(100);
        // Called directly and not through the button. The 100 in the box must not reach the
        // settings, because the feature is switched off at this moment.
        page.save();
        QCOMPARE(m_settings->getAutoCollapse(), false);
        QCOMPARE(m_settings->getCollapseTimeout(), 45000);
        QCOMPARE(m_settings->getCollapseType(), Settings::Minimize);
        QCOMPARE(updated.count(), 2);
    }

    // Regression: with the desktop's text larger the Save buttons' sheet kept
    // the height of the drawn caption and cut its lower edge.
    void captionsFitTheirButtons_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::newRow("text 1.5 times larger") << 1.5;
        QTest::newRow("text twice as large") << 2.0;
    }
    void captionsFitTheirButtons()
    {
        QFETCH(qreal, scale);
        QuorvelCommon::TextScale::setFactor(scale);
        // The factor applies to the whole program. A failed QVERIFY leaves the function early, so
        // the guard puts it back to 1 on every way out and the tests that follow keep their normal
        // text size.
        const auto restore = qScopeGuard([] { QuorvelCommon::TextScale::setFactor(1); });
        m_settings->setAutoCollapse(true);
        SecurityWidget page(nullptr, m_settings.get());
        page.init();
        page.resize(700, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Both Save buttons show once something is changed.
        child<QGroupBox>(&page, "autoFoldingGroupBox")->setChecked(false);
        // The account lock and the block password have a Save button each. Switching the group off
        // brings up the first, typing a password the second.
        QTest::keyClicks(child<QLineEdit>(&page, "passEdit"), QStringLiteral("x"));
        const QStringList names {"saveBtn", "saveBlockPass"};
        for (const QString &name : names) {
            auto *button = child<QPushButton>(&page, qPrintable(name));
            QTRY_VERIFY(button->isVisible());
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            // Asks the style how much room the style sheet leaves for the caption inside the
            // button. A line of text taller than that rectangle would be cut, although the button
            // itself may look high enough.
            const QRect contents
                = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            QVERIFY2(button->fontMetrics().height() <= contents.height(),
                     qPrintable(QStringLiteral("%1: a %2 px line in %3 px")
                                    .arg(name)
                                    .arg(button->fontMetrics().height())
                                    .arg(contents.height())));
            QVERIFY2(button->height() >= button->minimumSizeHint().height(), qPrintable(name));
        }
    }

    void updatesCheckBox()
    {
        m_settings->setUpdate(false);
        SecurityWidget page(nullptr, m_settings.get());
        page.init();
        auto *box = child<QCheckBox>(&page, "isUpdate");
        QVERIFY(!box->isChecked());
        box->setChecked(true);
        // This box has no Save button to wait for: ticking it is written to the settings at once.
        QVERIFY(m_settings->isUpdate());
    }

    void blockPasswordChecks_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("block");
        QTest::addColumn<QString>("confirm");
        // The rows follow the fields from top to bottom and then the comparisons, and the first
        // problem found is the one reported. In "no block" the confirmation is filled in but
        // differs, and still the missing password is what the message names.
        QTest::addColumn<QString>("error"); // empty: sent
        QTest::newRow("no current") << ""
                                    << "duress-1"
                                    << "duress-1"
                                    << "Введите текущий пароль";
        QTest::newRow("no block") << "alice-pass"
                                  << ""
                                  << "x"
                                  << "Введите пароль под принуждением";
        QTest::newRow("no confirmation") << "alice-pass"
                                         << "duress-1"
                                         << ""
                                         << "Введите подтверждение пароля под принуждением";
        QTest::newRow("differ") << "alice-pass"
                                << "duress-1"
                                << "duress-2"
                                << "Пароли под принуждением не совпадают";
        QTest::newRow("equal to the current")
            << "alice-pass"
            << "alice-pass"
            << "alice-pass"
            << "Пароль под принуждением не может совпадать с текущем паролем";
        QTest::newRow("space") << "alice-pass"
                               << "duress 1"
                               << "duress 1"
                               << "Недопустимые символы в пароле под принуждением";
        // Two characters are enough here, unlike on the profile page, where "abc" is refused as
        // too short.
        QTest::newRow("valid, no length rule") << "alice-pass"
                                               << "d1"
                                               << "d1"
                                               << "";
    }
    void blockPasswordChecks()
    {
        QFETCH(QString, current);
        QFETCH(QString, block);
        QFETCH(QString, confirm);
        QFETCH(QString, error);
        SecurityWidget page(nullptr, m_settings.get());
        page.init();
        QSignalSpy sent(&page, &SecurityWidget::saveBlockPass);
        auto *button = child<QPushButton>(&page, "saveBlockPass");
        // The passwords are typed, not set, because the button appears in answer to the user's
        // edits. An empty text types nothing, and the two other fields are then enough to bring
        // the button up.
        QTest::keyClicks(child<QLineEdit>(&page, "passEdit"), current);
        QTest::keyClicks(child<QLineEdit>(&page, "blockPassEdit"), block);
        QTest::keyClicks(child<QLineEdit>(&page, "confirmBlockPassEdit"), confirm);
        QVERIFY(!button->isHidden());
        page.setBlockPass();
        QVERIFY(button->isHidden());
        auto *status = child<QLabel>(&page, "statusBlockPass");
        if (error.isEmpty()) {
            QCOMPARE(sent.count(), 1);
            // Only the current password and the block password leave the page; the confirmation
            // has done its work by then. The button is hidden after the attempt, whether it was
            // sent or refused.
            QCOMPARE(sent.first(), QVariantList({current, block}));
        } else {
            QCOMPARE(sent.count(), 0);
            QCOMPARE(status->text(), error);
            QVERIFY(inErrorColour(status));
        }
    }

    void blockPasswordReplies_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("red");
        QTest::newRow("ok") << QJsonObject {{"status", "ok"}} << "Пароль под принуждением успешно изменен"
                            << false;
        QTest::newRow("wrong password")
            << QJsonObject {{"status", "wrong_password"}} << "Неверный текущий пароль" << true;
        // The status says "ok" but error code 1 outranks it, so the page must look at the code
        // before it trusts the status.
        QTest::newRow("error code 1 wins")
            << QJsonObject {{"status", "ok"}, {"error", "x"}, {"error_code", 1}} << "Неверный текущий пароль"
            << true;
        QTest::newRow("other") << QJsonObject {{"status", "error"}, {"error_code", 3}}
                               << "Неизвестная ошибка при сохранении пароля под принуждением" << true;
    }
    void blockPasswordReplies()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, text);
        QFETCH(bool, red);
        SecurityWidget page(nullptr, m_settings.get());
        page.onBlockPass(reply);
        auto *status = child<QLabel>(&page, "statusBlockPass");
        QCOMPARE(status->text(), text);
        QCOMPARE(inErrorColour(status), red);
    }

    void sessionRows()
    {
        SecurityWidget page(nullptr, m_settings.get());
        QSignalSpy asked(&page, &SecurityWidget::getSessionList);
        page.init();
        QCOMPARE(asked.count(), 1);
        // Three sessions: one without an id, the current one and a foreign one. The current one is
        // recognised by the first eight characters of the token and goes to its own view, the
        // other two to the list. An empty text is the beginning of every token, so a plain prefix
        // test would take the first entry for the current session.
        const QJsonArray sessions {
            QJsonObject {{"session_id", ""}, {"ip", "10.0.0.9"}, {"device_os", "Nowhere"}},
            QJsonObject {{"session_id", kToken.left(8)},
                         {"ip", "127.0.0.1"},
                         {"device_os", "MacOS"},
                         {"last_change", "2026-12-14 10:30:00"}},
            QJsonObject {{"session_id", "zzzzzzzz"}, {"ip", "10.0.0.2"}, {"device_os", "Linux"}}};
        page.onSessionList({{"command", "get_session_list"}, {"status", "ok"}, {"payload", sessions}});
        auto *current = child<SessionView>(&page, "currentSession");
        QCOMPARE(current->model().sessionId(), kToken.left(8));
        QCOMPARE(child<QLabel>(current, "lastChange")->text(), QStringLiteral("14.12.2026 10:30"));
        auto *list = child<ZKListWidget>(&page, "listSesson");
        QCOMPARE(list->count(), 2);
        auto *empty = qobject_cast<SessionView *>(list->itemWidget(list->item(0)));
        QCOMPARE(empty->model().ip(), QStringLiteral("10.0.0.9"));

        // One row's menu ends that session; "Очистить" all others.
        QSignalSpy terminate(&page, &SecurityWidget::requestTerminateSession);
        auto *other = qobject_cast<SessionView *>(list->itemWidget(list->item(1)));
        other->menu()->actions().first()->trigger();
        // A list with one id ends that session. An empty list, as sent by the clear button below,
        // stands for all sessions but the current one.
        QCOMPARE(terminate.last().first().toJsonArray(), QJsonArray({"zzzzzzzz"}));
        QTest::mouseClick(child<QPushButton>(&page, "clearSession"), Qt::LeftButton);
        QCOMPARE(terminate.last().first().toJsonArray(), QJsonArray());

        // A successful termination reloads; a failure warns and keeps the list.
        page.onTerminateSession({{"status", "error"}, {"error_code", 4}});
        // The refused termination must not touch the rows, since those sessions are still open on
        // the server. The user learns of it through the prompt with the error code.
        QCOMPARE(list->count(), 2);
        QCOMPARE(m_prompt->seen().last().text, QStringLiteral("Код ошибки: 4"));
        page.onTerminateSession({{"status", "ok"}});
        // The rows go at once, before the new list has come, and a second request is counted:
        // init() sent the first.
        QCOMPARE(list->count(), 0);
        QCOMPARE(asked.count(), 2);
        QTest::mouseClick(child<QPushButton>(&page, "clearSession"), Qt::LeftButton);
        // With no rows left the clear button has nothing to end and sends nothing, so the count
        // stays at the two requests made above.
        QCOMPARE(terminate.count(), 2);

        page.onSessionList({{"status", "error"}, {"error_code", 7}});
        QCOMPARE(m_prompt->titles().last(), QStringLiteral("Ошибка списка сессий"));
    }

    // ---- language page -----------------------------------------------

    void languageChoice_data()
    {
        // "saveShown" tells whether the last click leaves a language other than the one in use.
        // "System" and an empty value already count as English, so choosing English changes
        // nothing. "German" also offers English, but there it is a change and can be saved.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("clicks"); // r = Русский, e = English
        QTest::addColumn<bool>("saveShown");
        QTest::newRow("same language") << "English"
                                       << "e" << false;
        QTest::newRow("other language") << "English"
                                        << "r" << true;
        QTest::newRow("there and back") << "English"
                                        << "re" << false;
        QTest::newRow("Russian stored") << "Russian"
                                        << "e" << true;
        QTest::newRow("German offers English") << "German"
                                               << "e" << true;
        QTest::newRow("System reads as English") << "System"
                                                 << "e" << false;
        QTest::newRow("empty reads as English") << ""
                                                << "r" << true;
    }
    void languageChoice()
    {
        QFETCH(QString, stored);
        QFETCH(QString, clicks);
        QFETCH(bool, saveShown);
        m_settings->setLanguage(stored);
        ChoiceOfLanguageWidget page(nullptr, m_settings.get());
        page.show();
        // Clicks near the left edge, where the round mark is. A radio button reacts only inside
        // its mark and text, and in a wide layout the middle of the widget can lie outside both.
        for (const QChar click : clicks)
            QTest::mouseClick(child<QRadioButton>(&page, click == QLatin1Char('r') ? "rus" : "en"),
                              Qt::LeftButton, {}, QPoint(5, 5));
        auto *save = child<QPushButton>(&page, "save");
        QCOMPARE(!save->isHidden(), saveShown);
        if (!saveShown)
            return;
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(m_settings->getLanguage(),
                 clicks.endsWith(QLatin1Char('r')) ? QStringLiteral("Russian") : QStringLiteral("English"));
        QCOMPARE(m_prompt->seen().size(), 1);
        QCOMPARE(m_prompt->seen().first().kind, UserPrompt::Kind::Information);
        QCOMPARE(m_prompt->seen().first().text,
                 QStringLiteral("Для того, чтобы изменения вступили в силу, перезапустите приложение"));
        QVERIFY(save->isHidden());
        // What was saved is now the language to compare with. Clicking the same entry again is
        // therefore no change, and the button must not come back.
        QTest::mouseClick(child<QRadioButton>(&page, clicks.endsWith(QLatin1Char('r')) ? "rus" : "en"),
                          Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(save->isHidden());
    }

    // "Оформление": a choice takes effect at once, without a restart, and
    // the page of the next start shows it; "Как в системе" follows the
    // desktop again.
    void colourSchemeChoice()
    {
        // No desktop portal here: the desktop's scheme is the platform's light one.
        DesktopColourScheme colours(DesktopColourScheme::Choice::System, nullptr,
                                    DesktopPortalReader::none());
        // Makes this object the one the page's choice acts on. The palette checked below belongs
        // to the whole program, not to a single widget.
        colours.makeActive();
        QCOMPARE(QuorvelCommon::Palette::scheme(), QuorvelCommon::Palette::Scheme::Light);
        {
            ChoiceOfLanguageWidget page(nullptr, m_settings.get());
            page.show();
            QVERIFY(child<QRadioButton>(&page, "colourSchemeSystem")->isChecked());
            QTest::mouseClick(child<QRadioButton>(&page, "colourSchemeDark"), Qt::LeftButton, {},
                              QPoint(5, 5));
            QCOMPARE(QuorvelCommon::Palette::scheme(), QuorvelCommon::Palette::Scheme::Dark);
            QCOMPARE(m_settings->getColourScheme(), QStringLiteral("dark"));
        }
        // A second page built on the same settings stands for the next start of the program. It
        // has to read "dark" from them, as nothing else passes from the first page to this one.
        ChoiceOfLanguageWidget again(nullptr, m_settings.get());
        again.show();
        QVERIFY(child<QRadioButton>(&again, "colourSchemeDark")->isChecked());
        QTest::mouseClick(child<QRadioButton>(&again, "colourSchemeSystem"), Qt::LeftButton, {},
                          QPoint(5, 5));
        // Going back to the desktop's scheme also leaves the palette light for the tests that
        // follow.
        QCOMPARE(QuorvelCommon::Palette::scheme(), QuorvelCommon::Palette::Scheme::Light);
        QCOMPARE(m_settings->getColourScheme(), QStringLiteral("system"));
    }

    // ---- menu and section --------------------------------------------

    void menuKeepsOneEntryChecked()
    {
        SettingsWidget menu(nullptr, m_settings.get(), m_parameters.get());
        QSignalSpy security(&menu, &SettingsWidget::openSecurityWidget);
        QSignalSpy account(&menu, &SettingsWidget::openAccountWidget);
        const QList<QPushButton *> entries {
            child<QPushButton>(&menu, "account"), child<QPushButton>(&menu, "security"),
            child<QPushButton>(&menu, "choiceOfLanguage"), child<QPushButton>(&menu, "calls")};
        // Writes the four entries as one text with "x" for a checked one, so ".x.." says that the
        // second is chosen and no other is. One comparison thus covers both halves of the rule.
        const auto checked = [&entries] {
            QString result;
            for (QPushButton *entry : entries)
                result += entry->isChecked() ? QLatin1Char('x') : QLatin1Char('.');
            return result;
        };
        QCOMPARE(checked(), QStringLiteral("x..."));
        QTest::mouseClick(entries.at(0), Qt::LeftButton);
        QCOMPARE(checked(), QStringLiteral("x..."));
        // The profile is open from the start, so clicking its entry must neither uncheck it nor
        // ask for the page again.
        QCOMPARE(account.count(), 0);
        QTest::mouseClick(entries.at(1), Qt::LeftButton);
        QTest::mouseClick(entries.at(1), Qt::LeftButton);
        QCOMPARE(checked(), QStringLiteral(".x.."));
        // Two clicks but one signal: the second finds the entry already chosen.
        QCOMPARE(security.count(), 1);
        QTest::mouseClick(entries.at(3), Qt::LeftButton);
        QCOMPARE(checked(), QStringLiteral("...x"));
    }

    // The chosen entry's picture is drawn white on its blue, the others grey
    // on white, whichever entry was chosen first.
    void menuPicturesFollowTheChoice()
    {
        SettingsWidget menu(nullptr, m_settings.get(), m_parameters.get());
        menu.resize(320, 400);
        menu.show();
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        const QStringList names {"account", "security", "choiceOfLanguage", "calls"};
        // Pixels of the picture's column that are white (on the chosen entry)
        // or the pictures' grey (on the others): the background is blue or white.
        const auto pictureLooks = [&menu](const QString &name) {
            auto *entry = menu.findChild<QPushButton *>(name);
            const QImage image = entry->grab().toImage();
            int white = 0;
            int grey = 0;
            for (int y = 0; y < image.height(); ++y) {
                // The first 90 pixels hold the picture and leave out most of the caption, whose
                // colours would otherwise be counted too.
                for (int x = 0; x < 90 && x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.red() > 235 && c.green() > 235 && c.blue() > 235)
                        ++white;
                    else if (qAbs(c.red() - 138) < 30 && qAbs(c.green() - 148) < 30
                             && qAbs(c.blue() - 160) < 30)
                        ++grey;
                }
            }
            // On the chosen entry the picture is white, so more than 20 white and fewer than 10
            // grey pixels are asked for. On the others the background itself is white and proves
            // nothing, so just the grey is counted. The margins allow for the blended pixels at
            // the picture's edges.
            return entry->isChecked() ? (white > 20 && grey < 10) : (grey > 20);
        };
        // Each of the four entries is chosen in turn and all four pictures are looked at each
        // time, 16 checks in all. A picture that kept its white look after another entry was
        // chosen would be found this way.
        for (const QString &chosen : names) {
            QTest::mouseClick(menu.findChild<QPushButton *>(chosen), Qt::LeftButton);
            for (const QString &name : names)
                QVERIFY2(pictureLooks(name), qPrintable(chosen + QStringLiteral(" chosen: ") + name));
        }
    }

    void versionLabels_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QJsonObject>("serverInfo");
        // The tooltip is the start of the session token: five characters, the whole token when it
        // is shorter, or a fixed text when there is none. The server's version shows as "null"
        // until its parameters have arrived.
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("serverText");
        QTest::newRow("before the server's parameters")
            << kToken << QJsonObject() << kToken.left(5) << "Версия сервера: null";
        QTest::newRow("short token") << "abc" << QJsonObject {{"SERVER_VERSION", "v2.5.0"}} << "abc"
                                     << "Версия сервера: 2.5.0";
        QTest::newRow("no token") << "" << QJsonObject() << "Неизвестная сессия"
                                  << "Версия сервера: null";
    }
    void versionLabels()
    {
        QFETCH(QString, token);
        QFETCH(QJsonObject, serverInfo);
        QFETCH(QString, tooltip);
        QFETCH(QString, serverText);
        m_settings->setSession(token);
        if (!serverInfo.isEmpty())
            m_parameters->setServerInfo(serverInfo);
        else
            m_parameters = std::make_unique<Parameters>(m_dir.filePath(QStringLiteral("no-update")));
        m_parameters->setId(kOwnId);
        SettingsWidget menu(nullptr, m_settings.get(), m_parameters.get());
        // As the program sets it.
        SettingsWidget::setVersionText(
            [] { return ShownVersion::text(QCoreApplication::applicationDirPath()); });
        // Needed because the text source is set after the menu was built; the labels are written
        // again from it here.
        menu.updateVersion();
        QCOMPARE(child<QLabel>(&menu, "quorvelVersion")->text(),
                 QStringLiteral("Версия Quorvel: 3.8.7, выпуск %1").arg(InstalledVersion::buildRelease()));
        QCOMPARE(child<QLabel>(&menu, "serverVersion")->text(), serverText);
        QCOMPARE(menu.getSession(), tooltip);
    }

    // Regression: the update banner offered "version 2" under "3.8.7", and
    // after the update was installed Settings still read "3.8.7": the
    // release installed is the release shown.
    void shownVersionIsTheInstalledRelease()
    {
        // An installation: the program's folder inside its root, where the
        // installer records the release it installed.
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkdir(QStringLiteral("bin")));
        const QString program = root.filePath(QStringLiteral("bin"));
        // No release has been recorded in this folder yet, so the one the program was built with
        // is shown.
        QCOMPARE(ShownVersion::text(program),
                 QStringLiteral("3.8.7, выпуск %1").arg(InstalledVersion::buildRelease()));
        // One above the built release, so the two can't be mistaken for each other: the text has
        // to change once the record is written, although the program itself stays the same.
        const quint64 next = InstalledVersion::buildRelease() + 1;
        QVERIFY(InstalledVersion::write(program, next));
        QCOMPARE(ShownVersion::text(program), QStringLiteral("3.8.7, выпуск %1").arg(next));
    }

    void sectionWiresPagesToTheLink()
    {
        QStringList frames;
        WSClient link(m_settings.get(), m_parameters.get(), nullptr, m_store.get());
        // Collects the outgoing frames in the list. Replies are played in through
        // onTextMessageReceived(), so both directions are tested without a server.
        link.setFrameSink([&frames](const QString &frame) { frames << frame; });
        CountingCallback callback;
        SettingsSection section(&callback, &link, {m_store.get(), m_settings.get(), m_parameters.get()});
        const IAppSectionHandler::Data data = section.load();
        QCOMPARE(data.info->title(), QStringLiteral("Настройки"));
        QCOMPARE(data.info->icon(),
                 QStringLiteral("image://icons/style/newStyle/pics/panel/properties_new_active.png"));
        QCOMPARE(data.rightWidget, section.pages());
        QCOMPARE(section.pages()->currentWidget(), section.accountPage());

        // Activation loads the profile.
        section.setActive(true);
        // Nothing but setActive() has been called on the section between load() and this check, so
        // the filled login field shows that activation is what loads the account.
        QCOMPARE(child<QLineEdit>(section.accountPage(), "loginEdit")->text(), QStringLiteral("alice"));

        // The security entry shows page 1 and asks for the sessions.
        QTest::mouseClick(child<QPushButton>(section.menu(), "security"), Qt::LeftButton);
        // The pages get their places as they are opened. Security is second here and calls comes
        // last with index 3, which holds just because this test clicks the entries in that order.
        QCOMPARE(section.pages()->currentIndex(), 1);
        QCOMPARE(framesOf(frames, "get_session_list").size(), 1);
        link.onTextMessageReceived(
            QStringLiteral(R"({"command":"get_session_list","status":"ok","payload":[{"session_id":"%1"}]})")
                .arg(kToken.left(8)));
        // The reply went in at the link and is read from the page, which proves the wiring between
        // the two and not just the page's own handling.
        QCOMPARE(child<SessionView>(section.securityPage(), "currentSession")->model().sessionId(),
                 kToken.left(8));
        section.securityPage()->save();
        // Saving on the page has to pass through the section to the application's callback, once
        // for one save.
        QCOMPARE(callback.count, 1);

        QTest::mouseClick(child<QPushButton>(section.menu(), "choiceOfLanguage"), Qt::LeftButton);
        QCOMPARE(section.pages()->currentWidget(), section.languagePage());
        QTest::mouseClick(child<QPushButton>(section.menu(), "calls"), Qt::LeftButton);
        QCOMPARE(section.pages()->currentIndex(), 3);

        // The profile's requests and the server's replies.
        QTest::mouseClick(child<QPushButton>(section.accountPage(), "userSearchCode"), Qt::LeftButton);
        QCOMPARE(framesOf(frames, "getNewUserSearchCode"), QStringList({"{}"}));
        // Exit asks first: a closed question signs nobody out.
        QTest::mouseClick(child<QPushButton>(section.accountPage(), "exitBtn"), Qt::LeftButton);
        QCOMPARE(m_prompt->titles().last(), QStringLiteral("Выход"));
        // Lets waiting events run, so a logout sent with a delay would already be in the list when
        // it is checked for being empty.
        QTest::qWait(0);
        QVERIFY(framesOf(frames, "logout").isEmpty());
        // The answer is given in advance for the next question alone. The click before had no
        // answer waiting, which counts as closing the question.
        m_prompt->clickNext(QStringLiteral("Выйти"));
        QTest::mouseClick(child<QPushButton>(section.accountPage(), "exitBtn"), Qt::LeftButton);
        QTRY_COMPARE(framesOf(frames, "logout"), QStringList({R"({"id":"1"})"}));
        link.onTextMessageReceived(
            QStringLiteral(R"({"command":"account_props","status":"hash2_is_empty"})"));
        QCOMPARE(child<QLabel>(section.accountPage(), "msg")->text(),
                 QStringLiteral("Пустой пароль не может быть принят"));

        // Dialogs of the pages reach the dynamic-widget handler.
        RecordingWidgetHandler handler;
        section.dynamicWidgetHandler = &handler;
        section.accountPage()->trySendInvite();
        // The handler is set after the profile page was built, so the one widget it has seen is
        // the invitation dialog.
        QCOMPARE(handler.widgets.size(), 1);

        // A logout resets the profile.
        section.reset();
        QVERIFY(child<QLineEdit>(section.accountPage(), "loginEdit")->text().isEmpty());
    }

    // The first visit builds the menu and the profile; each other page comes
    // with the first click on its entry, and reaches the dynamic-widget
    // handler then.
    void pagesBuiltWhenFirstOpened_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("pageClass");
        QTest::addColumn<QStringList>("requests");
        QTest::newRow("security") << "security"
                                  << "SecurityWidget" << QStringList {"get_session_list"};
        QTest::newRow("language") << "choiceOfLanguage"
                                  << "ChoiceOfLanguageWidget" << QStringList();
        QTest::newRow("calls") << "calls"
                               << "CallsSettingsWidget" << QStringList();
    }
    void pagesBuiltWhenFirstOpened()
    {
        QFETCH(QString, entry);
        QFETCH(QString, pageClass);
        QFETCH(QStringList, requests);
        QStringList frames;
        WSClient link(m_settings.get(), m_parameters.get(), nullptr, m_store.get());
        // Keeps only the command in front of the "=", as this test cares about which requests are
        // made and not about what they contain.
        link.setFrameSink(
            [&frames](const QString &frame) { frames << frame.section(QLatin1Char('='), 0, 0); });
        CountingCallback callback;
        SettingsSection section(&callback, &link, {m_store.get(), m_settings.get(), m_parameters.get()});
        RecordingWidgetHandler handler;
        // Set before load(), so a page built too early would land in the handler's list and break
        // the comparison below.
        section.dynamicWidgetHandler = &handler;
        section.load();
        section.setActive(true);
        // A logout before any other page was opened builds none either.
        section.reset();
        QCOMPARE(section.pages()->count(), 1);
        QCOMPARE(section.pages()->currentWidget(), section.accountPage());
        // Drops whatever loading and activation have sent. The list then holds just what opening
        // the page asks for.
        frames.clear();

        QTest::mouseClick(child<QPushButton>(section.menu(), entry.toLatin1().constData()), Qt::LeftButton);
        QCOMPARE(section.pages()->count(), 2);
        QWidget *page = section.pages()->currentWidget();
        // The class name comes from Qt's meta-object, so the test needs no accessor for the page,
        // and a renamed class has to be renamed in the data rows too.
        QCOMPARE(QString::fromLatin1(page->metaObject()->className()), pageClass);
        // The section is never shown in this test, so isVisible() would be false in any case. This
        // asks whether the page would be seen if its container were.
        QVERIFY(page->isVisibleTo(section.pages()));
        QCOMPARE(handler.widgets, QList<QWidget *>({page}));
        QCOMPARE(frames, requests);

        // Opened again: the same page, nothing built anew.
        QTest::mouseClick(child<QPushButton>(section.menu(), "account"), Qt::LeftButton);
        QCOMPARE(section.pages()->currentWidget(), section.accountPage());
        QTest::mouseClick(child<QPushButton>(section.menu(), entry.toLatin1().constData()), Qt::LeftButton);
        // The pointer must be the same as before: a page built anew would lose what the user had
        // entered, send its requests again and be reported twice.
        QCOMPARE(section.pages()->currentWidget(), page);
        QCOMPARE(section.pages()->count(), 2);
        QCOMPARE(handler.widgets.size(), 1);
    }

    // Draws every page and dialog; with QUORVEL_GRAB_DIR set they are kept
    // as pictures there to be looked at.
    // Regression: the scroll bars of the menu, the profile and the Security
    // page drew the style's arrow buttons, too narrow for their arrows: an
    // odd corner mark at the bottom of the pane. They are a groove and a
    // handle, as the other scroll bars of the client.
    void scrollBarsHaveNoArrowButtons()
    {
        CountingCallback callback;
        WSClient link(m_settings.get(), m_parameters.get(), nullptr, m_store.get());
        link.setFrameSink([](const QString &) {});
        SettingsSection section(&callback, &link, {m_store.get(), m_settings.get(), m_parameters.get()});
        section.setActive(true);
        QWidget frame;
        auto *layout = new QHBoxLayout(&frame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(section.menu());
        layout->addWidget(section.pages(), 1);
        // Far lower than the pages need. The scroll bars have to appear, or there would be nothing
        // to measure.
        frame.resize(900, 240);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        const auto checkArrows = [](QScrollArea *area, const QString &name) {
            QScrollBar *bar = area->verticalScrollBar();
            QTRY_VERIFY2(bar->isVisible(), qPrintable(name));
            QStyleOptionSlider option;
            option.initFrom(bar);
            option.orientation = bar->orientation();
            option.minimum = bar->minimum();
            option.maximum = bar->maximum();
            option.sliderPosition = bar->sliderPosition();
            option.sliderValue = bar->value();
            option.pageStep = bar->pageStep();
            option.singleStep = bar->singleStep();
            // The option is filled by hand from the bar, because the style works out the parts of
            // a scroll bar from the option alone. The parts for the arrow buttons must be asked
            // for here to be found at all.
            option.subControls = QStyle::SC_All;
            for (const QStyle::SubControl arrow :
                 {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine}) {
                const QRect place = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar);
                // A style sheet that does away with the arrow buttons leaves them no height, so a
                // positive height means there is still one to draw. The message gives its size.
                QVERIFY2(place.height() <= 0,
                         qPrintable(QStringLiteral("%1: an arrow button of %2x%3 px")
                                        .arg(name)
                                        .arg(place.width())
                                        .arg(place.height())));
            }
        };
        checkArrows(section.menu()->findChild<QScrollArea *>(), QStringLiteral("menu"));
        QTest::mouseClick(child<QPushButton>(section.menu(), "account"), Qt::LeftButton);
        checkArrows(section.accountPage()->findChild<QScrollArea *>(), QStringLiteral("profile"));
        QTest::mouseClick(child<QPushButton>(section.menu(), "security"), Qt::LeftButton);
        checkArrows(section.securityPage()->findChild<QScrollArea *>(), QStringLiteral("security"));
    }

    void pagesDraw()
    {
        // Empty when the variable isn't set. The test then still draws each page and fails on an
        // empty picture, but writes no files.
        const QString folder = qEnvironmentVariable("QUORVEL_GRAB_DIR");
        m_settings->setAutoCollapse(true);
        m_parameters->setServerInfo({{"ENABLE_ADMIN_INVITE", true}, {"SERVER_VERSION", "v2.5.0"}});
        CountingCallback callback;
        WSClient link(m_settings.get(), m_parameters.get(), nullptr, m_store.get());
        link.setFrameSink([](const QString &) {});
        SettingsSection section(&callback, &link, {m_store.get(), m_settings.get(), m_parameters.get()});
        // Shows the administrator's blocks, which would otherwise be hidden and missing from the
        // pictures.
        section.setVisibleAdminTools(true);
        section.setActive(true);
        const auto keep = [&folder](QWidget *widget, const QString &name) {
            widget->adjustSize();
            const QPixmap picture = widget->grab();
            QVERIFY(!picture.isNull());
            if (!folder.isEmpty())
                QVERIFY(picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
        };
        QWidget frame;
        auto *layout = new QHBoxLayout(&frame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(section.menu());
        layout->addWidget(section.pages(), 1);
        frame.resize(1100, 760);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        const QStringList names {"account", "security", "choiceOfLanguage", "calls"};
        for (const QString &name : names) {
            QTest::mouseClick(child<QPushButton>(section.menu(), qPrintable(name)), Qt::LeftButton);
            // The request for the sessions ends in the empty sink and is never answered, so a
            // reply is handed to the page directly. Without it the picture would show an empty
            // list.
            if (name == QLatin1String("security")) {
                section.securityPage()->onSessionList(
                    {{"status", "ok"},
                     {"payload",
                      QJsonArray({QJsonObject {{"session_id", kToken.left(8)},
                                               {"ip", "127.0.0.1"},
                                               {"device_os", "MacOS"},
                                               {"last_change", "2026-12-14 10:30:00"}},
                                  QJsonObject {{"session_id", "zzzzzzzz"},
                                               {"ip", "10.0.0.2"},
                                               {"device_os", "Linux"},
                                               {"last_change", "2026-12-13 18:02:00"}}})}});
            }
            // Gives the layouts and the first painting a moment to settle before the picture is
            // taken.
            QTest::qWait(20);
            keep(&frame, QStringLiteral("page-") + name);
        }
        // The security page scrolled to the block of security codes.
        QTest::mouseClick(child<QPushButton>(section.menu(), "security"), Qt::LeftButton);
        auto *codes = section.securityPage()->findChild<QWidget *>(QStringLiteral("contactKeysBox"));
        QVERIFY(codes);
        // Widgets further down a scroll area are not in the picture of the window, so this block
        // is scrolled into view and kept as a picture of its own.
        section.securityPage()->findChild<QScrollArea *>()->ensureWidgetVisible(codes);
        QTest::qWait(20);
        keep(&frame, QStringLiteral("page-security-codes"));
        // The reply carries no "command" here: the page reads nothing but the payload, as the link
        // has sorted the replies by command before.
        section.accountPage()->responseUserSearchCode(
            {{"payload", QJsonObject {{"code", "K7Q2M9XW4HTA"}, {"expired_at", "2026-12-15 14:00:00"}}}});
        keep(section.accountPage()->findChild<UserSearchCode *>(), QStringLiteral("dialog-search-code"));
        section.accountPage()->trySendInvite();
        keep(section.accountPage()->findChild<EmailForInviteDialog *>(), QStringLiteral("dialog-invite"));
    }
};

// Widgets can't exist without a QApplication, so this suite uses the variant with a GUI, unlike
// the server tests.
QUORVEL_TEST_MAIN(TestSettingsPages)
#include "tst_settings_pages.moc"
