/*
 * Builds the security and language settings pages over a store made from a short policy text, then
 * checks what the pages show, close, mark and save. A test normally passes its policy to
 * storeUnder(), which writes it to a file, reads it back as an OrganisationPolicy and returns a
 * Settings store for the page. Stored user values that should clash with the policy are written
 * after that call and before the page is built. SecurityWidget gets an init() call before its
 * controls are looked up, while the language page is used straight after construction. Parameters
 * is rebuilt before every test run, and stores and pages only receive a raw pointer to it.
 */
#include "ChoiceOfLanguageWidget.h"
#include "OrganisationPolicy.h"
#include "Parameters.h"
#include "SecurityWidget.h"
#include "Settings.h"
#include "TestRunner.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>

using QuorvelSettings::OrganisationPolicy;
using QuorvelSettings::Parameters;
using QuorvelSettings::Settings;

namespace {

// Also the prefix of a user's own keys in the store: with 5, the time is kept under
// "5collapseTimeout".
constexpr int kPolicyUser = 5;

// Looks the child up by object name at any depth. A missing name or wrong type ends the whole test
// program through qFatal, so callers use the result without a null check.
template<class T> T *policyChild(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// The marks of the page that are shown, by their texts.
QStringList shownMarks(QWidget &page)
{
    QStringList texts;
    for (QLabel *label : page.findChildren<QLabel *>(QStringLiteral("lockedMark"))) {
        // isVisibleTo() tells whether the label would be seen if the page were shown. Plain
        // isVisible() would be false for every label here, as the pages are normally never shown.
        if (label->isVisibleTo(&page))
            texts << label->text();
    }
    return texts;
}

} // namespace

// The settings pages under the organisation's policy: a locked setting is
// shown as set by the organisation and cannot be changed there.
class TestSettingsPolicy : public QObject
{
    Q_OBJECT

private:
    // Holds the policy file and the path given to Parameters; the directory is removed with the
    // test object.
    QTemporaryDir m_dir;
    // A member because installTranslator() keeps only the pointer, so the translator has to
    // outlive the tests.
    QTranslator m_english;
    std::unique_ptr<Parameters> m_parameters;

