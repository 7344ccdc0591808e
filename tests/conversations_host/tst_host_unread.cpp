// Unread as alice reads, through our server with two real clients: a
// conversation with unread messages opens at the first of them under the
// "Новые сообщения" line, every message that has been on screen in her
// active window is read (scrolled to, paged to with the keyboard), End and
// the button go to the newest, and a message that cannot be decrypted
// counts once and clears when seen. Each road in a dialog and in the group
// chat.
//
// QUORVEL_SCREENSHOT_DIR, when set, receives pictures of the panes opened
// at their first unread message.

#include "ContentsWidget.h"
#include "ConversationCommands.h"
#include "HistoryCursor.h"
#include "HostE2eRig.h"
#include "MessageStore.h"
#include "SystemUndecryptedMessage.h"
#include "UserSimpleMessage.h"

#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace TestSupport;

namespace {

enum class ReadingRoad { Scroll, Keyboard, End, Button };

// The texts of the plain messages below the "new messages" line; empty without a line.
QStringList textsBelowTheLine(const ChatModel *model)
{
    const int line = model->newMessagesRow();
    if (line < 0)
        return {};
    QStringList texts;
    for (int row = line + 1; row < model->rowCount(); ++row) {
        for (const BaseMessage *message : model->messagesAt(row)) {
            if (const auto *text = dynamic_cast<const UserSimpleMessage *>(message))
                texts << text->text();
        }
    }
    return texts;
}

} // namespace

Q_DECLARE_METATYPE(ReadingRoad)

class TestHostUnread : public QObject
{
    Q_OBJECT

private:
    HostE2eRig m_rig;

