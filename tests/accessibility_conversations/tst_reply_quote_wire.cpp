// Over the real wire: alice answers one of bob's messages through its menu,
// the reply goes out in the quote form every client shows as it is, and in a
// history opened later (the answered message pages back) the reply's quote,
// activated by Enter or a click, pages back to the answered message and shows
// it. A screen reader hears what the reply answers. A quote of a message the
// history does not have says so.

#include "../conversations_dialog/DialogRig.h"
#include "AccessibleEvents.h"
#include "FoundMessageMark.h"
#include "HistoryCursor.h"
#include "LookGrab.h"
#include "ScriptedPrompt.h"
#include "TestRunner.h"
#include "TextBubble.h"
#include "UserSimpleMessage.h"
#include "ZKTextEdit.h"

#include <QLabel>
#include <QMenu>
#include <QtTest>

namespace {

// The item a screen reader gets for the record, from the history's list.
QString spokenName(UserMessageWidget *pane, const BaseMessage *record)
{
    QAccessibleInterface *item = pane->view()->cursor()->itemInterface(const_cast<BaseMessage *>(record));
    return item ? item->text(QAccessible::Name) : QString();
}

const QString kAnswered = QStringLiteral("Где смета на сентябрь?");
const QString kAnswer = QStringLiteral("Смета у Веры, пришлю к обеду");

} // namespace

