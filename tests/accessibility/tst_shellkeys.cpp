/*
 * Sends key presses to a small window and checks which section becomes current, which widget gets
 * focus and which list rows report a click. Each test builds its own controller, sections, model
 * and window, puts the controller's left layout into that window, and sends keys once the window
 * is active. The list section exposes its search field and list so that the tests can watch focus
 * and the clicked signal directly. One test steps through a model in fixed order, the other
 * through a sorting proxy whose rows move as they are opened.
 */
#include "../sections/ApplicationEngineFixture.h"
#include "../sections/IconSection.h"
#include "AppSectionController.h"
#include "ContactList.h"
#include "ShellShortcuts.h"
#include "TestRunner.h"
#include "WSClient.h"
#include "ZKSearchLineEdit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// A section whose left pane holds a search field and a list, as the
// conversation sections' panes do.
class ListSection : public IconSection
{
public:
    ListSection(const QString &title, QAbstractItemModel *model)
        : IconSection(QStringLiteral("image://icons/style/newStyle/pics/panel/chats_new_active.png"), title)
        , m_pane(new QWidget)
    {
        auto *column = new QVBoxLayout(m_pane);
        search = new ZKSearchLineEdit(m_pane);
        list = new QListView(m_pane);
        list->setModel(model);
        column->addWidget(search);
        column->addWidget(list);
    }
    // The pane has no parent at first, so the section deletes it. If a widget that adopted the
    // pane was destroyed earlier, the QPointer is already null and the delete does nothing.
    ~ListSection() override { delete m_pane.data(); }

    // Both belong to the pane through Qt parentage, so these pointers dangle once the pane is
    // gone.
    ZKSearchLineEdit *search = nullptr;
    QListView *list = nullptr;

protected:
    // The base fills in the data first; the left widget is set after it so that this pane is the
    // one that stays.
    void onLoaded(IAppSectionHandler::Data *data) const override
    {
        IconSection::onLoaded(data);
        data->leftWidget = m_pane;
    }

private:
    QPointer<QWidget> m_pane;
};

// Unread rows first, then in their given order, as the Chats list sorts.
constexpr int kUnreadRole = Qt::UserRole;
constexpr int kOrderRole = Qt::UserRole + 1;
class UnreadFirst : public QSortFilterProxyModel
{
protected:
    // Unread sorts before read, and rows of equal state fall back to their order number. A read
    // row with order 0 therefore comes after unread rows 1 and 2 but before a read row 3.
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override
    {
        const bool leftUnread = left.data(kUnreadRole).toBool();
        const bool rightUnread = right.data(kUnreadRole).toBool();
        if (leftUnread != rightUnread)
            return leftUnread;
        return left.data(kOrderRole).toInt() < right.data(kOrderRole).toInt();
    }
};

} // namespace

