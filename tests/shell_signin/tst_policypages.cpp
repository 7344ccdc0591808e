/*
 * Writes small policy files, loads them into a settings store and checks what the server choice,
 * the server editor, the login page and the reset page make of them. Every test goes through
 * storeUnder(), which returns a store that holds the policy and no values of the user; the test
 * may then add some and builds its pages on top. The pages read the store they are given, so it
 * has to be filled before they are built and must outlive them. Most checks ask whether a label or
 * button would be visible on its page, which needs no window on the screen.
 */
#include "Announcer.h"
#include "OrganisationPolicy.h"
#include "ServerEditor.h"
#include "ServerSelector.h"
#include "SignInTestSupport.h"
#include "TestRunner.h"
#include "Wnd_Auth.h"
#include "Wnd_ResetPwd.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

using QuorvelSettings::OrganisationPolicy;
using QuorvelSettings::Settings;

namespace {

// Keeps the order of the box, so the comparisons below check the order of the servers too.
QStringList items(QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// The visible label of the page with this object name, or null.
QLabel *shownLabel(QWidget &page, const char *name)
{
    auto *label = page.findChild<QLabel *>(QLatin1String(name));
    // isVisibleTo() tells whether the label would be seen if the page were shown, so this also
    // works on a page that is not on the screen yet.
    return label && label->isVisibleTo(&page) ? label : nullptr;
}

// The label's text is drawn red: its darkest pixel is far more red than green.
bool drawnInRed(QWidget *label)
{
    const QImage picture = label->grab().toImage();
    // Starts from white, the lightest colour, so any darker pixel replaces it. The edges of
    // letters are blended with the light ground, and the darkest pixel is the closest to the true
    // text colour.
    QColor darkest(Qt::white);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor colour = picture.pixelColor(x, y);
            if (colour.lightness() < darkest.lightness())
                darkest = colour;
        }
    }
    // Black text gives 0 > 80 and fails, as any grey does, while a red of 200, 0, 0 gives 200 > 80
    // and passes.
    return darkest.red() > darkest.green() + 80;
}

} // namespace

