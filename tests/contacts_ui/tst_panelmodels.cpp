#include "CLWv2ChatsProxyModel.h"
#include "CLWv2ContactsProxyModel.h"
#include "CLWv2GroupsProxyModel.h"
#include "CLWv2ItemDelegate.h"
#include "ContactList.h"
#include "ContactListItem.h"
#include "ContactListModel.h"
#include "ContactListWidgetV2.h"
#include "Palette.h"
#include "PanelFixture.h"
#include "SearchProxyModel.h"
#include "TestRunner.h"
#include "ZK_Chat.h"
#include "ZK_Group.h"
#include "ZK_User.h"

#include <QAbstractItemModelTester>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QtTest>

namespace {

QStringList rowsOf(const QAbstractItemModel *model)
{
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 0).data().toString();
    return names;
}

using Panel = ContactListWidgetV2;
using Roles = QVector<QPair<int, QVariant>>;

// One role change and what it announced.
struct Change
{
    QVariant value;
    int emitted;
    QVector<int> roles;
};

// Sets every (role, value) of changes on item, which sits in model, and
// records the value read back and the dataChanged it announced.
QVector<Change> apply(QStandardItemModel &model, QStandardItem *item, const Roles &changes)
{
    QVector<Change> seen;
    for (const auto &change : changes) {
        QSignalSpy spy(&model, &QAbstractItemModel::dataChanged);
        item->setData(change.second, change.first);
        QVector<int> roles;
        if (!spy.isEmpty())
            roles = spy.last().at(2).value<QVector<int>>();
        seen.append({item->data(change.first), int(spy.count()), roles});
    }
    return seen;
}

// The proxy of kind (0 contacts, 1 groups, 2 chats, 3 search) over model,
// sorted as the panel sorts it.
QSortFilterProxyModel *proxyOf(int kind, QAbstractItemModel *model)
{
    QSortFilterProxyModel *proxy = nullptr;
    switch (kind) {
    case 0:
        proxy = new CLWv2ContactsProxyModel(model);
        break;
    case 1:
        proxy = new CLWv2GroupsProxyModel(model);
        break;
    case 2:
        proxy = new CLWv2ChatsProxyModel(model);
        break;
    default:
        proxy = new SearchProxyModel(model);
        proxy->setDynamicSortFilter(false);
        break;
    }
    proxy->setSourceModel(model);
    if (kind != 1)
        proxy->sort(0, Qt::AscendingOrder);
    return proxy;
}