class TestReplyQuoteWire : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::TestServer> m_server;
    std::unique_ptr<DialogRig::ClientRig> m_bob;
    int m_answeredId = 0;
    int m_replyId = 0;

    WSClient *link() const { return WSClient::getInstance(); }
    ZK_User *bob() const { return ContactList::getInstance()->findUserById(2); }
    ZK_User *aliceAtBob() const { return m_bob->contacts->findUserById(1); }

    int bobWrites(const QString &text)
    {
        int id = 0;
        const QMetaObject::Connection echo
            = connect(m_bob->client.get(), &WSClient::messageReceived, this,
                      [&id](QJsonObject *event) { id = event->value("msg_id").toInt(); });
        m_bob->client->sendMessage(1, DialogRig::seal(text, aliceAtBob()->lastGroupKey()),
                                   aliceAtBob()->maxKeyVersion());
        (void)QTest::qWaitFor([&id] { return id != 0; }, QuorvelTest::kEventWait);
        disconnect(echo);
        return id;
    }

    // alice's last text to bob as the server got it; empty before there is one.
    QJsonObject lastSent() const
    {
        QJsonObject found;
        for (const TestSupport::ReceivedFrame &frame : m_server->framesOf("sendMsg"))
            if (frame.userId == 1)
                found = frame.json;
        return found;
    }

    std::unique_ptr<UserMessageWidget> openPane(std::unique_ptr<DialogRig::Wiring> &wiring)
    {
        auto pane = std::make_unique<UserMessageWidget>(bob());
        wiring = std::make_unique<DialogRig::Wiring>(pane.get(), link(), 1);
        pane->resize(700, 500);
        pane->show();
        return pane;
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestSupport::TestKeys::prepare(2);
        LookGrab::prepare();
        AccessibleEvents::listen();
        QString error;
        m_server = TestSupport::TestServer::started(DialogRig::fixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        QVERIFY(DialogRig::signIn(link(), *m_server, "alice", "alice-pass"));
        QVERIFY(
            DialogRig::await([this](auto done) { ZK_Crypt::getInstance()->getGroupKey(bob(), done, this); }));
        m_bob = std::make_unique<DialogRig::ClientRig>("bob");
        QVERIFY(DialogRig::signIn(m_bob->client.get(), *m_server, "bob", "bob-pass"));
        QVERIFY(DialogRig::await([this](auto done) { m_bob->crypt->getGroupKey(aliceAtBob(), done, this); }));

        // alice has the dialog open while bob writes: the message she answers is in sight.
        std::unique_ptr<DialogRig::Wiring> wiring;
        std::unique_ptr<UserMessageWidget> pane = openPane(wiring);
        QTRY_VERIFY(!pane->model()->isLoading());
        m_answeredId = bobWrites(kAnswered);
        QVERIFY(m_answeredId > 0);
        QTRY_VERIFY(pane->model()->contains(m_answeredId));
        // More of bob's notes before alice answers: the reply's page does not reach back to it.
        int lastNote = 0;
        for (int i = 0; i < 25; ++i)
            QVERIFY((lastNote = bobWrites(QStringLiteral("Ранняя заметка %1").arg(i))) > 0);
        // Every one of them in, so that the next numbered message is alice's answer.
        QTRY_VERIFY(pane->model()->contains(lastNote));

        // Answered through the message's menu (the menu key on it in the history).
        HistoryCursor *cursor = pane->view()->cursor();
        BaseMessage *answered = pane->model()->record(m_answeredId);
        QVERIFY(cursor->perform(answered, QAccessibleActionInterface::showMenuAction()));
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = pane->findChild<QMenu *>(QStringLiteral("customMenu"))) && menu->isVisible());
        QAction *reply = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == QCoreApplication::translate("QObject", "Ответить"))
                reply = action;
        QVERIFY(reply);
        reply->trigger();
        menu->close();
        ZKTextEdit *editor = pane->editor();
        QTRY_VERIFY(editor->hasFocus());
        const QString quote = QStringLiteral(">>>Re: Борис ")
            + answered->time().toString(QStringLiteral("d.M hh:mm")) + QLatin1Char('\n') + kAnswered
            + QStringLiteral("\n<<<\n");
        QCOMPARE(editor->toPlainText(), quote);
        editor->insertPlainText(kAnswer);
        QTest::keyClick(editor, Qt::Key_Return);

        // The text goes out as it was written: the quote, then the answer.
        QJsonObject sent;
        QTRY_VERIFY_WITH_TIMEOUT(!(sent = lastSent()).isEmpty(), QuorvelTest::kEventWait);
        QString clear = DialogRig::unseal(sent.value("msg").toString(),
                                          bob()->groupKey(sent.value("key_version").toInt()));
        clear = clear.left(clear.indexOf(QChar(0)) < 0 ? clear.size() : clear.indexOf(QChar(0)));
        QCOMPARE(clear, quote + kAnswer);
        QTRY_VERIFY((m_replyId = pane->model()->newestNumberedId()) > lastNote);

        // Three pages of bob's notes after it: the answered message is far back.
        for (int i = 0; i < 30; ++i)
            QVERIFY(bobWrites(QStringLiteral("Заметка номер %1").arg(i)) > 0);
    }

    void cleanupTestCase()
    {
        QAccessible::installUpdateHandler(nullptr);
        m_bob.reset();
        link()->stop();
        m_server.reset();
    }

    void quoteLeadsToTheAnsweredMessage_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("Enter on the reply") << true;
        QTest::newRow("click on the quote") << false;
    }

    // Opened later, the history holds the reply, not the message it answers.
    void quoteLeadsToTheAnsweredMessage()
    {
        QFETCH(bool, byKeyboard);
        std::unique_ptr<DialogRig::Wiring> wiring;
        std::unique_ptr<UserMessageWidget> pane = openPane(wiring);
        HistoryCursor *cursor = pane->view()->cursor();
        // The newest page, then (the history opens at the newest) the one before, up to the reply.
        QTRY_VERIFY(!pane->model()->isLoading() && pane->model()->rowCount() > 0);
        while (!pane->model()->contains(m_replyId)) {
            cursor->setFocus();
            QTest::keyClick(cursor, Qt::Key_Home);
            QTest::keyClick(cursor, Qt::Key_Up);
            QTRY_VERIFY(!pane->model()->isLoading());
        }
        QVERIFY(!pane->model()->contains(m_answeredId));
        BaseMessage *reply = pane->model()->record(m_replyId);
        if (byKeyboard && LookGrab::wanted()) {
            cursor->reveal(reply);
            QTest::qWait(100);
            LookGrab::grab(pane.get(), QStringLiteral("reply-quote"));
        }

        // Enter on it goes to what it answers; its menu stays on the menu key.
        QAccessibleInterface *item = cursor->itemInterface(reply);
        QCOMPARE(item->actionInterface()->localizedActionName(QAccessibleActionInterface::pressAction()),
                 QCoreApplication::translate("MessageSpeech", "Перейти к исходному сообщению"));
        // Said as a reply: what it answers, then its own words.
        const QString said = spokenName(pane.get(), reply);
        QVERIFY2(said.contains(QStringLiteral("Ответ на сообщение: Борис, ")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("«") + kAnswered + QStringLiteral("». ") + kAnswer),
                 qPrintable(said));
        QVERIFY(!said.contains(QStringLiteral(">>>")));

        if (byKeyboard) {
            cursor->setFocus();
            QTRY_VERIFY(cursor->hasFocus());
            cursor->setCurrentIndex(pane->view()->cursor()->items()->indexOf(reply));
            QCOMPARE(cursor->current(), reply);
            QTest::keyClick(cursor, Qt::Key_Return);
        } else {
            cursor->reveal(reply);
            const QRect bubble = cursor->screenRectOf(reply);
            QVERIFY(bubble.isValid());
            // The quote block stands at the top of the bubble, above the answer.
            const QPoint onQuote = bubble.topLeft() + QPoint(40, 16);
            QWidget *under = QApplication::widgetAt(onQuote);
            QVERIFY(under);
            QTest::mouseMove(under, under->mapFromGlobal(onQuote));
            under = QApplication::widgetAt(onQuote);
            QVERIFY(qobject_cast<QLabel *>(under));
            QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier, under->mapFromGlobal(onQuote));
        }
        QTRY_VERIFY(pane->model()->contains(m_answeredId));
        QTRY_VERIFY(FoundMessageMark::of(pane->view())
                    && FoundMessageMark::of(pane->view())->messageId() == m_answeredId);
        BaseMessage *answered = pane->model()->record(m_answeredId);
        QCOMPARE(cursor->current(), answered);
        QTRY_VERIFY(cursor->isInSight(answered));
        QVERIFY(cursor->hasFocus());
        // A screen reader is told the answered message has the focus.
        QTRY_VERIFY2(AccessibleEvents::lastFocusTold().contains(kAnswered),
                     qPrintable(AccessibleEvents::lastFocusTold()));
        if (byKeyboard)
            LookGrab::grab(pane.get(), QStringLiteral("reply-quote-opened"));
    }

    // bob's quote names a minute the history has nothing of: the person is told.
    void quoteOfNoHeldMessageSaysSo()
    {
        TestSupport::ScriptedPrompt prompts;
        std::unique_ptr<DialogRig::Wiring> wiring;
        std::unique_ptr<UserMessageWidget> pane = openPane(wiring);
        QTRY_VERIFY(!pane->model()->isLoading() && pane->model()->rowCount() > 0);
        const QString text
            = QStringLiteral(">>>Re: Борис 1.1 00:00\nНикто такого не писал\n<<<\nА это ответ");
        const int id = bobWrites(text);
        QTRY_VERIFY(pane->model()->contains(id));
        HistoryCursor *cursor = pane->view()->cursor();
        cursor->setFocus();
        QTest::keyClick(cursor, Qt::Key_End);
        QTRY_COMPARE(cursor->current(), pane->model()->record(id));
        QTest::keyClick(cursor, Qt::Key_Return);
        QTRY_COMPARE(prompts.titles(), QStringList {QStringLiteral("Ответ")});
        QVERIFY(!FoundMessageMark::of(pane->view()));
    }
};

QUORVEL_TEST_MAIN(TestReplyQuoteWire)
#include "tst_reply_quote_wire.moc"
