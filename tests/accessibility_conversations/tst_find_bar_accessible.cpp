// The find bar of an open conversation for the keyboard and screen readers:
// Ctrl+F tells its field focused as part of the history's tree (a screen
// reader follows it), and Escape or its close button gives the keyboard back
// to where it was with nothing told on the way.

#include "AccessibleEvents.h"
#include "ChatModel.h"
#include "ChatView.h"
#include "ConversationFindBar.h"
#include "HistoryCursor.h"
#include "Parameters.h"
#include "TestRunner.h"
#include "UserSimpleMessage.h"

#include <QApplication>
#include <QLineEdit>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

constexpr int kFindBarMe = 1;
constexpr int kFindBarPeer = 2;

// An open conversation: its history with a few messages over an editor.
struct FindBarConversation
{
    QWidget window;
    ChatModel model {ChatView::Dialog};
    ChatView *view = nullptr;
    QTextEdit *editor = nullptr;

    FindBarConversation()
    {
        auto *column = new QVBoxLayout(&window);
        view = new ChatView(kFindBarMe, ChatView::Dialog, &model, &window);
        editor = new QTextEdit(&window);
        editor->setAccessibleName(QStringLiteral("Сообщение"));
        column->addWidget(view, 1);
        column->addWidget(editor);
        for (int id = 1; id <= 6; ++id)
            model.addMessage(new UserSimpleMessage(
                id, QDateTime(QDate(2024, 3, 5), QTime(9, id)), false, BaseUserMessage::NotTracked,
                id % 2 ? kFindBarMe : kFindBarPeer, QStringLiteral("Someone"),
                QStringLiteral("text %1").arg(id), QPixmap()));
    }

    // False when the window or the wanted widget did not get the keyboard.
    bool shownWithKeyboardIn(QWidget *widget)
    {
        window.resize(640, 520);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        widget->setFocus(Qt::TabFocusReason);
        return QTest::qWaitFor([widget] { return widget->hasFocus(); });
    }

    ConversationFindBar *bar()
    {
        return ConversationFindBar::of(view, nullptr, {ConversationRef::Kind::Dialog, kFindBarPeer});
    }
};

// Each object from the interface up to the application is found again as
// its parent's child: a screen reader takes one whose place in its parent is
// unknown for an object already gone, and does not follow focus to it.
QString brokenLink(QAccessibleInterface *iface)
{
    for (QAccessibleInterface *child = iface; child && child->role() != QAccessible::Application;) {
        QAccessibleInterface *parent = child->parent();
        if (!parent)
            return QStringLiteral("no parent: ") + child->text(QAccessible::Name);
        const int index = parent->indexOfChild(child);
        if (index < 0 || parent->child(index) != child)
            return QStringLiteral("'%1' is not a child of '%2' (index %3)")
                .arg(child->text(QAccessible::Name), parent->text(QAccessible::Name))
                .arg(index);
        child = parent;
    }
    return QString();
}

// The focus events heard since `from`, each as "Role 'name'".
QStringList focusToldSince(int from)
{
    QStringList told;
    const QList<AccessibleEvents::Heard> &events = AccessibleEvents::heard();
    for (int i = from; i < events.size(); ++i)
        if (events.at(i).type == QAccessible::Focus)
            told << AccessibleEvents::roleAndName(events.at(i));
    return told;
}

} // namespace

