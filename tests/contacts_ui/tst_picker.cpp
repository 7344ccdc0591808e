/*
 * Drives the contact picker with mouse and key events and checks which records it shows and which
 * it holds as ticked. Every test starts with a newly loaded store and a picker already on screen,
 * and fills the list by calling the picker's own init(). A test that needs other contacts or a
 * signal spy sets them up around that call. Results are read back as lists of names, because the
 * order of rows and of ticks is checked along with the contents.
 */
#include "ContactList.h"
#include "ContactSelectionWidget.h"
#include "ContactSelectionWidgetItem.h"
#include "Parameters.h"
#include "StoreFixture.h"
#include "TestRunner.h"
#include "ZK_User.h"
#include "ZkIconWidget.h"
#include "ZkUserView.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

using namespace StoreFixture;

namespace {

// A null record becomes "<removed>", so a list that kept an emptied entry fails the comparison
// with a readable name instead of crashing the test.
QStringList pickedNames(const ZKModelList &records)
{
    QStringList names;
    for (const ZKModelAbstract *record : records)
        names << (record ? record->name() : QStringLiteral("<removed>"));
    return names;
}

// User 1 is the picker's own id and must stay out although authed. The three authed contacts are
// stored as Boris, anna, Zoe, with a small "a", so the expected order anna, Boris, Zoe comes
// neither from the store's order nor from a case-sensitive sort. The position of anna, index 2, is
// used by tickedRecordRemovedByReload.
QJsonObject fixture()
{
    return contactList({user(1, "Me", "authed"), user(2, "Boris", "authed"), user(3, "anna", "authed"),
                        user(4, "Carl", "requested"), user(5, "Dora", "temporary"), user(6, "Eve", "ignore"),
                        user(7, "Fred", "deleted"), user(8, "Gus", "readonly"), user(9, "Hal", ""),
                        user(10, "Zoe", "authed")});
}

} // namespace

class TestPicker : public QObject
{
    Q_OBJECT

private:
    ContactList *m_store = nullptr;
    ContactSelectionWidget *m_picker = nullptr;