    void look(const QString &name)
    {
        const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        m_rig.host->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    int unreadAtServer(bool groupChat) const
    {
        return groupChat ? m_rig.server->messages().unreadChat(1, 100)
                         : m_rig.server->messages().unreadDialog(1, 2);
    }

    // bob's texts, read by alice before (she had the conversation open), then
    // more while she was away: her badge counts them.
    void readThenUnread(bool groupChat, int read, int unread)
    {
        for (const QString &text : HostE2eRig::numbered(1, read))
            m_rig.bobWrites(groupChat, text, false);
        if (groupChat)
            m_rig.server->messages().markChatRead(1, 100, {});
        else
            m_rig.server->messages().markDialogRead(1, 2, {});
        QApplication::setActiveWindow(nullptr);
        for (const QString &text : HostE2eRig::numbered(read + 1, read + unread))
            m_rig.bobWrites(groupChat, text);
        QTRY_COMPARE_WITH_TIMEOUT(m_rig.conversation(groupChat)->unreadCount(), unread,
                                  QuorvelTest::kEventWait);
    }

private Q_SLOTS:
    void initTestCase() { TestKeys::prepare(2); }
    void init()
    {
        QString error;
        QVERIFY2(m_rig.start(&error), qPrintable(error));
        m_rig.host->resize(900, 700);
    }
    void cleanup()
    {
        QApplication::setActiveWindow(nullptr);
        m_rig.stop();
    }

    // Opening a conversation with 60 unread showed the newest and marked the
    // pages it loaded read (a few), leaving the rest on the badge while she
    // sat at the newest. It opens at the first unread one under the line;
    // only what has been on screen is read, and going down to the newest,
    // by any road, reads the rest.
    void opensAtTheFirstUnread_data()
    {
        QTest::addColumn<bool>("groupChat");
        QTest::addColumn<ReadingRoad>("road");
        QTest::newRow("dialog, scrolled down") << false << ReadingRoad::Scroll;
        QTest::newRow("group chat, scrolled down") << true << ReadingRoad::Scroll;
        QTest::newRow("dialog, Page Down") << false << ReadingRoad::Keyboard;
        QTest::newRow("group chat, End") << true << ReadingRoad::End;
        QTest::newRow("dialog, the button") << false << ReadingRoad::Button;
    }

    void opensAtTheFirstUnread()
    {
        QFETCH(bool, groupChat);
        QFETCH(ReadingRoad, road);
        constexpr int kRead = 25;
        constexpr int kUnread = 60;
        readThenUnread(groupChat, kRead, kUnread);
        QCOMPARE(unreadAtServer(groupChat), kUnread);

        QApplication::setActiveWindow(m_rig.host.get());
        const HostE2eRig::OpenPane pane = m_rig.openPane(groupChat);
        QVERIFY(pane.dialog || pane.chat);
        QTRY_COMPARE_WITH_TIMEOUT(textsBelowTheLine(pane.model()),
                                  HostE2eRig::numbered(kRead + 1, kRead + kUnread), QuorvelTest::kEventWait);
        ChatView *view = pane.view();
        QTRY_VERIFY_WITH_TIMEOUT(!view->isOpeningHeld(), QuorvelTest::kEventWait);
        QTRY_VERIFY_WITH_TIMEOUT(!pane.model()->isLoading(), QuorvelTest::kEventWait);
        // The line at the top of the window, the newest out of sight.
        const int lineTop = view->contents()->sizeHints().itemY(pane.model()->newMessagesRow());
        QCOMPARE(view->scrollBar()->value(), lineTop);
        QVERIFY(view->scrollBar()->value() < view->scrollBar()->maximum());
        QTRY_VERIFY_WITH_TIMEOUT(view->newestButton()->isVisible(), QuorvelTest::kEventWait);
        look(groupChat ? QStringLiteral("opened-at-first-unread-chat")
                       : QStringLiteral("opened-at-first-unread-dialog"));

        // What is in sight is read, and only that.
        QTRY_VERIFY_WITH_TIMEOUT(unreadAtServer(groupChat) < kUnread, QuorvelTest::kEventWait);
        QTest::qWait(200);
        const int afterFirstLook = unreadAtServer(groupChat);
        QVERIFY2(afterFirstLook > 20, qPrintable(QString::number(afterFirstLook)));
        QTRY_COMPARE_WITH_TIMEOUT(m_rig.conversation(groupChat)->unreadCount(), afterFirstLook,
                                  QuorvelTest::kEventWait);

        switch (road) {
        case ReadingRoad::Scroll:
            while (view->scrollBar()->value() < view->scrollBar()->maximum()) {
                view->scrollBar()->setValue(view->scrollBar()->value() + view->scrollBar()->pageStep() / 2);
                QCoreApplication::processEvents();
            }
            break;
        case ReadingRoad::Keyboard:
            view->cursor()->setFocus(Qt::TabFocusReason);
            for (int i = 0; i < 20 && view->scrollBar()->value() < view->scrollBar()->maximum(); ++i) {
                QTest::keyClick(view->cursor(), Qt::Key_PageDown);
                QCoreApplication::processEvents();
            }
            break;
        case ReadingRoad::End:
            view->cursor()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(view->cursor(), Qt::Key_End);
            break;
        case ReadingRoad::Button:
            QTest::mouseClick(view->newestButton(), Qt::LeftButton);
            break;
        }
        QCOMPARE(view->scrollBar()->value(), view->scrollBar()->maximum());
        QTRY_COMPARE_WITH_TIMEOUT(unreadAtServer(groupChat), 0, QuorvelTest::kEventWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_rig.conversation(groupChat)->unreadCount(), 0, QuorvelTest::kEventWait);
        QTRY_VERIFY_WITH_TIMEOUT(!view->newestButton()->isVisible(), QuorvelTest::kEventWait);
    }

    // In a window that is not active nothing is read, though the
    // conversation is open and shown; once the window is active, what is in
    // sight is.
    void nothingReadInAnInactiveWindow_data()
    {
        QTest::addColumn<bool>("groupChat");
        QTest::newRow("dialog") << false;
        QTest::newRow("group chat") << true;
    }

    void nothingReadInAnInactiveWindow()
    {
        QFETCH(bool, groupChat);
        readThenUnread(groupChat, 5, 3);
        const HostE2eRig::OpenPane pane = m_rig.openPane(groupChat);
        QVERIFY(pane.dialog || pane.chat);
        QTRY_COMPARE_WITH_TIMEOUT(textsBelowTheLine(pane.model()), HostE2eRig::numbered(6, 8),
                                  QuorvelTest::kEventWait);
        QTest::qWait(300);
        QCOMPARE(unreadAtServer(groupChat), 3);
        QApplication::setActiveWindow(m_rig.host.get());
        QTRY_COMPARE_WITH_TIMEOUT(unreadAtServer(groupChat), 0, QuorvelTest::kEventWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_rig.conversation(groupChat)->unreadCount(), 0, QuorvelTest::kEventWait);
    }

    // A message of bob's that alice cannot decrypt counted once and never
    // cleared: its row took no read mark. It clears once seen.
    void undecryptableCountsOnceAndClearsWhenSeen_data()
    {
        QTest::addColumn<bool>("groupChat");
        QTest::newRow("dialog") << false;
        QTest::newRow("group chat") << true;
    }

    void undecryptableCountsOnceAndClearsWhenSeen()
    {
        QFETCH(bool, groupChat);
        readThenUnread(groupChat, 3, 0);
        // Sealed with a key of a version alice never had.
        ConversationCommands &conversations = m_rig.server->conversations();
        const QString sealed = HostE2eRig::sealed(QStringLiteral("тайна"), QByteArray(32, '\x7e'));
        if (groupChat)
            conversations.chatText(100, 2, sealed, 9);
        else
            conversations.dialogText(2, 1, sealed, 9);
        ZKBaseChat *record = m_rig.conversation(groupChat);
        QTRY_COMPARE_WITH_TIMEOUT(record->unreadCount(), 1, QuorvelTest::kEventWait);

        QApplication::setActiveWindow(m_rig.host.get());
        const HostE2eRig::OpenPane pane = m_rig.openPane(groupChat);
        QVERIFY(pane.dialog || pane.chat);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (int row = 0; row < pane.model()->rowCount(); ++row) {
                    for (const BaseMessage *message : pane.model()->messagesAt(row))
                        if (dynamic_cast<const SystemUndecryptedMessage *>(message))
                            return true;
                }
                return false;
            }(),
            QuorvelTest::kEventWait);
        QTRY_COMPARE_WITH_TIMEOUT(unreadAtServer(groupChat), 0, QuorvelTest::kEventWait);
        QTRY_COMPARE_WITH_TIMEOUT(record->unreadCount(), 0, QuorvelTest::kEventWait);
        QVERIFY(m_rig.aliceComesBack());
        QCOMPARE(record->unreadCount(), 0);
    }
};

QUORVEL_TEST_MAIN(TestHostUnread)
#include "tst_host_unread.moc"