    // Needs m_parameters to be set, so it may be called only once init() has run. Returns null if
    // the policy file cannot be opened. Every call reuses the same path, which is why
    // effectivePolicyIsShown() can rebuild that path for its expected texts.
    std::unique_ptr<Settings> storeUnder(const QByteArray &content)
    {
        const QString path = m_dir.filePath(QStringLiteral("policy.conf"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return nullptr;
        file.write(content);
        // Closing flushes the text to disk before readFile() opens the same path.
        file.close();
        auto store = std::make_unique<Settings>(m_parameters.get(), OrganisationPolicy::readFile(path));
        // Runs before the store is handed out, so a test must write its user values afterwards.
        // The policy is not affected: the tests still read its values from the cleared store.
        store->clear();
        return store;
    }

private Q_SLOTS:
    // Qt Test runs this once, before the other slots, and skips them if a check here fails. The
    // translator goes in first because the expected texts are the English ones.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_english.load(QStringLiteral(":/translations/en.qm")));
        QCoreApplication::installTranslator(&m_english);
    }

    // Runs before each test and also before each data row, so server information set for one row
    // does not reach the next.
    void init()
    {
        m_parameters = std::make_unique<Parameters>(m_dir.filePath(QStringLiteral("no-update")));
        m_parameters->setId(kPolicyUser);
    }

    // The time is a maximum: a longer one is refused with the reason; the switch stays on.
    void lockedAutoLockTime()
    {
        auto store = storeUnder("collapseTimeout=60\n[Locked]\nkeys=collapseTimeout\n");
        // The user's stored choices contradict the policy on purpose: switched off, and a time
        // above 60 s whether 200000 is taken as seconds or milliseconds. The page must still show
        // the switch on and 60.
        store->setAutoCollapse(false);
        store->setValue(QStringLiteral("%1collapseTimeout").arg(kPolicyUser), 200000);
        SecurityWidget page(nullptr, store.get(), m_parameters.get());
        page.init();
        auto *group = policyChild<QGroupBox>(&page, "autoFoldingGroupBox");
        auto *spin = policyChild<QSpinBox>(&page, "wrapToTrayBox");
        auto *save = policyChild<QPushButton>(&page, "saveBtn");
        QVERIFY(group->isChecked());
        QCOMPARE(spin->value(), 60);
        QCOMPARE(shownMarks(page), QStringList {"at most 60 s, set by your organisation"});
        QCOMPARE(spin->accessibleDescription(), QStringLiteral("at most 60 s, set by your organisation"));

        // Switching off goes back at once and offers nothing to save.
        group->setChecked(false);
        QVERIFY(group->isChecked());
        // isHidden() looks at the button's own hidden state, so it gives an answer without showing
        // the page.
        QVERIFY(save->isHidden());
        // A longer time typed in is refused with the reason, never taken as another number.
        auto *message = policyChild<QLabel>(&page, "msg");
        // With the old text selected, the typed digits replace 60 instead of being added to it.
        spin->selectAll();
        // The digits arrive one by one, so the box can pass through 6 and 60, both allowed, before
        // 600 is refused. Reading back 600 also proves that the box's range goes beyond the
        // policy's maximum; otherwise the last digit would not be accepted.
        QTest::keyClicks(spin, QStringLiteral("600"));
        QCOMPARE(spin->value(), 600);
        QVERIFY(save->isHidden());
        QVERIFY(message->isVisibleTo(&page));
        QCOMPARE(message->text(), QStringLiteral("At most 60 s: set by your organisation."));
        // The box counts in seconds and the getter in milliseconds, so 60 s is 60000 here. The
        // refused 600 has not reached the store.
        QCOMPARE(store->getCollapseTimeout(), 60000);
        // Pictures are taken only when the variable names a directory, which must already exist
        // because save() does not create it.
        if (!qEnvironmentVariableIsEmpty("QUORVEL_SHOT_DIR")) {
            page.resize(900, 700);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            page.grab().save(qEnvironmentVariable("QUORVEL_SHOT_DIR")
                             + QStringLiteral("/settings-refused.png"));
        }
        // A shorter time is the user's to choose.
        spin->setValue(20);
        QVERIFY(!message->isVisibleTo(&page));
        QVERIFY(!save->isHidden());
        QTest::mouseClick(save, Qt::LeftButton);
        // 20 s becomes 20000 ms. The switch stays on although the user's own value was set to
        // false at the start.
        QCOMPARE(store->getCollapseTimeout(), 20000);
        QVERIFY(store->getAutoCollapse());
    }

    // The page says what the policy sets and locks, from which file and line,
    // and what it refused.
    void effectivePolicyIsShown()
    {
        auto store = storeUnder("servers=a.example.org, b.example.org:8443\ncollapseTimeout=120\n"
                                "isUpdate=perhaps\n[Locked]\nkeys=servers, collapseTimeout\n");
        const QString path = m_dir.filePath(QStringLiteral("policy.conf"));
        SecurityWidget page(nullptr, store.get(), m_parameters.get());
        page.init();
        auto *summary = policyChild<QWidget>(&page, "policySummary");
        QVERIFY(summary->isVisibleTo(&page));
        QCOMPARE(policyChild<QLabel>(summary, "policyFiles")->text(),
                 QStringLiteral("Files read: %1").arg(path));
        const QStringList lines
            = policyChild<QLabel>(summary, "policyLines")->text().split(QLatin1Char('\n'));
        // The order is part of the check, with the refusal after the settings. The parentheses
        // around the list are needed because QCOMPARE is a macro and would split its arguments at
        // the commas inside the braces.
        QCOMPARE(
            lines,
            (QStringList {
                QStringLiteral("servers = a.example.org, b.example.org:8443: locked (%1, line 1)").arg(path),
                QStringLiteral("autoCollapse = true: locked, follows from another key"),
                QStringLiteral("collapseTimeout = 120: locked (%1, line 2)").arg(path),
                QStringLiteral("isUpdate = false: locked, a safe value in place of a refused line"),
                QStringLiteral("Refused: %1:3: invalid value of \"isUpdate\"").arg(path)}));
        if (!qEnvironmentVariableIsEmpty("QUORVEL_SHOT_DIR")) {
            page.resize(900, 1400);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            page.grab().save(qEnvironmentVariable("QUORVEL_SHOT_DIR")
                             + QStringLiteral("/settings-policy.png"));
        }
    }

    // Without a policy file there is nothing to show.
    void noPolicyNoSummary()
    {
        // A default-constructed policy stands for no file at all, so storeUnder() is not used.
        Settings store(m_parameters.get(), OrganisationPolicy());
        SecurityWidget page(nullptr, &store, m_parameters.get());
        page.init();
        // Uses findChild() directly, since policyChild() would end the program on the absence
        // expected here.
        QVERIFY(!page.findChild<QWidget *>(QStringLiteral("policySummary")));
    }

    // A preset without [Locked] is only a starting value: no mark, and the user may switch it off.
    void presetAutoLockTimeAboveTheOwnRange()
    {
        auto store = storeUnder("autoCollapse=true\ncollapseTimeout=900\n");
        SecurityWidget page(nullptr, store.get(), m_parameters.get());
        page.init();
        auto *spin = policyChild<QSpinBox>(&page, "wrapToTrayBox");
        // A QSpinBox clamps a value to its range, so reading back 900 shows that the page made
        // room for the preset instead of cutting it down.
        QCOMPARE(spin->value(), 900);
        QVERIFY(shownMarks(page).isEmpty());
        auto *group = policyChild<QGroupBox>(&page, "autoFoldingGroupBox");
        group->setChecked(false);
        QVERIFY(!group->isChecked());
    }

    // Closed and marked are separate columns because the server can close the box as well, and the
    // mark belongs to the policy alone. The first row is therefore disabled without a mark.
    void passwordOnMinimizing_data()
    {
        QTest::addColumn<QByteArray>("policy");
        QTest::addColumn<bool>("serverAllows");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("marked");
        QTest::newRow("the server does not allow switching off")
            << QByteArray() << false << true << false << false;
        QTest::newRow("the server allows switching off") << QByteArray() << true << true << true << false;
        QTest::newRow("locked on, whatever the server allows")
            << QByteArray("passwordRequestOnMinimizing=true\n[Locked]\nkeys=passwordRequestOnMinimizing\n")
            << true << true << false << true;
        // The lock wins over the server: the box stays off although the server does not allow
        // switching off.
        QTest::newRow("locked off") << QByteArray(
            "passwordRequestOnMinimizing=false\n[Locked]\nkeys=passwordRequestOnMinimizing\n")
                                    << false << false << false << true;
        // The server's rule forbids turning the request off, not on, so a box that starts off
        // stays open to the user.
        QTest::newRow("preset off can be switched on")
            << QByteArray("passwordRequestOnMinimizing=false\n") << false << false << true << false;
    }
    void passwordOnMinimizing()
    {
        QFETCH(QByteArray, policy);
        QFETCH(bool, serverAllows);
        QFETCH(bool, checked);
        QFETCH(bool, enabled);
        QFETCH(bool, marked);
        // Set before the page is built, so that the page finds the server's answer when init()
        // runs.
        m_parameters->setServerInfo({{"ALLOW_DISABLING_PASSWORD_REQUEST_ON_MINIMIZING", serverAllows}});
        auto store = storeUnder(policy);
        SecurityWidget page(nullptr, store.get(), m_parameters.get());
        page.init();
        auto *box = policyChild<QCheckBox>(&page, "passwordOnMinimizing");
        QCOMPARE(box->isChecked(), checked);
        QCOMPARE(box->isEnabled(), enabled);
        QCOMPARE(shownMarks(page), marked ? QStringList {"set by your organisation"} : QStringList());
        // Clicking a disabled box changes nothing, so the check below makes sense only for the two
        // enabled rows.
        if (!enabled)
            return;
        // The click alone must change the store; the save button plays no part. In the preset row
        // the box goes from false to true, and the getter must then return true.
        box->click();
        QCOMPARE(store->getPasswordRequestOnMinimizing(), !checked);
    }

    void lockedUpdatesComeFromPackages()
    {
        auto store = storeUnder("isUpdate=false\n[Locked]\nkeys=isUpdate\n");
        // The user's stored choice is the opposite of the lock, so an unchecked box can only come
        // from the policy.
        store->setUpdate(true);
        SecurityWidget page(nullptr, store.get(), m_parameters.get());
        page.init();
        auto *box = policyChild<QCheckBox>(&page, "isUpdate");
        QVERIFY(!box->isChecked());
        QVERIFY(!box->isEnabled());
        QCOMPARE(shownMarks(page), QStringList {"set by your organisation"});
        QVERIFY(policyChild<QLabel>(&page, "updatesFromPackages")->isVisibleTo(&page));
        QCOMPARE(policyChild<QLabel>(&page, "updatesFromPackages")->text(),
                 QStringLiteral("New versions are installed from the package repository"));
    }

    // Both keys have values but no [Locked] section, so the controls stay open and unmarked on
    // both pages.
    void unlockedPageShowsNoMark()
    {
        auto store = storeUnder("isUpdate=false\nlanguage=English\n");
        SecurityWidget security(nullptr, store.get(), m_parameters.get());
        security.init();
        QVERIFY(shownMarks(security).isEmpty());
        QVERIFY(policyChild<QCheckBox>(&security, "isUpdate")->isEnabled());
        // The label exists even now, or policyChild() would stop the program; it is just not
        // shown.
        QVERIFY(!policyChild<QLabel>(&security, "updatesFromPackages")->isVisibleTo(&security));
        ChoiceOfLanguageWidget language(nullptr, store.get());
        QVERIFY(shownMarks(language).isEmpty());
        QVERIFY(policyChild<QRadioButton>(&language, "rus")->isEnabled());
    }

    // Every language button is closed, not just the one that differs from the policy, and the
    // reason is also given as an accessible description.
    void lockedLanguage()
    {
        auto store = storeUnder("language=Russian\n[Locked]\nkeys=language\n");
        ChoiceOfLanguageWidget page(nullptr, store.get());
        page.show();
        auto *russian = policyChild<QRadioButton>(&page, "rus");
        auto *english = policyChild<QRadioButton>(&page, "en");
        QVERIFY(russian->isChecked());
        QVERIFY(!russian->isEnabled());
        QVERIFY(!english->isEnabled());
        QCOMPARE(english->accessibleDescription(), QStringLiteral("set by your organisation"));
        QCOMPARE(shownMarks(page), QStringList {"set by your organisation"});
        // A radio button reacts only on its indicator and text. The click goes near the left edge,
        // because a click in the middle of a wide button could miss both and leave Russian checked
        // for the wrong reason.
        QTest::mouseClick(english, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(russian->isChecked());
        QVERIFY(policyChild<QPushButton>(&page, "save")->isHidden());
    }

    // What a notification shows: a locked choice is closed and marked, a
    // preset one is the user's to change, a broken line shows nothing.
    void notificationContent_data()
    {
        // The "checked" column holds the object name of the radio button expected to be on. The
        // broken line has no [Locked] section, yet its row expects a lock, as with the refused
        // isUpdate line above.
        QTest::addColumn<QByteArray>("policy");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<bool>("locked");
        QTest::newRow("locked to the sender")
            << QByteArray("notificationContent=sender\n[Locked]\nkeys=notificationContent\n")
            << QStringLiteral("notifySender") << true;
        QTest::newRow("preset, the user's to change") << QByteArray("notificationContent=senderAndText\n")
                                                      << QStringLiteral("notifySenderAndText") << false;
        QTest::newRow("a broken line shows nothing")
            << QByteArray("notificationContent=everything\n") << QStringLiteral("notifyNothing") << true;
    }
    void notificationContent()
    {
        QFETCH(QByteArray, policy);
        QFETCH(QString, checked);
        QFETCH(bool, locked);
        auto store = storeUnder(policy);
        SecurityWidget page(nullptr, store.get(), m_parameters.get());
        page.init();
        // The temporary byte array lives until the end of this statement, so the pointer is valid
        // throughout the call.
        auto *shown = policyChild<QRadioButton>(&page, checked.toLatin1().constData());
        QVERIFY(shown->isChecked());
        QCOMPARE(shownMarks(page), locked ? QStringList {"set by your organisation"} : QStringList());
        if (locked && !qEnvironmentVariableIsEmpty("QUORVEL_SHOT_DIR")) {
            page.resize(900, 1000);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            // The file name ends with the last word of the row's name, "locked to the sender"
            // giving settings-notifications-sender.png. Locked rows need different last words, or
            // one picture overwrites another.
            page.grab().save(qEnvironmentVariable("QUORVEL_SHOT_DIR")
                             + QStringLiteral("/settings-notifications-")
                             + QString::fromLatin1(QTest::currentDataTag()).split(QLatin1Char(' ')).last()
                             + QStringLiteral(".png"));
        }
        // Read before the click below, so that a locked row can prove the store did not move.
        const Settings::NotificationContent before = store->getNotificationContent();
        for (const char *name : {"notifyNothing", "notifySender", "notifySenderAndText"}) {
            auto *button = policyChild<QRadioButton>(&page, name);
            QCOMPARE(button->isEnabled(), !locked);
            if (locked)
                QVERIFY(!button->accessibleDescription().isEmpty());
        }
        // Picks a button other than the checked one: notifyNothing if the sender is checked,
        // otherwise notifySender.
        auto *other = policyChild<QRadioButton>(
            &page, checked == QLatin1String("notifySender") ? "notifyNothing" : "notifySender");
        other->click();
        if (locked) {
            QVERIFY(shown->isChecked());
            QCOMPARE(store->getNotificationContent(), before);
        } else {
            QVERIFY(other->isChecked());
            // The fixed value fits because the one unlocked row starts at notifySenderAndText and
            // so clicks notifySender. An unlocked row starting at notifySender would click
            // notifyNothing and need another expectation.
            QCOMPARE(store->getNotificationContent(), Settings::NotifySender);
        }
    }
};

// The moc include that follows is needed because a class with Q_OBJECT is defined in this .cpp; it
// has to come after the class.
QUORVEL_TEST_MAIN(TestSettingsPolicy)
#include "tst_settings_policy.moc"