    QRect rowRect(int row) const
    {
        return m_picker->listWidget()->visualItemRect(m_picker->listWidget()->item(row));
    }
    // A click on the row's free space (right of the name, left of the box).
    void clickRow(int row)
    {
        const QRect rect = rowRect(row);
        // visualItemRect() answers in viewport coordinates, so the click has to go to the viewport
        // and not to the list widget.
        QTest::mouseClick(m_picker->listWidget()->viewport(), Qt::LeftButton, {},
                          QPoint(rect.left() + 5, rect.center().y()));
    }
    // Key events make the line edit report an edit by the user, which setText() does not;
    // searchIgnoresCase depends on that difference.
    void type(const QString &text) { QTest::keyClicks(m_picker->searchLine(), text); }
    // Deletes one character per key, so the picker sees each shorter text on the way, such as "bo"
    // and "b" after "bor". The cursor must stand at the end, where typing leaves it, or the loop
    // would not finish.
    void eraseSearch()
    {
        while (!m_picker->searchLine()->text().isEmpty())
            QTest::keyClick(m_picker->searchLine(), Qt::Key_Backspace);
    }

private Q_SLOTS:
    void init()
    {
        m_store = new ContactList;
        m_store->loadContactList(fixture(), 1);
        m_picker = new ContactSelectionWidget(nullptr, m_store);
        m_picker->setOwnId(1);
        m_picker->resize(400, 600);
        m_picker->show();
        // Clicks are aimed by row geometry, so the window must be up before a test begins.
        QVERIFY(QTest::qWaitForWindowExposed(m_picker));
    }
    void cleanup()
    {
        // The picker was given a pointer to the store, so it goes first. Objects left to
        // deleteLater() are then destroyed here, before the next test, because no event loop runs
        // in between to do it.
        delete m_picker;
        delete m_store;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void onlyAuthedContactsGetRows()
    {
        // The spy is attached before init() to catch the single report of a zero count that
        // filling the list sends.
        QSignalSpy count(m_picker, &ContactSelectionWidget::countChanged);
        m_picker->init();
        QCOMPARE(pickedNames(m_picker->shownRecords()), (QStringList {"anna", "Boris", "Zoe"}));
        QCOMPARE(count.count(), 1);
        QCOMPARE(count.last().first().toInt(), 0);
        QVERIFY(m_picker->rowWidget(0));
    }

    void searchIgnoresCase()
    {
        m_picker->init();
        type(QStringLiteral("BOR"));
        QCOMPARE(pickedNames(m_picker->shownRecords()), QStringList {"Boris"});
        // Text set by the program does not refilter.
        m_picker->searchLine()->setText(QStringLiteral("zzz"));
        // Had setText() filtered, "zzz" would have left no rows.
        QCOMPARE(pickedNames(m_picker->shownRecords()), QStringList {"Boris"});
    }

    // People are found by login as well as by name, in the group-chat editor
    // as in the contact list: a whole login always, part of one only while
    // logins are shown.
    void searchFindsLogins_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("loginsHidden");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("whole login") << "login3" << false << QStringList {"anna"};
        QTest::newRow("login in capitals") << "LOGIN2" << false << QStringList {"Boris"};
        // Zoe is user 10, and "gin1" is part of "login10". The user's own login would match too,
        // but has no row to find.
        QTest::newRow("part of a login") << "gin1" << false << QStringList {"Zoe"};
        QTest::newRow("part of every login") << "login" << false << QStringList {"anna", "Boris", "Zoe"};
        QTest::newRow("whole login, logins hidden") << "login3" << true << QStringList {"anna"};
        QTest::newRow("part of a login, logins hidden") << "gin1" << true << QStringList {};
        QTest::newRow("name, logins hidden") << "bor" << true << QStringList {"Boris"};
        QTest::newRow("login of a contact not authorised") << "login4" << false << QStringList {};
    }
    void searchFindsLogins()
    {
        QFETCH(QString, text);
        QFETCH(bool, loginsHidden);
        QFETCH(QStringList, found);
        // These settings belong to the whole process. They are set before the list is filled and
        // put back before the comparison, because a failed QCOMPARE returns at once and would
        // leave logins hidden for later tests.
        QuorvelSettings::Parameters::getInstance()->setServerInfo(
            QJsonObject {{"HIDDEN_LOGINS", loginsHidden}});
        m_picker->init();
        type(text);
        QuorvelSettings::Parameters::getInstance()->setServerInfo(QJsonObject {});
        QCOMPARE(pickedNames(m_picker->shownRecords()), found);
    }

    void ticksSurviveSearchesInTickOrder()
    {
        m_picker->init();
        QSignalSpy count(m_picker, &ContactSelectionWidget::countChanged);
        // Zoe is ticked before anna although her row is lower, so the expected {"Zoe", "anna"} can
        // come from tick order alone.
        clickRow(2); // Zoe
        m_picker->rowWidget(0)->checkBox()->click(); // anna, by its box
        QCOMPARE(pickedNames(m_picker->getChecked()), (QStringList {"Zoe", "anna"}));
        QCOMPARE(count.last().first().toInt(), 2);

        type(QStringLiteral("bor"));
        QCOMPARE(pickedNames(m_picker->shownRecords()), QStringList {"Boris"});
        // Row 0 is now Boris, where anna stood before the search; the new row must not take over
        // her tick.
        QVERIFY(!m_picker->rowWidget(0)->checked());
        eraseSearch();
        QCOMPARE(pickedNames(m_picker->shownRecords()), (QStringList {"anna", "Boris", "Zoe"}));
        QVERIFY(m_picker->rowWidget(0)->checked());
        QVERIFY(!m_picker->rowWidget(1)->checked());
        QVERIFY(m_picker->rowWidget(2)->checked());
        QCOMPARE(pickedNames(m_picker->getChecked()), (QStringList {"Zoe", "anna"}));

        clickRow(2); // untick Zoe
        QCOMPARE(pickedNames(m_picker->getChecked()), QStringList {"anna"});
        QCOMPARE(count.last().first().toInt(), 1);
    }