// The shortcuts of the signed-in window: the sections by number, the search
// field, the next and previous conversation.
class TestShellKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shortcuts()
    {
        ApplicationEngineFixture application;
        // Locals are destroyed in reverse order: the window goes before the controller, the
        // controller before the link, and the link before the store it points to. Keep the
        // declarations in this order.
        ContactList store;
        WSClient link(nullptr, nullptr, nullptr, &store);
        link.setFrameSink([](const QString &) {});
        AppSectionController controller(nullptr, &link);
        QStandardItemModel model;
        for (const char *name : {"alice", "bob", "carol"})
            model.appendRow(new QStandardItem(QLatin1String(name)));
        auto *contacts = new IconSection(
            QStringLiteral("image://icons/style/newStyle/pics/panel/contacts_new_active.png"),
            QStringLiteral("Contacts"));
        auto *hidden = new IconSection(QStringLiteral("image://icons/style/newStyle/pics/panel/records.png"),
                                       QStringLiteral("Admin"));
        hidden->info()->setVisible(false);
        auto *chats = new ListSection(QStringLiteral("Chats"), &model);
        controller.append(contacts);
        controller.append(hidden);
        controller.append(chats);
        // Start on Contacts, so that the first Ctrl+2 has to change the current section to pass.
        controller.setCurrent(contacts->id());

        QWidget window;
        auto *row = new QHBoxLayout(&window);
        auto *left = new QWidget(&window);
        left->setLayout(controller.leftLayout());
        row->addWidget(left);
        ShellShortcuts keys(&window, &controller);
        window.resize(600, 400);
        window.show();
        // QApplication::focusWidget() is null while no window of the application is active, and
        // the steps below send keys to it.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // Ctrl+2 is the second section the bar shows (the hidden one counts not).
        QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(controller.current(), chats->id());
        QTest::keyClick(&window, Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(controller.current(), contacts->id());
        // Only two sections are shown, so a sixth does not exist and the current one must stay.
        QTest::keyClick(&window, Qt::Key_6, Qt::ControlModifier);
        QCOMPARE(controller.current(), contacts->id());
        QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier);

        QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
        QTRY_COMPARE(QApplication::focusWidget(), chats->search);

        // Steps are observed through the list's clicked signal: the first goes to row 0, the next
        // to row 1, then back to row 0, which makes three signals.
        QSignalSpy opened(chats->list, &QAbstractItemView::clicked);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.last().first().toModelIndex().row(), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(opened.last().first().toModelIndex().row(), 1);
        // Qt reports Shift+Tab as Key_Backtab, so the test sends that key with Shift held.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(opened.last().first().toModelIndex().row(), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(opened.count(), 3); // nothing before the first row

        // With the keyboard in a conversation, Ctrl+F is its own (a find bar), not the section's search.
        auto *conversation = new QLineEdit(&window);
        row->addWidget(conversation);
        conversation->show();
        int findBars = 0;
        // The return value tells whether the conversation took the key; on false, Ctrl+F goes on
        // to the section's search.
        keys.setFindInConversation([&] {
            if (QApplication::focusWidget() != conversation)
                return false;
            ++findBars;
            return true;
        });
        conversation->setFocus();
        QTest::keyClick(conversation, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(findBars, 1);
        QCOMPARE(QApplication::focusWidget(), conversation);
        // With focus on the list the callback declines, so the count stays 1 and the search field
        // gets the focus.
        chats->list->setFocus();
        QTest::keyClick(chats->list, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(findBars, 1);
        QTRY_COMPARE(QApplication::focusWidget(), chats->search);
    }

    // Opening a chat reads it, and a chat read goes below the unread ones:
    // Ctrl+Tab still visits every row once, in the order the list had when
    // the steps began, and Ctrl+Shift+Tab goes back the same way.
    void conversationStepsVisitEveryRowWhileTheListSorts()
    {
        ApplicationEngineFixture application;
        ContactList store;
        WSClient link(nullptr, nullptr, nullptr, &store);
        link.setFrameSink([](const QString &) {});
        AppSectionController controller(nullptr, &link);
        QStandardItemModel model;
        const QStringList names {"Команда", "Борис", "Карина", "Дмитрий", "Елена"};
        // Rows 0 to 2 are unread, 3 and 4 read, and the order number equals the row, so the sorted
        // list starts out in the order of the names.
        for (int row = 0; row < names.size(); ++row) {
            auto *item = new QStandardItem(names.at(row));
            item->setData(row < 3, kUnreadRole);
            item->setData(row, kOrderRole);
            model.appendRow(item);
        }
        UnreadFirst sorted;
        sorted.setSourceModel(&model);
        // Makes the proxy sort again when a row's data changes; without it, opened rows would stay
        // in place and the test would prove nothing.
        sorted.setDynamicSortFilter(true);
        sorted.sort(0);
        auto *chats = new ListSection(QStringLiteral("Chats"), &sorted);
        controller.append(chats);
        controller.setCurrent(chats->id());
        QStringList opened;
        // Stands in for reading a chat. The name is taken before the flag is cleared, because
        // clearing it can move the row, and a plain QModelIndex does not follow. After the first
        // step the list reads Борис, Карина, Команда, Дмитрий, Елена; going by position from
        // Команда would then skip to Дмитрий.
        QObject::connect(chats->list, &QAbstractItemView::clicked, [&](const QModelIndex &index) {
            opened << index.data().toString();
            sorted.setData(index, false, kUnreadRole);
        });

        QWidget window;
        auto *row = new QHBoxLayout(&window);
        auto *left = new QWidget(&window);
        left->setLayout(controller.leftLayout());
        row->addWidget(left);
        ShellShortcuts keys(&window, &controller);
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        chats->search->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), chats->search);

        for (int step = 0; step < names.size(); ++step)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(opened, names);
        opened.clear();
        // One step fewer than there are names, since the walk back starts on the last row, Елена,
        // and opens the four before it.
        for (int step = 0; step < names.size() - 1; ++step)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab,
                            Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(opened, (QStringList {"Дмитрий", "Карина", "Борис", "Команда"}));
    }
};

QUORVEL_TEST_MAIN(TestShellKeys)
#include "tst_shellkeys.moc"
