// A history for assistive tools and the keyboard: the list of its messages
// with what each says (author, time, text, the state of an own text), the
// actions its row offers, the keyboard's walk through it, and the notices
// spoken when a message arrives or a transfer ends.

#include "AccessibleEvents.h"
#include "Announcer.h"
#include "ChatModel.h"
#include "ChatView.h"
#include "ContentsWidget.h"
#include "FileLoader.h"
#include "FileSizeText.h"
#include "Functions.h"
#include "HistoryCursor.h"
#include "HistoryItems.h"
#include "Parameters.h"
#include "PopupKeys.h"
#include "RecordRelay.h"
#include "SystemDateDividerMessage.h"
#include "SystemGkRequestMessage.h"
#include "SystemSubscribeRequestMessage.h"
#include "TestRunner.h"
#include "UserFileMessage.h"
#include "UserSimpleMessage.h"

#include <QAccessibleActionInterface>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace {

constexpr int kMe = 1;
constexpr int kBob = 2;
constexpr int kCarol = 3;
const QDate kDay(2024, 3, 5);

QDateTime at(int minute)
{
    return QDateTime(kDay, QTime(9, minute));
}

UserSimpleMessage *text(int id, int minute, int sender, const QString &body,
                        BaseUserMessage::ReadState state = BaseUserMessage::NotTracked)
{
    static const QHash<int, QString> names {
        {kMe, QStringLiteral("Alice")}, {kBob, QStringLiteral("Bob")}, {kCarol, QStringLiteral("Carol")}};
    return new UserSimpleMessage(id, at(minute), false, state, sender, names.value(sender), body, QPixmap());
}

UserFileMessage *file(int id, int minute)
{
    return new UserFileMessage(
        nullptr, at(minute), false, kBob, QStringLiteral("Bob"),
        UserFileMessage::FileInfo {QStringLiteral("report.pdf"), 2048, QStringLiteral("K"), 3}, id,
        QPixmap());
}

QString divider()
{
    return SystemDateDividerMessage::interfaceLocale().toString(at(0),
                                                                SystemDateDividerMessage::m_dateTimeFormat);
}

QAccessibleInterface *listOf(ChatView &view)
{
    return QAccessible::queryAccessibleInterface(view.cursor());
}

QAccessibleActionInterface *actionsOf(QAccessibleInterface *item)
{
    return item ? item->actionInterface() : nullptr;
}

// A dialog's history with one record of each kind a reader meets.
void fillDialog(ChatModel &model)
{
    model.addMessage(text(10, 0, kMe, QStringLiteral("Привет, Боб"), BaseUserMessage::Read));
    model.addMessage(text(11, 1, kMe, QStringLiteral("Как дела?"), BaseUserMessage::Sent));
    model.addMessage(text(12, 2, kMe, QStringLiteral("Жду ответа"), BaseUserMessage::Pending));
    model.addMessage(text(13, 3, kBob, QStringLiteral("Всё хорошо")));
    model.addMessage(file(14, 4));
    model.addMessage(new SystemGkRequestMessage(15, at(5), false, true, kBob, QStringLiteral("Bob")));
    model.addMessage(new SystemSubscribeRequestMessage(16, at(6), false));
}

// A dialog's history (fillDialog's records) in a window of its own, on
// show and active, with the keyboard on its messages.
struct DialogWithKeyboard
{
    ChatModel model {ChatView::Dialog};
    ChatView view {kMe, ChatView::Dialog, &model};

    // False when the window or the history did not get the keyboard.
    bool shown()
    {
        view.resize(600, 500);
        view.show();
        fillDialog(model);
        view.activateWindow();
        if (!QTest::qWaitForWindowActive(&view))
            return false;
        view.cursor()->setFocus(Qt::TabFocusReason);
        return QTest::qWaitFor([this] { return view.cursor()->hasFocus(); });
    }
};

} // namespace