    void avatarClickDoesNotToggle()
    {
        m_picker->init();
        auto *view = qobject_cast<ZkUserView *>(m_picker->rowWidget(0)->view());
        QTest::mouseClick(view->icon(), Qt::LeftButton);
        QVERIFY(m_picker->getChecked().isEmpty());
        // The same kind of click on the name label does toggle, which shows that the avatar alone
        // holds its click back.
        QTest::mouseClick(view->findChild<QLabel *>(QStringLiteral("name")), Qt::LeftButton);
        QCOMPARE(pickedNames(m_picker->getChecked()), QStringList {"anna"});
    }

    void setCheckedTakesOnlyShownRecords()
    {
        m_picker->init();
        QSignalSpy count(m_picker, &ContactSelectionWidget::countChanged);
        // Editing a chat: a member who is no authed contact has no row and is not taken.
        m_picker->setChecked({m_store->findUserById(10), m_store->findUserById(4), m_store->findUserById(3)});
        // The records went in as Zoe, Carl, anna and come out in row order, unlike ticks made by
        // hand.
        QCOMPARE(pickedNames(m_picker->getChecked()), (QStringList {"anna", "Zoe"}));
        QCOMPARE(count.last().first().toInt(), 2);
        m_picker->reset();
        // One signal in total: setChecked() reports once for both records, and reset() clears the
        // ticks without reporting.
        QCOMPARE(count.count(), 1);
        QVERIFY(m_picker->getChecked().isEmpty());
        QCOMPARE(m_picker->listWidget()->count(), 0);
    }

    // D16: a ticked record that a reload removes leaves the ticked set.
    void tickedRecordRemovedByReload()
    {
        m_picker->init();
        clickRow(0);
        clickRow(1);
        QCOMPARE(pickedNames(m_picker->getChecked()), (QStringList {"anna", "Boris"}));
        QJsonObject without = fixture();
        QJsonArray users = without.value("users").toArray();
        users.removeAt(2); // anna
        without.insert("users", users);
        m_store->loadContactList(without, 1);
        // Runs deletions the reload may have put off, so the ticked set is read after they are
        // done.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(pickedNames(m_picker->getChecked()), QStringList {"Boris"});
        clickRow(0); // anna's old row is inert
        QCOMPARE(pickedNames(m_picker->getChecked()), QStringList {"Boris"});
        m_picker->init();
        QCOMPARE(pickedNames(m_picker->shownRecords()), (QStringList {"Boris", "Zoe"}));
    }

    void rowWidgetsOnlyWhereSeen()
    {
        QJsonArray users {user(1, "Me", "authed")};
        // Ids 2 to 399 give 398 rows. The numbers are padded to three digits, so sorting by name
        // keeps them in numeric order.
        for (int id = 2; id < 400; ++id)
            users.append(user(id, QStringLiteral("Contact %1").arg(id, 3, 10, QLatin1Char('0')), "authed"));
        m_store->loadContactList(contactList(users), 1);
        m_picker->init();
        QCOMPARE(m_picker->listWidget()->count(), 398);
        QVERIFY(m_picker->rowWidget(0));
        QVERIFY(!m_picker->rowWidget(397));
        m_picker->listWidget()->scrollToBottom();
        // The row's widget may be made only once events are handled after the scroll, so this
        // waits instead of checking once.
        QTRY_VERIFY(m_picker->rowWidget(397));
    }
};

QUORVEL_TEST_MAIN(TestPicker)
#include "tst_picker.moc"