class TestFindBarAccessible : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QuorvelSettings::Parameters::getInstance()->setId(kFindBarMe); }
    void init() { AccessibleEvents::listen(); }
    void cleanup() { QAccessible::installUpdateHandler(nullptr); }

    // Regression: on the desktop's bus Orca said nothing when Ctrl+F put the
    // keyboard in the find bar: the bar was told as a frame (a window, not
    // the active one), and the field's caret moved before it was told
    // focused. Opened (again, with the last query in it), the field is told
    // focused once, after the bar is shown, as a child of the history, with
    // no caret move before, and its text is chosen.
    void openingTellsTheFieldFocused_data()
    {
        QTest::addColumn<QString>("lastQuery");
        QTest::newRow("first time") << QString();
        QTest::newRow("again, with the last query") << QStringLiteral("text");
    }

    void openingTellsTheFieldFocused()
    {
        QFETCH(QString, lastQuery);
        FindBarConversation conversation;
        QVERIFY(conversation.shownWithKeyboardIn(conversation.editor));
        ConversationFindBar *bar = conversation.bar();
        if (!lastQuery.isEmpty()) {
            bar->open();
            bar->field()->setText(lastQuery);
            QTest::keyClick(bar->field(), Qt::Key_Escape);
            QTRY_VERIFY(conversation.editor->hasFocus());
        }
        const int from = AccessibleEvents::heard().size();

        bar->open();
        QVERIFY(bar->isVisible());
        QTRY_VERIFY(bar->field()->hasFocus());
        QCOMPARE(bar->field()->selectedText(), lastQuery);

        QAccessibleInterface *field = QAccessible::queryAccessibleInterface(bar->field());
        QAccessibleInterface *history = QAccessible::queryAccessibleInterface(conversation.view);
        const QString broken = brokenLink(field);
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
        // Orca follows the keyboard only within the active window, which it
        // takes to be the nearest container told as a window (a frame).
        QCOMPARE(QAccessible::queryAccessibleInterface(bar)->role(), QAccessible::ToolBar);
        QCOMPARE(history->focusChild(), field);
        QCOMPARE(focusToldSince(from), QStringList {QStringLiteral("EditableText 'Поиск в этой беседе'")});

        int shownAt = -1;
        int focusAt = -1;
        const QList<AccessibleEvents::Heard> &events = AccessibleEvents::heard();
        for (int i = from; i < events.size(); ++i) {
            if (events.at(i).type == QAccessible::ObjectShow
                && events.at(i).iface == QAccessible::queryAccessibleInterface(bar))
                shownAt = i;
            if (events.at(i).type == QAccessible::Focus)
                focusAt = i;
            // Orca takes a caret moved in the focused field for the focus
            // already there, and then says nothing when it is told.
            if (focusAt < 0 && events.at(i).iface == field)
                QVERIFY2(events.at(i).type != QAccessible::TextCaretMoved,
                         "the caret moved before the focus");
        }
        QVERIFY(shownAt >= 0 && shownAt < focusAt);
    }

    // The way to the newest message, a button over the history, is in its
    // tree as well.
    void controlsOverTheHistoryAreInItsTree()
    {
        FindBarConversation conversation;
        QVERIFY(conversation.shownWithKeyboardIn(conversation.editor));
        ConversationFindBar *bar = conversation.bar();
        for (QWidget *control : {static_cast<QWidget *>(bar), static_cast<QWidget *>(bar->olderButton()),
                                 static_cast<QWidget *>(conversation.view->newestButton())}) {
            const QString broken = brokenLink(QAccessible::queryAccessibleInterface(control));
            QVERIFY2(broken.isEmpty(), qPrintable(broken));
        }
    }

    // Escape or the close button gives the keyboard back to where it was
    // before Ctrl+F (nothing was found to go to), told once: hidden with the
    // keyboard in it, the bar passed it on to the next control first.
    void closingGivesTheKeyboardBack_data()
    {
        QTest::addColumn<bool>("fromHistory");
        QTest::addColumn<bool>("closeButton");
        QTest::newRow("Escape, from the editor") << false << false;
        QTest::newRow("Escape, from the history") << true << false;
        QTest::newRow("close button, from the editor") << false << true;
    }

    void closingGivesTheKeyboardBack()
    {
        QFETCH(bool, fromHistory);
        QFETCH(bool, closeButton);
        FindBarConversation conversation;
        QWidget *before = fromHistory ? static_cast<QWidget *>(conversation.view->cursor())
                                      : static_cast<QWidget *>(conversation.editor);
        QVERIFY(conversation.shownWithKeyboardIn(before));
        ConversationFindBar *bar = conversation.bar();
        QSignalSpy closed(bar, &ConversationFindBar::closed);
        bar->open();
        QTRY_VERIFY(bar->field()->hasFocus());
        QToolButton *close = bar->findChild<QToolButton *>(QStringLiteral("conversationFindClose"));
        QVERIFY(close);
        if (closeButton) {
            close->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(close->hasFocus());
        }
        const int from = AccessibleEvents::heard().size();

        QTest::keyClick(closeButton ? static_cast<QWidget *>(close) : bar->field(),
                        closeButton ? Qt::Key_Space : Qt::Key_Escape);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.at(0).at(0).toInt(), 0);
        QVERIFY(!bar->isVisible());
        QTRY_VERIFY(before->hasFocus());
        QTest::qWait(20);
        const QStringList told = focusToldSince(from);
        QVERIFY(!told.isEmpty());
        for (const QString &what : told) {
            if (fromHistory)
                QVERIFY2(what.startsWith(QLatin1String("List "))
                             || what.startsWith(QLatin1String("ListItem ")),
                         qPrintable(told.join(QLatin1String(" | "))));
            else
                QCOMPARE(what, QStringLiteral("EditableText 'Сообщение'"));
        }
    }
};

QUORVEL_TEST_MAIN(TestFindBarAccessible)
#include "tst_find_bar_accessible.moc"