class TestHistoryAccessible : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QuorvelSettings::Parameters::getInstance()->setId(kMe); }
    void init() { AccessibleEvents::listen(); }
    void cleanup() { QAccessible::installUpdateHandler(nullptr); }

    // Every message is an item of the history's list, saying its author,
    // time and text, and for an own text whether it is pending, stored or
    // read; requests say who asks and offer their answers as actions.
    void dialogItemsSayWhatTheRowsShow()
    {
        ChatModel model(ChatView::Dialog);
        ChatView view(kMe, ChatView::Dialog, &model);
        view.resize(600, 500);
        fillDialog(model);

        QAccessibleInterface *list = listOf(view);
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("История сообщений"));
        const QStringList expected {
            divider(),
            QStringLiteral("Вы, 09:00: Привет, Боб. Прочитано"),
            QStringLiteral("Вы, 09:01: Как дела? Сохранено"),
            QStringLiteral("Вы, 09:02: Жду ответа. Отправляется"),
            QStringLiteral("Bob, 09:03: Всё хорошо"),
            QStringLiteral("Bob, 09:04: Файл report.pdf, ") + QuorvelCommon::FileSizeText::text(2048)
                + QLatin1Char('.'),
            QStringLiteral("Bob запросил доступ к истории переписки."),
            QStringLiteral("Запрос на авторизацию контакта."),
        };
        QCOMPARE(AccessibleEvents::childNames(list), expected);
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface *item = list->child(i);
            QCOMPARE(item->role(), QAccessible::ListItem);
            QCOMPARE(item->parent(), list);
            QCOMPARE(list->indexOfChild(item), i);
            QVERIFY(item->state().focusable);
        }
        const QString focus = QAccessibleActionInterface::setFocusAction();
        QCOMPARE(actionsOf(list->child(1))->actionNames(),
                 (QStringList {focus, QAccessibleActionInterface::showMenuAction()}));
        // A file the server holds: saved by Enter, forwarded from its menu.
        QCOMPARE(actionsOf(list->child(5))->actionNames(),
                 (QStringList {focus, QAccessibleActionInterface::pressAction(),
                               QAccessibleActionInterface::showMenuAction()}));
        QCOMPARE(actionsOf(list->child(5))->localizedActionName(QAccessibleActionInterface::pressAction()),
                 QStringLiteral("Сохранить файл"));
        QCOMPARE(
            actionsOf(list->child(6))->actionNames(),
            (QStringList {focus, QStringLiteral("Отправить ключи"), QStringLiteral("Отклонить запрос")}));
        QCOMPARE(actionsOf(list->child(7))->actionNames(),
                 (QStringList {focus, QStringLiteral("Авторизовать"), QStringLiteral("Отклонить")}));
        QCOMPARE(actionsOf(list->child(0))->actionNames(), QStringList {focus});
    }

    // In a group chat each message says its author; the sender's name line
    // above a block is no item of its own.
    void groupItemsSayTheirAuthors()
    {
        ChatModel model(ChatView::GroupChat);
        ChatView view(kMe, ChatView::GroupChat, &model);
        view.resize(600, 500);
        model.addMessage(text(20, 0, kBob, QStringLiteral("Всем привет")));
        model.addMessage(text(21, 1, kBob, QStringLiteral("Кто на связи?")));
        model.addMessage(text(22, 2, kCarol, QStringLiteral("Я здесь")));
        model.addMessage(text(23, 3, kMe, QStringLiteral("И я"), BaseUserMessage::Sent));

        QCOMPARE(AccessibleEvents::childNames(listOf(view)),
                 (QStringList {divider(), QStringLiteral("Bob, 09:00: Всем привет"),
                               QStringLiteral("Bob, 09:01: Кто на связи?"),
                               QStringLiteral("Carol, 09:02: Я здесь"),
                               QStringLiteral("Вы, 09:03: И я. Сохранено")}));
    }

    // An item's actions do what a click on its row does.
    void actionsAnswerAsAClickDoes()
    {
        ChatModel model(ChatView::Dialog);
        ChatView view(kMe, ChatView::Dialog, &model);
        view.resize(600, 500);
        view.show();
        fillDialog(model);
        QAccessibleInterface *list = listOf(view);

        QSignalSpy keys(&view, &ChatView::sendGk);
        actionsOf(list->child(6))->doAction(QStringLiteral("Отправить ключи"));
        QCOMPARE(keys.count(), 1);
        QCOMPARE(keys.first().first().toInt(), kBob);
        // Answered: no answer is offered any more.
        QTRY_COMPARE(actionsOf(list->child(6))->actionNames(),
                     QStringList {QAccessibleActionInterface::setFocusAction()});

        QSignalSpy accepted(&view, &ChatView::subscribeAccepted);
        QSignalSpy refused(&view, &ChatView::subscribeCanceled);
        actionsOf(list->child(7))->doAction(QStringLiteral("Отклонить"));
        QCOMPARE(refused.count(), 1);
        QCOMPARE(accepted.count(), 0);

        // The file's action starts its download, as a double-click does.
        auto *report = static_cast<UserFileMessage *>(view.cursor()->items()->recordAt(5));
        QSignalSpy changed(report->relay(), &RecordRelay::changed);
        actionsOf(list->child(5))->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(changed.count() >= 1);

        // A text's action opens the message's own menu.
        actionsOf(list->child(1))->doAction(QAccessibleActionInterface::showMenuAction());
        QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        QCOMPARE(QApplication::activePopupWidget()->objectName(), QStringLiteral("customMenu"));
        QApplication::activePopupWidget()->close();
    }

    // Tab reaches the history as one stop; the arrows move the current
    // message, which is scrolled into sight, marked, and told to assistive
    // tools as the focused item.
    void arrowsWalkTheMessages()
    {
        ChatModel model(ChatView::Dialog);
        ChatView view(kMe, ChatView::Dialog, &model);
        view.resize(600, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        for (int i = 0; i < 40; ++i)
            model.addMessage(text(100 + i, i, i % 2 ? kBob : kMe, QStringLiteral("Сообщение %1").arg(i),
                                  BaseUserMessage::Sent));
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        HistoryCursor *cursor = view.cursor();
        // Tab reaches it; a click on the history leaves the focus where it was.
        QCOMPARE(cursor->focusPolicy(), Qt::TabFocus);
        // The window gave it the focus when shown, before the messages came.
        cursor->clearFocus();
        cursor->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(cursor->hasFocus());

        QAccessibleInterface *list = listOf(view);
        const int last = list->childCount() - 1;
        const auto focused
            = [] { return AccessibleEvents::namesOf(QAccessible::Focus, QAccessible::ListItem); };
        // The newest message first.
        QCOMPARE(list->focusChild(), list->child(last));
        QTRY_COMPARE(focused().value(0), QStringLiteral("Bob, 09:39: Сообщение 39"));
        QTest::keyClick(cursor, Qt::Key_Up);
        QCOMPARE(list->focusChild(), list->child(last - 1));
        QVERIFY(list->child(last - 1)->state().focused);
        QVERIFY(!list->child(last)->state().focused);
        QCOMPARE(focused().last(), QStringLiteral("Вы, 09:38: Сообщение 38. Сохранено"));

        QTest::keyClick(cursor, Qt::Key_Home);
        QCOMPARE(list->focusChild(), list->child(0));
        QCOMPARE(focused().last(), divider());
        QTest::keyClick(cursor, Qt::Key_Down);
        QCOMPARE(focused().last(), QStringLiteral("Вы, 09:00: Сообщение 0. Сохранено"));
        // Scrolled to the oldest: it is in sight, the newest is not.
        QVERIFY(!list->child(1)->state().offscreen);
        QVERIFY(list->child(last)->state().offscreen);
        // The mark is on the current message, inside the history's window.
        QVERIFY(!cursor->geometry().isEmpty());
        QVERIFY(view.contents()->geometry().contains(cursor->geometry()));
        QCOMPARE(QRect(cursor->mapToGlobal(QPoint(0, 0)), cursor->size()).center().y(),
                 list->child(1)->rect().center().y());

        QTest::keyClick(cursor, Qt::Key_PageDown);
        QCOMPARE(list->indexOfChild(list->focusChild()), 11);
        QTest::keyClick(cursor, Qt::Key_End);
        QCOMPARE(list->focusChild(), list->child(last));
        QVERIFY(!list->child(last)->state().offscreen);
        QCOMPARE(view.scrollBar()->value(), view.scrollBar()->maximum());
    }

    // Guards against a screen reader hearing only "message history, list"
    // when Tab reaches the history: the last focus it is told of is the
    // current message, after the list's own.
    void focusArrivingNamesTheCurrentMessage()
    {
        ChatModel model(ChatView::Dialog);
        ChatView view(kMe, ChatView::Dialog, &model);
        view.resize(600, 300);
        fillDialog(model);
        auto *before = new QPushButton(QStringLiteral("Before"), &view);
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        before->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(before->hasFocus());
        AccessibleEvents::heard().clear();
        view.cursor()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(view.cursor()->hasFocus());
        QAccessibleInterface *list = listOf(view);
        const auto lastFocus = [] {
            const QList<AccessibleEvents::Heard> &events = AccessibleEvents::heard();
            for (int i = events.size() - 1; i >= 0; --i)
                if (events.at(i).type == QAccessible::Focus)
                    return events.at(i).iface;
            return static_cast<QAccessibleInterface *>(nullptr);
        };
        QTRY_COMPARE(lastFocus(), list->child(list->childCount() - 1));
        // Nothing told later takes it back.
        QTest::qWait(50);
        QCOMPARE(lastFocus(), list->child(list->childCount() - 1));
    }

    // Regression: a message arriving while the newest was current (asked
    // for by a screen reader before the user came) left the current on the
    // older one, so Tab into the history read the message before the new
    // one. The current follows the newest until the user moves away.
    void currentFollowsTheNewest()
    {
        ChatModel model(ChatView::Dialog);
        ChatView view(kMe, ChatView::Dialog, &model);
        view.resize(600, 300);
        fillDialog(model);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        HistoryCursor *cursor = view.cursor();
        QAccessibleInterface *list = listOf(view);
        QCOMPARE(cursor->currentIndex(), list->childCount() - 1);

        view.addMessage(text(50, 20, kBob, QStringLiteral("Новое")));
        QTRY_COMPARE(list->childCount() - 1, cursor->currentIndex());
        QVERIFY(
            list->child(cursor->currentIndex())->text(QAccessible::Name).endsWith(QStringLiteral("Новое")));

        // Moved up by the user: an arrival leaves the current where it is.
        cursor->setCurrentIndex(1);
        view.addMessage(text(51, 21, kBob, QStringLiteral("Ещё")));
        QTRY_VERIFY(
            list->child(list->childCount() - 1)->text(QAccessible::Name).endsWith(QStringLiteral("Ещё")));
        QCOMPARE(cursor->currentIndex(), 1);
        // Back on the newest, it follows again.
        cursor->setCurrentIndex(list->childCount() - 1);
        view.addMessage(text(52, 22, kBob, QStringLiteral("И ещё")));
        QTRY_COMPARE(cursor->currentIndex(), list->childCount() - 1);
        QVERIFY(
            list->child(cursor->currentIndex())->text(QAccessible::Name).endsWith(QStringLiteral("И ещё")));
    }

    // Enter on a request lists its answers in a menu (never one key for
    // one answer); Escape closes it with nothing answered.
    void enterOffersTheAnswers()
    {
        ChatModel model(ChatView::Dialog);
        ChatView view(kMe, ChatView::Dialog, &model);
        view.resize(600, 500);
        view.show();
        fillDialog(model);
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        HistoryCursor *cursor = view.cursor();
        cursor->clearFocus();
        cursor->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(cursor->hasFocus());
        QTest::keyClick(cursor, Qt::Key_Up);
        QCOMPARE(listOf(view)->focusChild()->text(QAccessible::Name),
                 QStringLiteral("Bob запросил доступ к истории переписки."));

        QSignalSpy keys(&view, &ChatView::sendGk);
        QTest::keyClick(cursor, Qt::Key_Return);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QStringList answers;
        for (QAction *action : menu->actions())
            answers << action->text();
        QCOMPARE(answers,
                 (QStringList {QStringLiteral("Отправить ключи"), QStringLiteral("Отклонить запрос")}));
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QCOMPARE(keys.count(), 0);

        QTest::keyClick(cursor, Qt::Key_Return);
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        menu->actions().first()->trigger();
        QCOMPARE(keys.count(), 1);
        menu->close();
    }

    // The menu key and Shift+F10 open the current message's own menu, as the
    // README promises.
    void menuKeysOpenTheMessageMenu_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }
    void menuKeysOpenTheMessageMenu()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        DialogWithKeyboard dialog;
        QVERIFY(dialog.shown());
        ChatView &view = dialog.view;
        HistoryCursor *cursor = view.cursor();
        QTest::keyClick(cursor, Qt::Key_Home);
        QTest::keyClick(cursor, Qt::Key_Down);
        QCOMPARE(listOf(view)->focusChild()->text(QAccessible::Name),
                 QStringLiteral("Вы, 09:00: Привет, Боб. Прочитано"));

        QTest::keyClick(cursor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        QCOMPARE(QApplication::activePopupWidget()->objectName(), QStringLiteral("customMenu"));
        QApplication::activePopupWidget()->close();
        QTRY_VERIFY(!QApplication::activePopupWidget());
        // F10 alone opens nothing.
        QTest::keyClick(cursor, Qt::Key_F10);
        QTest::qWait(50);
        QVERIFY(!QApplication::activePopupWidget());
    }

    // Wherever the message menu is left (Escape, an entry, an entry's
    // question answered or closed), the keyboard is back on the message it
    // was opened on, and the last focus told to assistive tools is that
    // message: never the history's window, never nothing. A message deleted
    // meanwhile hands the keyboard to a message still there.
    void messageMenuGivesTheKeyboardBack_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // The menu's entry, then the question's button (empty: Escape).
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("deleted"); // the server takes the message away
        QTest::addColumn<QString>("focusAfter");
        const QString hello = QStringLiteral("Вы, 09:00: Привет, Боб. Прочитано");
        const QString remove = QStringLiteral("Удалить для всех");
        const int menuKey = Qt::Key_Menu;
        const int f10 = Qt::Key_F10;
        const int none = Qt::NoModifier;
        const int shift = Qt::ShiftModifier;
        QTest::newRow("menu key, Escape") << menuKey << none << QStringList {QString()} << false << hello;
        QTest::newRow("Shift+F10, Escape") << f10 << shift << QStringList {QString()} << false << hello;
        QTest::newRow("select all") << menuKey << none << QStringList {"Выделить все"} << false << hello;
        QTest::newRow("reply") << f10 << shift << QStringList {"Ответить"} << false << hello;
        QTest::newRow("delete, No") << menuKey << none << QStringList {remove, "Нет"} << false << hello;
        QTest::newRow("delete, Escape") << f10 << shift << QStringList {remove, QString()} << false << hello;
        QTest::newRow("delete, Yes, gone") << menuKey << none << QStringList {remove, "Да"} << true
                                           << QStringLiteral("Вы, 09:01: Как дела? Сохранено");
    }
    void messageMenuGivesTheKeyboardBack()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QStringList, steps);
        QFETCH(bool, deleted);
        QFETCH(QString, focusAfter);
        DialogWithKeyboard dialog;
        QVERIFY(dialog.shown());
        ChatModel &model = dialog.model;
        ChatView &view = dialog.view;
        // What the conversation does once the server has taken the message away.
        connect(&view, &ChatView::requestDestruction, &model, [&model](int id) { model.deleteMessage(id); });
        HistoryCursor *cursor = view.cursor();
        QTest::keyClick(cursor, Qt::Key_Home);
        QTest::keyClick(cursor, Qt::Key_Down);
        const int messages = listOf(view)->childCount();
        AccessibleEvents::heard().clear();

        PopupKeys::Driver keys(steps);
        QTest::keyClick(cursor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY2(keys.done(), qPrintable(keys.failure()));
        QVERIFY2(keys.failure().isEmpty(), qPrintable(keys.failure()));
        QTRY_VERIFY(!QApplication::activePopupWidget() && !QApplication::activeModalWidget());
        QVERIFY(PopupKeys::activeAgain(&view));
        QTRY_COMPARE(AccessibilityAudit::focusedControl(), QStringLiteral("ListItem '%1'").arg(focusAfter));
        QVERIFY(cursor->hasFocus());
        QCOMPARE(listOf(view)->childCount(), deleted ? messages - 1 : messages);
        // A screen reader was told, last, of that message.
        QTRY_COMPARE(AccessibleEvents::lastFocusTold(), QStringLiteral("ListItem '%1'").arg(focusAfter));
        // Nothing later moves the keyboard off it again.
        QTest::qWait(50);
        QCOMPARE(AccessibilityAudit::focusedControl(), QStringLiteral("ListItem '%1'").arg(focusAfter));
    }

    // A message of someone else arriving in the open conversation is spoken
    // (an alert of the window's announcer);
    // the user's own, one the history holds already and one arriving in a
    // conversation not on screen are not.
    void arrivalsAreSpoken()
    {
        ChatModel model(ChatView::Dialog);
        ChatView view(kMe, ChatView::Dialog, &model);
        view.resize(600, 500);
        view.show();
        const auto spoken
            = [] { return AccessibleEvents::namesOf(QAccessible::ObjectShow, QAccessible::Notification); };

        view.addMessage(text(30, 10, kBob, QStringLiteral("Ты тут?")));
        QTRY_COMPARE(spoken(), QStringList {QStringLiteral("Новое сообщение. Bob, 09:10: Ты тут?")});
        view.addMessage(text(31, 11, kMe, QStringLiteral("Да"), BaseUserMessage::Pending));
        view.addMessage(text(30, 10, kBob, QStringLiteral("Ты тут?")));
        QTest::qWait(2 * Announcer::kGatherMs);
        QCOMPARE(spoken().size(), 1);
        view.hide();
        view.addMessage(text(32, 12, kBob, QStringLiteral("Ушёл?")));
        QTest::qWait(2 * Announcer::kGatherMs);
        QCOMPARE(spoken().size(), 1);

        QCOMPARE(Announcer::lastAnnouncement(&view), QStringLiteral("Новое сообщение. Bob, 09:10: Ты тут?"));
    }

    // The end of a file's transfer is spoken: sent, downloaded or failed.
    void transferEndsAreSpoken()
    {
        ChatModel model(ChatView::Dialog);
        ChatView view(kMe, ChatView::Dialog, &model);
        view.resize(600, 500);
        view.show();
        model.addMessage(file(14, 4));
        auto *report = static_cast<UserFileMessage *>(view.cursor()->items()->recordAt(1));
        QVERIFY(report);
        const auto spoken = [] {
            const QStringList names
                = AccessibleEvents::namesOf(QAccessible::ObjectShow, QAccessible::Notification);
            return names.isEmpty() ? QString() : names.last();
        };

        Q_EMIT report->relay()->uploadComplete(QJsonObject(), report->id());
        QTRY_COMPARE(spoken(), QStringLiteral("Файл report.pdf отправлен."));
        Q_EMIT report->relay()->fileDownloadCompleted(QStringLiteral("report.pdf"), {});
        QTRY_COMPARE(spoken(), QStringLiteral("Файл report.pdf скачан."));
        Q_EMIT report->loader()->sgInternalError(FileLoader::FileProcessingFailed);
        QTRY_COMPARE(spoken(), report->failureText());
        QCOMPARE(AccessibleEvents::namesOf(QAccessible::ObjectShow, QAccessible::Notification).size(), 3);
        // The row says it too.
        QVERIFY(listOf(view)->child(1)->text(QAccessible::Name).endsWith(report->failureText()));
    }

    // The tree holds the history's list and the button to the newest
    // message, not the row widgets built for the rows in sight; an item whose message left the history
    // answers nothing and goes.
    void treeAndItemLifetimes()
    {
        ChatModel model(ChatView::Dialog);
        ChatView view(kMe, ChatView::Dialog, &model);
        view.resize(600, 500);
        view.show();
        model.addMessage(text(40, 0, kBob, QStringLiteral("Раз")));
        model.addMessage(text(41, 1, kBob, QStringLiteral("Два")));
        QTRY_VERIFY(!view.contents()->liveWidgets().isEmpty());

        QAccessibleInterface *history = QAccessible::queryAccessibleInterface(&view);
        QList<QAccessible::Role> roles;
        for (int i = 0; i < history->childCount(); ++i)
            roles << history->child(i)->role();
        QCOMPARE(roles,
                 (QList<QAccessible::Role> {QAccessible::StaticText, QAccessible::List, QAccessible::Button,
                                            QAccessible::ScrollBar}));

        QAccessibleInterface *list = listOf(view);
        QAccessibleInterface *item = list->child(2);
        QCOMPARE(item->text(QAccessible::Name), QStringLiteral("Bob, 09:01: Два"));
        const BaseMessage *gone = view.cursor()->items()->recordAt(2);
        QVERIFY(view.cursor()->items()->keepsInterfaceOf(gone));
        model.deleteMessage(41);
        QVERIFY(!item->isValid());
        QCOMPARE(item->text(QAccessible::Name), QString());
        QCOMPARE(list->childCount(), 2);
        // Dropped once the model's operation is over.
        QTRY_VERIFY(!view.cursor()->items()->keepsInterfaceOf(gone));
    }
};

QUORVEL_TEST_MAIN(TestHistoryAccessible)
#include "tst_history_accessible.moc"