// The sign-in pages under the organisation's policy: its servers, what it
// locked, and a policy file that could not be applied.
class TestPolicyPages : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTranslator> m_english;
    QTemporaryDir m_dir;
    // The stores are given a pointer to this object, so it is a member and outlives those the
    // tests create.
    QuorvelSettings::Parameters m_parameters {QString()};

    // Gives null if the file cannot be written. Each call writes over the same policy.conf, whose
    // path brokenPolicyIsSaid expects in the message.
    std::unique_ptr<Settings> storeUnder(const QByteArray &content)
    {
        const QString path = m_dir.filePath(QStringLiteral("policy.conf"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return nullptr;
        file.write(content);
        // Closing writes out what is still buffered, so readFile() on the next line sees the whole
        // content.
        file.close();
        auto store = std::make_unique<Settings>(&m_parameters, OrganisationPolicy::readFile(path));
        // Removes what an earlier test stored for the user. The policy stays in force, as the
        // tests below rely on it.
        store->clear();
        return store;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_english = SignInTest::installEnglish();
        QVERIFY(m_english);
    }

    void lockedListIsOfferedAndClosed()
    {
        // The list of servers is locked here, while currentServer is only preset.
        auto store = storeUnder("servers=a.example.org, b.example.org\ncurrentServer=b.example.org\n"
                                "[Locked]\nkeys=servers\n");
        // What the user had before the organisation's file came.
        store->setLastConnectedServer(QStringLiteral("wss://mine.example.org"));
        store->setValue(Settings::m_servers, QStringList {QStringLiteral("mine.example.org")});

        ServerSelector selector(nullptr, store.get());
        auto *box = selector.findChild<QComboBox *>(QStringLiteral("serverSelector"));
        // The user's own server, stored above, must not appear in a locked list.
        QCOMPARE(items(box), (QStringList {"a.example.org", "b.example.org"}));
        // The server last connected to is not in the list, so the organisation's choice is
        // selected.
        QCOMPARE(box->currentText(), QStringLiteral("b.example.org"));
        QVERIFY(
            !selector.findChild<QPushButton *>(QStringLiteral("editServersButton"))->isVisibleTo(&selector));
        QLabel *mark = shownLabel(selector, "lockedMark");
        QVERIFY(mark);
        QCOMPARE(mark->text(), QStringLiteral("set by your organisation"));
        QCOMPARE(box->accessibleDescription(), QStringLiteral("set by your organisation"));
        QVERIFY(!shownLabel(selector, "policyNotice"));
        // The whole caption fits, in both languages, on the page as the window holds it.
        for (const bool english : {true, false}) {
            if (!english)
                QCoreApplication::removeTranslator(m_english.get());
            QWidget window;
            // The window owns the page and deletes it at the end of each turn, so each language
            // gets a page built from scratch.
            auto *page = new ServerSelector(&window, store.get());
            (new QVBoxLayout(&window))->addWidget(page);
            window.resize(1200, 740);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QLabel *caption = shownLabel(*page, "lockedMark");
            QVERIFY(caption);
            const QFontMetrics metrics(caption->font());
            // Gives the height the text needs when wrapped to the width the caption really has.
            const QRect needed = metrics.boundingRect(caption->contentsRect(),
                                                      Qt::TextWordWrap | Qt::AlignHCenter, caption->text());
            // The height alone would also accept a caption broken over several lines. The second
            // condition asks for enough width to hold the text on one line.
            QVERIFY2(caption->contentsRect().height() >= needed.height()
                         && caption->contentsRect().width() >= metrics.horizontalAdvance(caption->text()),
                     qPrintable(caption->text()));
            // Pictures are saved only when the variable names a folder. The checks do not depend
            // on them.
            if (!qEnvironmentVariableIsEmpty("QUORVEL_SHOT_DIR"))
                window.grab().save(qEnvironmentVariable("QUORVEL_SHOT_DIR")
                                   + (english ? QStringLiteral("/signin-locked-en.png")
                                              : QStringLiteral("/signin-locked-ru.png")));
            // The editor below and the tests that follow expect English again.
            if (!english)
                QCoreApplication::installTranslator(m_english.get());
        }

        // The editor, were it reached, offers no change.
        ServerEditor editor(nullptr, store.get());
        editor.show();
        QVERIFY(!editor.findChild<QPushButton *>(QStringLiteral("addServerButton"))->isEnabled());
    }

    void presetListIsOnlyADefault()
    {
        // The same servers as in the locked test but without the Locked section, so the difference
        // in the pages comes from the lock alone.
        auto store = storeUnder("servers=a.example.org, b.example.org\ncurrentServer=b.example.org\n");
        {
            ServerSelector selector(nullptr, store.get());
            auto *box = selector.findChild<QComboBox *>(QStringLiteral("serverSelector"));
            QCOMPARE(items(box), (QStringList {"a.example.org", "b.example.org"}));
            QCOMPARE(box->currentText(), QStringLiteral("b.example.org"));
            QVERIFY(selector.findChild<QPushButton *>(QStringLiteral("editServersButton"))
                        ->isVisibleTo(&selector));
            QVERIFY(!shownLabel(selector, "lockedMark"));
        }
        // The user's own list and choice come first once there.
        store->addServer(QStringLiteral("c.example.org"));
        // The policy still presets b.example.org, so finding a.example.org selected shows that the
        // user's last server wins.
        store->setLastConnectedServer(QStringLiteral("wss://a.example.org"));
        ServerSelector selector(nullptr, store.get());
        auto *box = selector.findChild<QComboBox *>(QStringLiteral("serverSelector"));
        // The added server joins the preset ones at the end instead of replacing them.
        QCOMPARE(items(box), (QStringList {"a.example.org", "b.example.org", "c.example.org"}));
        QCOMPARE(box->currentText(), QStringLiteral("a.example.org"));
    }

    // The reason is on both pages a user meets first, in the interface
    // language, and spoken once when the page shows.
    void brokenPolicyIsSaid()
    {
        // The third line locks a key that is known and one that is not. The file counts as broken,
        // yet the known key must still be locked.
        auto store = storeUnder("servers=a.example.org\n[Locked]\nkeys=servers, colapseTimeout\n");
        QCOMPARE(store->policy().state(), OrganisationPolicy::State::Broken);
        const QString expected
            = QStringLiteral("Some of your organisation's settings in %1 were not applied: "
                             "line 3: unknown key “colapseTimeout”. Safe values are in force "
                             "for them; please tell your administrator.")
                  .arg(m_dir.filePath(QStringLiteral("policy.conf")));

        // In a styled window's page stack, as the main window holds it.
        QWidget window;
        window.setObjectName(QStringLiteral("MainWindow"));
        // The rule names the window by its object name, so the pages inside do not take the
        // background from it directly.
        window.setStyleSheet(QStringLiteral("QWidget#MainWindow { background-color: #ffffff; }"));
        auto *stack = new QStackedWidget(&window);
        (new QVBoxLayout(&window))->addWidget(stack);
        auto *selector = new ServerSelector(stack, store.get());
        stack->addWidget(selector);
        // The notice is looked up before the window is shown, so it must be in place as soon as
        // the page is built.
        QLabel *notice = shownLabel(*selector, "policyNotice");
        QVERIFY(notice);
        QCOMPARE(notice->text(), expected);
        // The good lines are taken: the servers, locked.
        QCOMPARE(items(selector->findChild<QComboBox *>(QStringLiteral("serverSelector"))),
                 QStringList {"a.example.org"});
        QVERIFY(shownLabel(*selector, "lockedMark"));
        window.resize(1200, 740);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Read only after the window is exposed, since the text is spoken when the page shows.
        QCOMPARE(Announcer::lastAnnouncement(selector), expected);
        // Guards against a notice drawn in the default colour and font: it was
        // shown while the page was built, before the page had its sheet.
        QVERIFY(drawnInRed(notice));

        Wnd_Auth login(nullptr, store.get());
        QLabel *loginNotice = shownLabel(login, "policyNotice");
        QVERIFY(loginNotice);
        QCOMPARE(loginNotice->text(), expected);
    }

    void goodPolicySaysNothing()
    {
        // A policy that is read without trouble and locks nothing must leave no notice on either
        // page.
        auto store = storeUnder("isUpdate=false\n");
        ServerSelector selector(nullptr, store.get());
        Wnd_Auth login(nullptr, store.get());
        QVERIFY(!shownLabel(selector, "policyNotice"));
        QVERIFY(!shownLabel(login, "policyNotice"));
    }

    // Under the stretch policy the reset's second step asks for the login the
    // new password is stretched for, and will not go on without it; without
    // the policy it asks nothing more than before.
    void resetAsksTheLoginUnderTheStretch_data()
    {
        // The policy column also decides whether the login field is expected: an empty file means
        // no stretch and no field.
        QTest::addColumn<QByteArray>("policy");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("sentLogin");
        // The login is typed with a space on each side and must be sent without them.
        QTest::newRow("stretch, login typed") << QByteArray("[password]\nstretch=argon2id\n") << " Alice "
                                              << ""
                                              << "Alice";
        // The code and both passwords are filled in, so the missing login alone causes the
        // refusal.
        QTest::newRow("moving, no login") << QByteArray("[password]\nstretch=moving\n") << ""
                                          << "Fill in all the fields!"
                                          << "";
        QTest::newRow("no stretch") << QByteArray() << ""
                                    << ""
                                    << "";
    }
    void resetAsksTheLoginUnderTheStretch()
    {
        QFETCH(QByteArray, policy);
        QFETCH(QString, login);
        QFETCH(QString, error);
        QFETCH(QString, sentLogin);
        auto store = storeUnder(policy);
        Wnd_ResetPwd page(nullptr, store.get());
        page.show();
        // Opens the second step directly. The address of the first step plays no part here.
        page.onPasswordResetRequestResult(true);
        QLineEdit *loginEdit = SignInTest::edit(page, "loginEdit");
        QCOMPARE(loginEdit->isVisibleTo(&page), !policy.isEmpty());
        QSignalSpy save(&page, &Wnd_ResetPwd::saveNewPassword);
        SignInTest::edit(page, "codeEdit")->setText(QStringLiteral("ABCD1234"));
        // Typed only where the page asks for it, as a user could not reach a hidden field.
        if (loginEdit->isVisibleTo(&page))
            QTest::keyClicks(loginEdit, login);
        for (const char *field : {"passwdEdit", "confirmEdit"})
            SignInTest::edit(page, field)->setText(QStringLiteral("plum-river-seven-cloak"));
        // Calls the check directly instead of clicking the button. It ends in either an error or
        // the signal.
        page.checkCode();
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("restoreError"))->text(), error);
        QCOMPARE(save.size(), error.isEmpty() ? 1 : 0);
        // The login is the third argument, after the code and the password. Without the stretch it
        // is still passed, but empty.
        if (!save.isEmpty())
            QCOMPARE(save.first().at(2).toString(), sentLogin);
    }
};

QUORVEL_TEST_MAIN(TestPolicyPages)
#include "tst_policypages.moc"
