// Sending from the dialog pane over a real link to our server: texts in
// pieces, blanks and NUL, self-destructing modes, the favourites copy, and
// texts that stay in the editor while they cannot leave.

#include "DialogRig.h"

#include "ChatModel.h"
#include "ContactList.h"
#include "QZKLabel.h"
#include "TestRunner.h"
#include "UserMessageWidget.h"
#include "ZKTextEdit.h"
#include "ZK_User.h"

#include <QMenu>
#include <QRadioButton>
#include <QtTest>

using namespace TestSupport;

// Types texts into a real pane and checks the frames that reach the test server, decrypting them
// with the dialog's key. One server, one sign-in and Bob's key serve the whole run, while every
// test gets a new pane. init() waits until the pane's history loading settles and then clears the
// recorded frames, so the counts in a test start from zero. A typed text passes from the editor
// through the pane and its wiring to the link, and sent() reads it back on the server's side by
// command name.
class TestDialogSending : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<UserMessageWidget> m_pane;
    // Holds the raw pointer it was given to the pane, so it has to go before m_pane does.
    std::unique_ptr<DialogRig::Wiring> m_wiring;
    // Lets a test pretend that the link is down while the real one stays up.
    bool m_linkOpen = true;

    WSClient *link() const { return WSClient::getInstance(); }

    ZK_User *bob() const { return ContactList::getInstance()->findUserById(2); }

    // If a pane is already open, call cleanup() first: the assignment below replaces the pane
    // before its wiring.
    void openPane(ZK_User *user)
    {
        UserMessageWidget::Services services;
        // Evaluated on each call, so flipping m_linkOpen takes effect on a pane that is already
        // open.
        services.linkOpen = [this] { return m_linkOpen && link()->isLinkOpen(); };
        m_pane = std::make_unique<UserMessageWidget>(user, services);
        m_wiring = std::make_unique<DialogRig::Wiring>(m_pane.get(), link(), 1);
        m_pane->resize(700, 500);
        m_pane->show();
    }

    QList<QJsonObject> sent(const QString &command) const { return DialogRig::sent(*m_server, command); }

    // Replaces the editor's whole content and emits the Return signal directly, so no key event or
    // focus is involved.
    void type(const QString &text)
    {
        m_pane->editor()->setPlainText(text);
        emit m_pane->editor()->sgReturnPressed();
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestKeys::prepare(2);
        QString error;
        m_server = TestServer::started(DialogRig::fixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        QVERIFY(DialogRig::signIn(link(), *m_server, "alice", "alice-pass"));
        // The dialog's key, made as opening the dialog makes it.
        QVERIFY(
            DialogRig::await([this](auto done) { ZK_Crypt::getInstance()->getGroupKey(bob(), done, this); }));
        // A text without a key stays in the editor, so a missing key is reported here rather than
        // as a timeout in the sending tests.
        QVERIFY(!bob()->lastGroupKey().isEmpty());
    }

    void init()
    {
        m_linkOpen = true;
        openPane(bob());
        // The view may ask for older pages by itself; wait until it is done.
        QTRY_VERIFY(!sent("historyLoad").isEmpty());
        QTRY_VERIFY(!m_pane->model()->isLoading());
        // Leaves time for one more page request to start, so that its frame falls before the
        // clearing below.
        QTest::qWait(100);
        m_server->clearFrames();
    }

    // The wiring goes first because it refers to the pane. A test may also call this itself to
    // swap panes, as resetting empty pointers does nothing.
    void cleanup()
    {
        m_wiring.reset();
        m_pane.reset();
    }

    void cleanupTestCase() { link()->stop(); }

    void pieces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pieces");
        // Cut as 4096 + 4096 + 808. The middle block is Cyrillic, two bytes a letter in UTF-8, so
        // the row also shows that the limit counts UTF-16 units and not bytes.
        const QString long9000 = QString(4096, 'a') + QString(4096, QChar(0x0436)) + QString(808, 'c');
        QTest::newRow("9000 characters")
            << long9000 << QStringList {QString(4096, 'a'), QString(4096, QChar(0x0436)), QString(808, 'c')};
        // A pair across the cut moves whole into the next piece.
        const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
        // The emoji takes units 4096 and 4097, so a plain cut at 4096 would halve it. The first
        // piece therefore stops at 4095 and the second holds the pair and "y".
        QTest::newRow("surrogate pair at the cut") << QString(4095, 'x') + smile
                + QStringLiteral("y") << QStringList {QString(4095, 'x'), smile + QStringLiteral("y")};
        QTest::newRow("trimmed") << QStringLiteral("  \n привет \t\n") << QStringList {"привет"};
        QTest::newRow("only blanks") << QStringLiteral("   \n\n\t ") << QStringList();
        // The text ends at the first NUL; what follows it is not sent as another piece.
        QTest::newRow("up to NUL") << QStringLiteral("до") + QChar(0) + QStringLiteral("после")
                                   << QStringList {"до"};
    }

    void pieces()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, pieces);
        type(text);
        QTRY_COMPARE(sent("sendMsg").size(), pieces.size());
        // With no pieces expected the wait above passes at once, so an unwanted frame gets 300 ms
        // to appear before the count is repeated.
        QTest::qWait(pieces.isEmpty() ? 300 : 0);
        QCOMPARE(sent("sendMsg").size(), pieces.size());
        QStringList clear;
        for (const QJsonObject &frame : sent("sendMsg")) {
            QCOMPARE(frame.value("to").toInt(), 2);
            QCOMPARE(frame.value("key_version").toInt(), bob()->maxKeyVersion());
            QCOMPARE(frame.value("type").toString(), QStringLiteral("test"));
            clear.append(DialogRig::unseal(frame.value("msg").toString(), bob()->lastGroupKey()));
        }
        // Compared as a list, so the pieces must also arrive in the order of the text.
        QCOMPARE(clear, pieces);
        // The editor empties in every row, including the one with only blanks, where nothing was
        // sent.
        QCOMPARE(m_pane->editor()->toPlainText(), QString());
    }

    void selfDestructingModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<bool>("activeAfter");
        // The lifetime is used up by the first text, so the second leaves as an ordinary message
        // and the button is no longer active.
        QTest::newRow("once") << int(Msg_SD_Widget::SD_ONCE) << QStringList {"sendSDMsg", "sendMsg"} << false;
        QTest::newRow("always") << int(Msg_SD_Widget::SD_ALWAYS) << QStringList {"sendSDMsg", "sendSDMsg"}
                                << true;
    }

    void selfDestructingModes()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, commands);
        QFETCH(bool, activeAfter);
        m_pane->setTypeMsgSD(Msg_SD_Widget::TYPE_SD_MSG(mode), 30);
        auto *button = m_pane->findChild<QWidget *>("send_msg");
        QCOMPARE(button->property("active").toBool(), true);

        // Collects both kinds of message in order of arrival; sent() filters by one command and
        // could not show which came first.
        auto texts = [this] {
            QList<ReceivedFrame> frames;
            for (const ReceivedFrame &frame : m_server->receivedFrames())
                if (frame.command == QLatin1String("sendMsg") || frame.command == QLatin1String("sendSDMsg"))
                    frames.append(frame);
            return frames;
        };
        type("первое");
        // The first text must reach the server before the second is typed, so the order checked
        // below is certain.
        QTRY_COMPARE(texts().size(), 1);
        type("второе");
        QTRY_COMPARE(texts().size(), 2);
        QStringList seen;
        for (const ReceivedFrame &frame : texts())
            seen.append(frame.command);
        QCOMPARE(seen, commands);
        const QJsonObject first = texts().first().json;
        QCOMPARE(first.value("sdt").toInt(), 30);
        QCOMPARE(DialogRig::unseal(first.value("msg").toString(), bob()->lastGroupKey()),
                 QStringLiteral("первое"));
        QCOMPARE(button->property("active").toBool(), activeAfter);
        m_pane->setTypeMsgSD(Msg_SD_Widget::SD_NONE, 0);
    }

    // The lifetime chooser is made when its button is first clicked. "Once"
    // chosen there lasts one text; the chooser then shows "off" again.
    void onceChosenInTheChooserLastsOneText()
    {
        m_pane->show();
        // A left click on send_msg opens the lifetime menu; texts are sent with Return.
        QTest::mouseClick(m_pane->findChild<QZKLabel *>(QStringLiteral("send_msg")), Qt::LeftButton);
        auto *menu = m_pane->findChild<QMenu *>(QStringLiteral("sd_menu"));
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QTest::mouseClick(m_pane->sdChooser()->findChild<QRadioButton *>(QStringLiteral("onceButton")),
                          Qt::LeftButton);
        QCOMPARE(m_pane->sdMode(), int(Msg_SD_Widget::SD_ONCE));
        // The popup is closed before typing, as the user would do.
        menu->hide();

        type("однажды");
        QTRY_COMPARE(sent("sendSDMsg").size(), 1);
        QCOMPARE(m_pane->sdMode(), int(Msg_SD_Widget::SD_NONE));
        QVERIFY(m_pane->sdChooser()->findChild<QRadioButton *>(QStringLiteral("offButton"))->isChecked());
        type("уже обычное");
        // The second text goes out as a plain message, and the count below stays at 1 to show it
        // was not sent both ways.
        QTRY_COMPARE(sent("sendMsg").size(), 1);
        QCOMPARE(sent("sendSDMsg").size(), 1);
    }

    void alwaysKeepsTheLifetimeOnEveryPiece()
    {
        m_pane->setTypeMsgSD(Msg_SD_Widget::SD_ALWAYS, 300);
        type(QString(9000, 'z'));
        // 9000 characters make three pieces (4096, 4096 and 808), and each frame must carry the
        // lifetime itself.
        QTRY_COMPARE(sent("sendSDMsg").size(), 3);
        for (const QJsonObject &frame : sent("sendSDMsg"))
            QCOMPARE(frame.value("sdt").toInt(), 300);
        m_pane->setTypeMsgSD(Msg_SD_Widget::SD_NONE, 0);
    }

    void linkDownKeepsTheText()
    {
        // Changes only what the pane is told. The connection still works, so a text sent
        // regardless would reach the server and be noticed.
        m_linkOpen = false;
        type("не потеряется");
        QTest::qWait(300);
        QCOMPARE(m_pane->editor()->toPlainText(), QStringLiteral("не потеряется"));
        QVERIFY(sent("sendMsg").isEmpty());
        m_linkOpen = true;
        // Return alone, without setting the text again: what goes out must be what the editor
        // kept.
        emit m_pane->editor()->sgReturnPressed();
        QTRY_COMPARE(sent("sendMsg").size(), 1);
        QCOMPARE(m_pane->editor()->toPlainText(), QString());
    }

    // Without a key the text stays and the key is asked for once, however
    // often the user presses Return meanwhile.
    void noKeyKeepsTheTextAndAsksOnce()
    {
        ZK_User *carol = ContactList::getInstance()->findUserById(3);
        QVERIFY(carol);
        // The test rests on Carol having no key yet; no other slot here may obtain one for her.
        QVERIFY(carol->lastGroupKey().isEmpty());
        cleanup();
        openPane(carol);
        m_server->clearFrames();
        // The server receives the request and stays silent, so the key is still missing when
        // Return comes the second time.
        m_server->script("getGroupKey", CommandScript::ignore());
        type("подожду ключ");
        type("подожду ключ");
        QTRY_COMPARE(sent("getGroupKey").size(), 1);
        QTest::qWait(300);
        QCOMPARE(m_pane->editor()->toPlainText(), QStringLiteral("подожду ключ"));
        QCOMPARE(sent("getGroupKey").size(), 1);
        QVERIFY(sent("sendMsg").isEmpty());
        // Scripts belong to the server all tests share; left in place, this one would also swallow
        // the key request of the next test.
        m_server->clearScripts();
    }

    void favouritesCopyGoesWhole()
    {
        ZK_User *own = ContactList::myUser();
        // The copy is encrypted with the user's own key, not Bob's, so that key has to be fetched
        // first.
        QVERIFY(DialogRig::await([&](auto done) { ZK_Crypt::getInstance()->getGroupKey(own, done, this); }));
        m_server->clearFrames();
        // Longer than the 4096 at which typed texts are cut, yet a single frame is expected.
        const QString text(5000, QChar(0x0451));
        emit m_pane->view()->saveToFavorites(text);
        QTRY_COMPARE(sent("sendMsg").size(), 1);
        const QJsonObject frame = sent("sendMsg").first();
        QCOMPARE(frame.value("to").toInt(), 1);
        QCOMPARE(frame.value("key_version").toInt(), own->maxKeyVersion());
        QCOMPARE(DialogRig::unseal(frame.value("msg").toString(), own->lastGroupKey()), text);
    }
};

QUORVEL_TEST_MAIN(TestDialogSending)
#include "tst_dialog_sending.moc"
