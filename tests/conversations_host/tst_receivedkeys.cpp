// Group keys handed over by another member ("gk_sent", "chat_gk_sent") and
// the fake-unread monitor.

#include "ContactList.h"
#include "FakeUnreadMonitor.h"
#include "Parameters.h"
#include "ReceivedGroupKeys.h"
#include "StoreFixture.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"

#include <QDir>
#include <QJsonArray>
#include <QtTest>

using namespace TestSupport;
using namespace StoreFixture;

namespace {

// The letter fills all 32 bytes, so the first byte alone tells which key it is; specOf() relies on
// that.
QByteArray keyOf(QChar letter)
{
    return QByteArray(32, letter.toLatin1());
}

// "1:a,2:b": versions with 32-byte keys of that letter; "2:-" a version held without a key.
ZKBaseChat::KeyTable tableOf(const QString &notation)
{
    // For example, "1:x,2:-" gives version 1 a valid key of 32 x's and version 2 an empty key
    // marked invalid. A version named twice would keep the later entry.
    ZKBaseChat::KeyTable table;
    for (const QString &entry : notation.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(QLatin1Char(':'));
        const QByteArray key = parts.at(1) == QLatin1String("-") ? QByteArray() : keyOf(parts.at(1).at(0));
        table.insert(parts.at(0).toInt(), {QDateTime::currentDateTime(), !key.isEmpty(), key});
    }
    return table;
}

QString specOf(const ZKBaseChat::KeyTable &table)
{
    // Sorted as numbers, so the text does not depend on the table's own order and version 10 would
    // come after 2, not before it.
    QList<int> versions = table.keys();
    std::sort(versions.begin(), versions.end());
    QStringList entries;
    for (const int version : versions) {
        const CLDeclarations::GKData &data = table.value(version);
        // The valid flag decides, not the key's length: an invalid entry is written as "-" and its
        // key is not read, since at(0) on an empty key would be out of range.
        entries << QStringLiteral("%1:%2").arg(version).arg(data.valid ? QChar::fromLatin1(data.key.at(0))
                                                                       : QLatin1Char('-'));
    }
    return entries.join(QLatin1Char(','));
}

// One carried entry: the key wrapped for the user, or ("!" before the letter)
// for another member, so that it does not unwrap here.
QJsonObject carriedEntry(const QString &letter)
{
    // Pair 0 is the pair whose private half init() gives to the user. An entry wrapped with pair 1
    // is well formed but cannot be opened here, as happens with a copy meant for someone else.
    const bool foreign = letter.startsWith(QLatin1Char('!'));
    const QByteArray publicPem = TestKeys::pair(foreign ? 1 : 0).publicPem;
    // The letter is taken from the end, so "c" and "!c" carry the same key and differ only in whom
    // it is wrapped for. handOverKeepsTheDate() expects this very date back.
    return {{"date", "2026-05-01 10:00:00"},
            {"key", QString::fromLatin1(PeerCrypto::wrapKey(keyOf(letter.back()), publicPem))}};
}

// "1:a,3:!c" as an object; "[a,b]" as an array.
QJsonValue carriedKeys(const QString &notation)
{
    // The array form names no versions; the place in the array stands for the version. "[a,b]"
    // loses its brackets and gives two entries, at 0 and 1.
    if (notation.startsWith(QLatin1Char('['))) {
        QJsonArray array;
        for (const QString &letter :
             notation.mid(1, notation.size() - 2).split(QLatin1Char(','), Qt::SkipEmptyParts))
            array.append(carriedEntry(letter));
        return array;
    }
    // The part before the colon becomes the member name as it is, spaces and signs included, so "
    // 3:c" yields the name " 3". The rows on names that are no version depend on this. An empty
    // notation gives an empty object.
    QJsonObject object;
    for (const QString &entry : notation.split(QLatin1Char(','), Qt::SkipEmptyParts))
        object.insert(entry.section(QLatin1Char(':'), 0, 0),
                      carriedEntry(entry.section(QLatin1Char(':'), 1)));
    return object;
}

} // namespace

class TestReceivedKeys : public QObject
{
    Q_OBJECT

private:
    // m_crypt is built on raw pointers to the other two, so it is created last and has to go
    // first.
    std::unique_ptr<QuorvelSettings::Parameters> m_parameters;
    std::unique_ptr<ContactList> m_store;
    std::unique_ptr<ZK_Crypt> m_crypt;

private Q_SLOTS:
    void initTestCase() { TestKeys::prepare(2); }