bool colourNear(const QColor &a, const QColor &b, int tolerance = 16)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class TestPanelModels : public QObject
{
    Q_OBJECT

private:
    ContactList *m_store = nullptr;
    ContactListWidgetV2 *m_panel = nullptr;

private Q_SLOTS:
    void init()
    {
        m_store = new ContactList;
        m_store->loadContactList(PanelFixture::contactListJson(), 1);
        m_panel = new ContactListWidgetV2;
        const QList<QAbstractItemModel *> proxies {m_panel->contactsProxy(), m_panel->groupsProxy(),
                                                   m_panel->chatsProxy(), m_panel->searchProxy()};
        for (QAbstractItemModel *model : proxies)
            new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest,
                                         model);
        m_panel->setData(m_store);
    }
    void cleanup()
    {
        delete m_panel;
        delete m_store;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void contactsFilterAndOrder()
    {
        QCOMPARE(rowsOf(m_panel->contactsProxy()), (QStringList {"Alice", "Eve", "Fay", "bob"}));
        // Deleted disappears at once; back to authed, back in its sorted place.
        m_store->findUserById(3)->setAuthType(CLDeclarations::Deleted);
        QCOMPARE(rowsOf(m_panel->contactsProxy()), (QStringList {"Eve", "Fay", "bob"}));
        m_store->findUserById(3)->setAuthType(CLDeclarations::Authed);
        QCOMPARE(rowsOf(m_panel->contactsProxy()), (QStringList {"Alice", "Eve", "Fay", "bob"}));
    }

    void chatsFilterAndOrder_data()
    {
        QTest::addColumn<int>("unreadOf");
        QTest::addColumn<int>("chatUnread");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("newest first, never-written last, the epoch hidden")
            << 0 << 0 << QStringList {"Favorites", "Team", "bob", "Alice", "Fay", "Other"};
        QTest::newRow("unread moves ahead of newer")
            << 3 << 0 << QStringList {"Favorites", "Alice", "Team", "bob", "Fay", "Other"};
        QTest::newRow("two with unread: by time")
            << 3 << 2 << QStringList {"Favorites", "Other", "Alice", "Team", "bob", "Fay"};
    }
    void chatsFilterAndOrder()
    {
        QFETCH(int, unreadOf);
        QFETCH(int, chatUnread);
        QFETCH(QStringList, expected);
        if (unreadOf)
            m_store->findUserById(unreadOf)->setUnreadCount(1);
        if (chatUnread) {
            m_store->findChatById(101)->setUnreadCount(chatUnread);
            m_store->findChatById(101)->setLastMessageTime(QDateTime(QDate(2024, 1, 6), QTime(9, 0)));
        }
        // The favourites row stays first whatever the others have.
        m_store->findUserById(1)->setUnreadCount(0);
        QCOMPARE(rowsOf(m_panel->chatsProxy()), expected);
    }

    void epochTimeIsIgnored()
    {
        const QStringList before = rowsOf(m_panel->chatsProxy());
        m_store->findUserById(3)->setLastMessageTime(CLWv2ChatsProxyModel::epoch());
        QCOMPARE(rowsOf(m_panel->chatsProxy()), before);
        QCOMPARE(
            m_panel->findItem(m_store->findUserById(3), ContactListWidgetV2::UserItem, m_panel->chatsModel())
                ->data(ContactListWidgetV2::LastMessageTimeRole)
                .toDateTime(),
            m_store->findUserById(3)->lastMessageTime().isValid() ? QDateTime(QDate(2024, 1, 5), QTime(8, 0))
                                                                  : QDateTime());
        // Eve (epoch time) shows once she gets a real time.
        m_store->findUserById(6)->setLastMessageTime(QDateTime(QDate(2024, 1, 7), QTime(8, 0)));
        QCOMPARE(rowsOf(m_panel->chatsProxy()).at(1), QStringLiteral("Eve"));
    }

    void groupsRowsAndMembers()
    {
        QStandardItemModel *groups = m_panel->groupsModel();
        // Group 0 first, then Work with bob; the signed-in user is never a member row.
        QCOMPARE(rowsOf(m_panel->groupsProxy()), (QStringList {QStringLiteral("Без группы"), "Work"}));
        for (int row = 0; row < groups->rowCount(); ++row) {
            const QStandardItem *item = groups->item(row);
            if (item->data(ContactListWidgetV2::TypeRole).toInt() != ContactListWidgetV2::GroupItem)
                continue;
            QCOMPARE(item->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            for (const int member : item->data(ContactListWidgetV2::MemberRowsRole).value<QList<int>>()) {
                QCOMPARE(groups->item(member)->data(ContactListWidgetV2::TypeRole).toInt(),
                         int(ContactListWidgetV2::UserItem));
                QVERIFY(groups->item(member)->data(ContactListWidgetV2::IdRole).toInt() != 1);
            }
        }
    }

    void findItemKeysOnTypeAndId()
    {
        ZK_User stranger(StoreFixture::user(100, "x", "authed"));
        // A contact with the id of chat 100 is not the chat's row.
        QVERIFY(!m_panel->findItem(&stranger, ContactListWidgetV2::UserItem, m_panel->chatsModel()));
        QStandardItem *chat = m_panel->findItem(m_store->findChatById(100), ContactListWidgetV2::ChatItem,
                                                m_panel->chatsModel());
        QVERIFY(chat);
        QCOMPARE(chat->text(), QStringLiteral("Team"));
        QCOMPARE(chat->data(ContactListWidgetV2::SubtitleRole).toString(), QStringLiteral("login1"));
        QCOMPARE(chat->data(ContactListWidgetV2::OwnerIdRole).toInt(), 1);
    }

    // A row of the panel's models answers and announces like a plain item,
    // whether a role was first set before or after the row entered its model.
    void rowItemActsLikePlainItem_data()
    {
        QTest::addColumn<Roles>("before");
        QTest::addColumn<Roles>("after");
        const QDateTime noon(QDate(2024, 1, 5), QTime(12, 0));
        QTest::newRow("new value of a panel role") << Roles {} << Roles {{Panel::UnreadRole, 3}};
        QTest::newRow("same value again announces nothing")
            << Roles {{Panel::UnreadRole, 3}} << Roles {{Panel::UnreadRole, 3}, {Panel::UnreadRole, 4}};
        QTest::newRow("same number of another type is a change")
            << Roles {{Panel::VisibleRole, true}} << Roles {{Panel::VisibleRole, 1}};
        QTest::newRow("invalid clears a role") << Roles {{Panel::SubtitleRole, QStringLiteral("login")}}
                                               << Roles {{Panel::SubtitleRole, QVariant()}};
        QTest::newRow("cleared, then set again")
            << Roles {{Panel::OwnerIdRole, 5}}
            << Roles {{Panel::OwnerIdRole, QVariant()}, {Panel::OwnerIdRole, 5}};
        QTest::newRow("time, then the same time") << Roles {{Panel::LastMessageTimeRole, noon}}
                                                  << Roles {{Panel::LastMessageTimeRole, noon.addSecs(60)},
                                                            {Panel::LastMessageTimeRole, noon.addSecs(60)}};
        QTest::newRow("display text and edit role")
            << Roles {}
            << Roles {{Qt::DisplayRole, QStringLiteral("Bo")}, {Qt::EditRole, QStringLiteral("Bob")}};
        QTest::newRow("flags and a role outside the panel's")
            << Roles {{Qt::UserRole - 1, int(Qt::ItemIsEnabled)}}
            << Roles {{Qt::UserRole - 1, int(Qt::ItemIsSelectable)}, {Qt::UserRole + 5, 7}};
        QTest::newRow("the first and the last panel role")
            << Roles {{Panel::TypeRole, int(Panel::ChatItem)}}
            << Roles {{Panel::TypeRole, int(Panel::HeaderItem)}, {Panel::SectionRole, 2}};
    }
    void rowItemActsLikePlainItem()
    {
        QFETCH(Roles, before);
        QFETCH(Roles, after);
        QStandardItemModel plainModel;
        ContactListModel rowModel;
        auto *plain = new QStandardItem(QStringLiteral("Name"));
        auto *row = new ContactListItem(QStringLiteral("Name"));
        for (const auto &change : before) {
            plain->setData(change.second, change.first);
            row->setData(change.second, change.first);
        }
        plainModel.appendRow(plain);
        rowModel.replaceRows({row});
        const QVector<Change> expected = apply(plainModel, plain, after);
        const QVector<Change> seen = apply(rowModel, row, after);
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(seen.at(i).value, expected.at(i).value);
            QCOMPARE(seen.at(i).emitted, expected.at(i).emitted);
            QCOMPARE(seen.at(i).roles, expected.at(i).roles);
        }
        for (const auto &change : before + after)
            QCOMPARE(row->data(change.first), plain->data(change.first));
        QCOMPARE(row->text(), plain->text());
        QCOMPARE(row->flags(), plain->flags());
        QCOMPARE(rowModel.itemData(rowModel.index(0, 0)), plainModel.itemData(plainModel.index(0, 0)));
    }

    // The proxies order and filter the panel's rows and rows of a plain model
    // (read through their roles) alike.
    void proxiesReadPlainRowsAlike_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVector<Roles>>("rows");
        QTest::addColumn<QStringList>("expected");
        const auto row = [](const QString &name, Roles roles) {
            roles.prepend({Qt::DisplayRole, name});
            return roles;
        };
        const QDateTime at(QDate(2024, 1, 5), QTime(10, 0));
        QTest::newRow("contacts: code units, hidden authorisations")
            << 0
            << QVector<Roles> {row("bob", {{Panel::AuthTypeRole, CLDeclarations::Authed}}),
                               row("Bea", {{Panel::AuthTypeRole, CLDeclarations::Requested}}),
                               row("Al", {{Panel::AuthTypeRole, CLDeclarations::Deleted}}),
                               row("Ann", {{Panel::AuthTypeRole, CLDeclarations::Undefined}}),
                               row("Zed", {{Panel::AuthTypeRole, CLDeclarations::Authed}})}
            << QStringList {"Bea", "Zed", "bob"};
        QTest::newRow("groups: visible rows in source order")
            << 1
            << QVector<Roles> {row("G", {{Panel::VisibleRole, true}}),
                               row("m1", {{Panel::VisibleRole, false}}),
                               row("A", {{Panel::VisibleRole, true}}),
                               row("m2", {{Panel::VisibleRole, true}})}
            << QStringList {"G", "A", "m2"};
        const Roles authed {{Panel::AuthTypeRole, CLDeclarations::Authed}};
        QTest::newRow("chats: favourites, unread, newest, timeless last, epoch hidden")
            << 2
            << QVector<Roles> {row("never", authed),
                               row("old", authed + Roles {{Panel::LastMessageTimeRole, at.addDays(-400)}}),
                               row("epoch",
                                   authed
                                       + Roles {{Panel::LastMessageTimeRole, CLWv2ChatsProxyModel::epoch()}}),
                               row("new", authed + Roles {{Panel::LastMessageTimeRole, at}}),
                               row("unread",
                                   authed
                                       + Roles {{Panel::LastMessageTimeRole, at.addDays(-1)},
                                                {Panel::UnreadRole, 2}}),
                               row("chat", {{Panel::TypeRole, Panel::ChatItem}}),
                               row("me", {{Panel::FavoritesRole, true}, {Panel::UnreadRole, 0}}),
                               row("undefined", {{Panel::LastMessageTimeRole, at.addDays(1)}})}
            << QStringList {"me", "unread", "new", "old", "never", "chat"};
        QTest::newRow("search: sections, header first, then by name")
            << 3
            << QVector<Roles> {row("zed", {{Panel::SectionRole, 2}, {Panel::TypeRole, Panel::SearchItem}}),
                               row("Local", {{Panel::SectionRole, 1}, {Panel::TypeRole, Panel::HeaderItem}}),
                               row("dan",
                                   {{Panel::SectionRole, 1},
                                    {Panel::AuthTypeRole, CLDeclarations::Undefined}}),
                               row("ann",
                                   {{Panel::SectionRole, 1}, {Panel::AuthTypeRole, CLDeclarations::Authed}}),
                               row("Bob",
                                   {{Panel::SectionRole, 1}, {Panel::AuthTypeRole, CLDeclarations::Authed}}),
                               row("Team", {{Panel::TypeRole, Panel::ChatItem}}),
                               row("Chats", {{Panel::TypeRole, Panel::HeaderItem}}),
                               row("Global", {{Panel::SectionRole, 2}, {Panel::TypeRole, Panel::HeaderItem}})}
            << QStringList {"Chats", "Team", "Local", "Bob", "ann", "Global", "zed"};
    }
    void proxiesReadPlainRowsAlike()
    {
        QFETCH(int, kind);
        QFETCH(QVector<Roles>, rows);
        QFETCH(QStringList, expected);
        QStandardItemModel plainModel;
        ContactListModel rowModel;
        QList<QStandardItem *> items;
        for (const Roles &roles : rows) {
            auto *plain = new QStandardItem;
            auto *item = new ContactListItem(QString());
            for (const auto &role : roles) {
                plain->setData(role.second, role.first);
                item->setData(role.second, role.first);
            }
            plainModel.appendRow(plain);
            items.append(item);
        }
        rowModel.replaceRows(items);
        QCOMPARE(rowsOf(proxyOf(kind, &plainModel)), expected);
        QCOMPARE(rowsOf(proxyOf(kind, &rowModel)), expected);
    }

    // A rebuild reaches the proxies and the view as one reset of each model.
    void rebuildIsOneResetPerModel()
    {
        QStandardItemModel *models[]
            = {m_panel->contactsModel(), m_panel->groupsModel(), m_panel->chatsModel()};
        QVector<QSharedPointer<QSignalSpy>> resets;
        QVector<QSharedPointer<QSignalSpy>> piecemeal;
        for (QStandardItemModel *model : models) {
            resets.append(QSharedPointer<QSignalSpy>::create(model, &QAbstractItemModel::modelReset));
            piecemeal.append(QSharedPointer<QSignalSpy>::create(model, &QAbstractItemModel::rowsInserted));
            piecemeal.append(QSharedPointer<QSignalSpy>::create(model, &QAbstractItemModel::rowsRemoved));
        }
        m_store->findUserById(7)->setName(QStringLiteral("Aaron"));
        m_panel->updateContact(m_store);
        for (const auto &spy : qAsConst(resets))
            QCOMPARE(spy->count(), 1);
        for (const auto &spy : qAsConst(piecemeal))
            QCOMPARE(spy->count(), 0);
        QCOMPARE(rowsOf(m_panel->contactsProxy()), (QStringList {"Aaron", "Alice", "Eve", "bob"}));
        // The rebuilt rows still follow the store.
        m_store->findUserById(7)->setAuthType(CLDeclarations::Deleted);
        QCOMPARE(rowsOf(m_panel->contactsProxy()), (QStringList {"Alice", "Eve", "bob"}));
    }

    void sizeHints_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("pixelSize");
        for (const int size : {9, 11, 13, 16})
            for (const int type : {0, 1, 2, 3})
                QTest::addRow("type %d, font %d px", type, size) << type << size;
    }
    void sizeHints()
    {
        QFETCH(int, type);
        QFETCH(int, pixelSize);
        QStandardItemModel model;
        auto *item = new QStandardItem(QStringLiteral("Name"));
        item->setData(type, ContactListWidgetV2::TypeRole);
        model.appendRow(item);
        QStyleOptionViewItem option;
        option.font.setPixelSize(pixelSize);
        const int base = QStyledItemDelegate().sizeHint(option, item->index()).height();
        CLWv2ItemDelegate delegate(m_panel);
        const int height = delegate.sizeHint(option, item->index()).height();
        if (type == 1 || type == 3)
            QCOMPARE(height, 2 * base);
        else
            QCOMPARE(height, base < 18 ? 4 * base : 68);
    }

    void initialsAndBadges_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("two words") << "anna berg"
                                   << "AB";
        QTest::newRow("three words") << "anna maria berg"
                                     << "AM";
        QTest::newRow("one word") << "anna"
                                  << "AN";
        QTest::newRow("one letter") << "a"
                                    << "A";
        QTest::newRow("leading space") << " anna"
                                       << " A";
        // Half of the rocket (one UTF-16 unit of two) once showed as a replacement mark.
        QTest::newRow("an emoji word") << "Тест 🚀 группа"
                                       << "Т🚀";
        QTest::newRow("emoji first, one word") << "🚀ракета"
                                               << "🚀Р";
        QTest::newRow("a combining accent") << "e\u0301te lune"
                                            << "E\u0301L";
    }
    void initialsAndBadges()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(CLWv2ItemDelegate::initialsOf(name), initials);
        QCOMPARE(CLWv2ItemDelegate::badgeText(99), QStringLiteral("99"));
        QCOMPARE(CLWv2ItemDelegate::badgeText(100), QStringLiteral("99+"));
    }

    void paintsAvatarDotBadgeAndSecondLine()
    {
        m_panel->setItemBgSelectedColor(QColor(0, 0, 200));
        m_panel->setItemHeaderColor(QColor(0, 160, 0));
        m_panel->setItemText1Color(QColor(200, 0, 200));
        m_panel->setItemText2Color(QColor(200, 120, 0));
        m_panel->setMode(ContactListWidgetV2::Contacts);
        m_store->findUserById(7)->setUnreadCount(120);
        QListView *view = m_panel->listView();
        m_panel->resize(360, 500);
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
        const QImage image = view->viewport()->grab().toImage();
        // Row 2 is Fay (offline, 120 unread), row 3 bob (online).
        const auto rowRect
            = [&](int row) { return view->visualRect(m_panel->contactsProxy()->index(row, 0)); };
        const QRect fay = rowRect(2);
        const int s = fay.height() - 24;
        const QPoint avatarCentre(fay.left() + 14 + s / 2, fay.top() + 12 + s / 4);
        QVERIFY(colourNear(image.pixelColor(avatarCentre), QColor(0, 0, 200)));
        const int d = s / 4;
        const QPoint dotCentre(fay.left() + 13 + s - d + d / 2, fay.top() + 11 + s - d + d / 2);
        // Offline is a ring (not told by colour alone): the offline colour
        // round a white centre; online is a filled dot.
        QVERIFY2(colourNear(image.pixelColor(dotCentre), QColor(Qt::white)),
                 qPrintable(image.pixelColor(dotCentre).name()));
        bool ring = false;
        for (int x = dotCentre.x() - d / 2; x <= dotCentre.x() && !ring; ++x)
            ring = colourNear(image.pixelColor(QPoint(x, dotCentre.y())), QColor(0, 160, 0));
        QVERIFY(ring);
        const QRect bob = rowRect(3);
        const QPoint bobDot(bob.left() + 13 + s - d + d / 2, bob.top() + 11 + s - d + d / 2);
        // Online: the palette's accent text colour, 3:1 against the paper
        // ring round it in every scheme.
        QVERIFY(colourNear(image.pixelColor(bobDot),
                           QuorvelCommon::Palette::colour(QStringLiteral("accentText"))));
        // The badge: the house's red (4.5:1 under its white count), 14 px
        // inside the right edge, vertically centred.
        const QColor badge(0xc6, 0x28, 0x28);
        QVERIFY(colourNear(image.pixelColor(QPoint(fay.right() - 16, fay.center().y())), badge));
        QVERIFY(!colourNear(image.pixelColor(QPoint(bob.right() - 16, bob.center().y())), badge));
        // The second line (the login) has pixels in the second-line colour.
        bool secondLine = false;
        for (int x = fay.left() + s + 27; x < fay.right() - 60 && !secondLine; ++x)
            for (int y = fay.top() + 12 + s / 2; y < fay.top() + 12 + s && !secondLine; ++y)
                secondLine = colourNear(image.pixelColor(x, y), QColor(200, 120, 0), 40);
        QVERIFY(secondLine);
    }

    void groupTitleElidedBeforePicture()
    {
        m_panel->setItemHeaderColor(QColor(0, 160, 0));
        m_store->findGroupById(10)->setName(QString(200, QLatin1Char('W')));
        m_panel->updateGroup(m_store);
        m_panel->setMode(ContactListWidgetV2::Groups);
        m_panel->resize(300, 400);
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
        QListView *view = m_panel->listView();
        const QRect work = view->visualRect(m_panel->groupsProxy()->index(1, 0));
        const QImage image = view->viewport()->grab(work).toImage();
        // The picture sits inside the row: header-coloured pixels in its square, nothing past it.
        const int picture = int(0.8 * work.height());
        int lastColoured = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (colourNear(image.pixelColor(x, y), QColor(0, 160, 0), 40))
                    lastColoured = qMax(lastColoured, x);
        const int width = view->viewport()->width();
        QVERIFY2(lastColoured > width - 14 - picture / 2, qPrintable(QString::number(lastColoured)));
        QVERIFY(lastColoured <= width - 14);
    }
};

QUORVEL_TEST_MAIN(TestPanelModels)
#include "tst_panelmodels.moc"