    void init()
    {
        m_parameters
            = std::make_unique<QuorvelSettings::Parameters>(QDir::tempPath() + QStringLiteral("/no-update"));
        // Id and private key make the client user 1 with pair 0, the one carriedEntry() wraps for
        // when there is no "!".
        m_parameters->setId(1);
        m_parameters->setPrivateKey(TestKeys::pair(0).privatePem);
        m_store = std::make_unique<ContactList>();
        // User 2 and chat 100 are the two records handOver() looks up; the hand-over cases need no
        // others.
        m_store->loadContactList(contactList({user(1, "Me", "authed"), user(2, "Bob", "authed")}, {},
                                             {chat(100, "Team", 1, {1, 2})}),
                                 1);
        m_crypt = std::make_unique<ZK_Crypt>(m_parameters.get(), m_store.get());
    }
    void cleanup()
    {
        // The crypt object goes before the store it points to. The parameters stay until the next
        // init() replaces them, when nothing uses them any more.
        m_crypt.reset();
        m_store.reset();
        // Objects given to deleteLater() would otherwise wait for an event loop and could outlive
        // this row, so their deletion is carried out now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void handOver_data()
    {
        // held is the table before the event, carried what the event brings and expected the table
        // after it, in the notations of the helpers above. changed is the return value, true only
        // where the table ends up different.
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("carried");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("changed");

        QTest::newRow("dialog: new versions join the held ones") << true << "1:x,2:y"
                                                                 << "3:c"
                                                                 << "1:x,2:y,3:c" << true;
        QTest::newRow("dialog: a held version keeps its key") << true << "1:x,2:y"
                                                              << "1:a,3:c"
                                                              << "1:x,2:y,3:c" << true;
        // Version 2 is known but has no key, so the carried one fills the gap. This is the one
        // case in which a carried key alters a version already in the table.
        QTest::newRow("dialog: a version held without a key takes it") << true << "1:x,2:-"
                                                                       << "2:b"
                                                                       << "1:x,2:b" << true;
        // Version 1 keeps x because it is held, and version 4 does not unwrap. It must not be
        // entered as a version without a key either, so nothing changes.
        QTest::newRow("dialog: a version that does not unwrap and was not held is left out")
            << true << "1:x"
            << "1:a,4:!d"
            << "1:x" << false;
        QTest::newRow("dialog: another member's copy leaves the table") << true << "1:x"
                                                                        << "1:!a,2:!b"
                                                                        << "1:x" << false;
        QTest::newRow("dialog: no entries leave the table") << true << "1:x"
                                                            << ""
                                                            << "1:x" << false;
        // The places 0 and 1 become versions 0 and 1, and the held version 5 stays beside them.
        QTest::newRow("dialog: an array gives versions from 0") << true << "5:x"
                                                                << "[a,b]"
                                                                << "0:a,1:b,5:x" << true;
        QTest::newRow("chat: per version, the others stay") << false << "1:x,2:y"
                                                            << "3:c"
                                                            << "1:x,2:y,3:c" << true;
        // A member handing over another key for version 2 cannot replace y, so the result is
        // false.
        QTest::newRow("chat: a held version keeps its key") << false << "1:x,2:y"
                                                            << "2:b"
                                                            << "1:x,2:y" << false;
        // The entries are judged one by one: the unreadable version 1 leaves x alone and does not
        // stop version 2 from joining.
        QTest::newRow("chat: a version that does not unwrap keeps the held key") << false << "1:x"
                                                                                 << "1:!a,2:b"
                                                                                 << "1:x,2:b" << true;
        QTest::newRow("chat: another member's copy leaves the table") << false << "1:x"
                                                                      << "2:!b"
                                                                      << "1:x" << false;
        // The same notation is accepted for a dialog above; for a chat the array carries nothing,
        // though its entry could be unwrapped.
        QTest::newRow("chat: no array form") << false << "1:x"
                                             << "[a]"
                                             << "1:x" << false;
        // A version name read as the checked reader reads versions: " 3",
        // "+4" and "05" once set versions 3, 4 and 5.
        QTest::newRow("chat: names that are no version carry nothing") << false << "1:x"
                                                                       << " 3:c,+4:d,05:e,2 :f"
                                                                       << "1:x" << false;
        // Of the three names only "4" is a version. The two bad ones are passed over without
        // discarding the good one.
        QTest::newRow("dialog: names that are no version carry nothing, a version does") << true << "1:x"
                                                                                         << "+2:b, 3:c,4:d"
                                                                                         << "1:x,4:d" << true;
    }
    void handOver()
    {
        QFETCH(bool, dialog);
        QFETCH(QString, held);
        QFETCH(QString, carried);
        QFETCH(QString, expected);
        QFETCH(bool, changed);

        // Dialog and chat share the base class, so the table is set and read back in one way for
        // both.
        ZKBaseChat *record = dialog ? static_cast<ZKBaseChat *>(m_store->findUserById(2))
                                    : static_cast<ZKBaseChat *>(m_store->findChatById(100));
        record->setGroupKeys(tableOf(held));
        const QJsonObject event {{"command", dialog ? "gk_sent" : "chat_gk_sent"},
                                 {"from", 2},
                                 {"to", 1},
                                 {"chat_id", dialog ? 0 : 100},
                                 {"keys", carriedKeys(carried)}};
        // The functions take the record and the whole event and change the record's table in
        // place, which is why both the result and the table are checked.
        const bool result = dialog
            ? ReceivedGroupKeys::applyToDialog(m_store->findUserById(2), event, *m_crypt)
            : ReceivedGroupKeys::applyToChat(m_store->findChatById(100), event, *m_crypt);
        QCOMPARE(result, changed);
        QCOMPARE(specOf(record->groupKeys()), expected);
    }

    void handOverKeepsTheDate()
    {
        const ZKBaseChat::KeyTable table = ReceivedGroupKeys::read(carriedKeys("7:k"), *m_crypt, false);
        // The expected value is in local time, so a date read as UTC would fail wherever the local
        // offset is not zero.
        QCOMPARE(table.value(7).date, QDateTime(QDate(2026, 5, 1), QTime(10, 0)));
        QCOMPARE(table.value(7).key, keyOf('k'));
    }

    void monitoredCommands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("monitored");
        QTest::newRow("contact_delete") << "contact_delete" << true;
        QTest::newRow("subscribe_accepted") << "subscribe_accepted" << true;
        QTest::newRow("subscribe_request") << "subscribe_request" << false;
        QTest::newRow("newmsg") << "newmsg" << false;
    }
    void monitoredCommands()
    {
        QFETCH(QString, command);
        QFETCH(bool, monitored);
        QCOMPARE(FakeUnreadMonitor::isMonitoredCommand(command), monitored);
    }

    // Guards against a read reported twice lowering the count twice, and a
    // count going below zero.
    void readTwiceLowersOnceAndNeverBelowZero()
    {
        ZK_User *bob = m_store->findUserById(2);
        bob->setUnreadCount(2);
        QSignalSpy total(m_store.get(), &ContactList::sgUpdateUnread);
        FakeUnreadMonitor monitor;
        // Adding 7 a second time must not make it count for two.
        monitor.add(7);
        monitor.add(7);
        monitor.add(8);
        monitor.add(9);

        monitor.dropFakeUnread(*m_store, 2, {7});
        QCOMPARE(bob->unreadCount(), 1);
        // 7 was used up by the first call and 40 was never added, so the count stays at 1.
        monitor.dropFakeUnread(*m_store, 2, {7, 40});
        QCOMPARE(bob->unreadCount(), 1);
        // Two monitored ids meet a count of 1: the first brings it to 0 and the second must not
        // take it to -1.
        monitor.dropFakeUnread(*m_store, 2, {8, 9});
        QCOMPARE(bob->unreadCount(), 0);
        // The total is announced once per call, the call that lowered nothing included.
        QCOMPARE(total.count(), 3);
        QCOMPARE(total.last().first().toInt(), 0);
        // An id is used up even when the count was already 0 and could not be lowered for it.
        QVERIFY(!monitor.contains(9));
    }

    void contactGoneStopsAtTheFirstMonitoredId()
    {
        FakeUnreadMonitor monitor;
        monitor.add(7);
        monitor.add(8);
        // No contact has id 99. The unmonitored 5 is passed over, 7 is removed and ends the walk,
        // and 8 stays monitored.
        monitor.dropFakeUnread(*m_store, 99, {5, 7, 8});
        QVERIFY(!monitor.contains(7));
        QVERIFY(monitor.contains(8));
    }
};

QUORVEL_TEST_MAIN(TestReceivedKeys)
#include "tst_receivedkeys.moc"
