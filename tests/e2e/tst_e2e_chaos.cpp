#include "ContactList.h"
#include "FixtureEditor.h"
#include "Organisation.h"
#include "Parameters.h"
#include "Settings.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "TestServer.h"
#include "WSClient.h"
#include "ZK_Crypt.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>

using namespace TestSupport;

namespace {

const QByteArray kChaosChatKey(32, '\x3c');
constexpr int kChatId = 100;
constexpr int kRounds = 12;
constexpr quint32 kSeed = 46;
// A client that is not back this long after a fault counts as stuck.
constexpr int kBackWithin = QuorvelTest::kEventWait;
// The link's timers, shortened so that a frozen server is noticed within a
// round, but long enough that a busy machine's stall is not taken for one.
constexpr int kPing = 200;
constexpr int kWatchdog = 3000;
constexpr int kSignInPhase = 8000;

QJsonObject chaosFixture()
{
    return FixtureEditor(Organisation::readFixtureFile(
                             QStringLiteral(QUORVEL_SOURCE_DIR "/tests/server/organisation.json")))
        .withKeyPair("alice", TestKeys::pair(0))
        .withKeyPair("bob", TestKeys::pair(1))
        .withChatKeys(kChatId, {{1, kChaosChatKey}})
        .fixture();
}

// One running client as the main window drives it: it reconnects after a
// lost link (the banner's countdown, shortened), signs in again with the
// session's empty login, and counts what it decrypts of the group chat.
class ReconnectingClient : public QObject
{
public:
    ReconnectingClient(const QString &name, const QString &address)
        : m_address(address)
    {
        QCoreApplication::setApplicationName(QStringLiteral("quorvel-chaos-") + name);
        parameters
            = std::make_unique<QuorvelSettings::Parameters>(QDir::tempPath() + QStringLiteral("/no-update"));
        settings = std::make_unique<QuorvelSettings::Settings>(parameters.get());
        contacts = std::make_unique<ContactList>();
        crypt = std::make_unique<ZK_Crypt>(parameters.get(), contacts.get());
        client = std::make_unique<WSClient>(settings.get(), parameters.get(), crypt.get(), contacts.get());
        client->setPingInterval(kPing);
        client->setKillConnectionInterval(kWatchdog);
        client->setSignInPhaseTimeout(kSignInPhase);

        connect(client.get(), &WSClient::connectionError, this, [this] {
            m_signedIn = false;
            QTimer::singleShot(100, this, [this] { client->start(m_address); });
        });
        connect(client.get(), &WSClient::auth, this, [this](const QString &code) {
            if (m_started && code == QLatin1String("locked"))
                client->sendFakeRelogin();
            else if (m_started)
                ++sessionsLost; // the server forgot the session: only a password helps
        });
        connect(client.get(), &WSClient::contactListReceived, this, [this] {
            m_signedIn = true;
            m_started = true;
        });
        connect(client.get(), &WSClient::chat_message, this, [this](QJsonObject *message) {
            if (message->value("from").toInt() != parameters->getId())
                live.append(decrypted(*message));
        });
        connect(client.get(), &WSClient::history_chat_recv, this, [this](QJsonObject *message) {
            const QJsonArray page = message->value("history").toArray();
            for (const QJsonValue &item : page)
                history.insert(item.toObject().value("msg_id").toInt(), decrypted(item.toObject()).second);
            lastHistoryPage = page.size();
            ++historyPages;
        });
    }

    static QPair<int, QString> decrypted(const QJsonObject &message)
    {
        const QByteArray text = ZK_Crypt::decrypt(
            QByteArray::fromBase64(message.value("msg").toString().toLatin1()), kChaosChatKey);
        return {message.value("msg_id").toInt(), QString::fromUtf8(text)};
    }

    bool signIn(const QString &login, const QString &password)
    {
        QSignalSpy auth(client.get(), &WSClient::auth);
        client->start(m_address);
        if (!auth.wait(QuorvelTest::kEventWait))
            return false;
        client->sendLogin(login, password);
        return QTest::qWaitFor([this] { return m_signedIn; }, 30000);
    }

    bool isSignedIn() const { return m_signedIn; }

    std::unique_ptr<QuorvelSettings::Parameters> parameters;
    std::unique_ptr<QuorvelSettings::Settings> settings;
    std::unique_ptr<ContactList> contacts;
    std::unique_ptr<ZK_Crypt> crypt;
    std::unique_ptr<WSClient> client;
    QList<QPair<int, QString>> live; // (server id, text) in arrival order
    QMap<int, QString> history;
    int historyPages = 0;
    int lastHistoryPage = 0;
    int sessionsLost = 0;

private:
    QString m_address;
    bool m_signedIn = false;
    bool m_started = false;
};

} // namespace

// Two clients with messages flowing through random link faults: each comes
// back signed in without its password, none gets stuck, and every message
// the server stored reaches the peer once and in order.
class TestEndToEndChaos : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestServer> m_server;

    QString sessionOf(int userId) const
    {
        for (const QString &session : m_server->connectedSessions()) {
            if (m_server->sessions().userOf(session) == userId)
                return session;
        }
        return QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestKeys::prepare(2);
        // Every frame of both clients would fill the log.
        QLoggingCategory::setFilterRules(QStringLiteral("quorvel.*.info=false\nquorvel.*.debug=false"));
    }

    void linkFaultsLoseNothing()
    {
        QString error;
        m_server = TestServer::started(chaosFixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        ReconnectingClient alice(QStringLiteral("alice"), m_server->address());
        ReconnectingClient bob(QStringLiteral("bob"), m_server->address());
        QVERIFY(alice.signIn(QStringLiteral("alice"), QStringLiteral("alice-pass")));
        QVERIFY(bob.signIn(QStringLiteral("bob"), QStringLiteral("bob-pass")));

        // alice writes to the chat while she is signed in.
        int sent = 0;
        QTimer writer;
        connect(&writer, &QTimer::timeout, this, [&] {
            if (!alice.isSignedIn())
                return;
            const QString text = QStringLiteral("message %1").arg(++sent, 4, 10, QLatin1Char('0'));
            alice.client->sendChatMessage(
                kChatId,
                QString::fromLatin1(
                    ZK_Crypt::encrypt(text.toUtf8(), kChaosChatKey, ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7)
                        .toBase64()),
                1);
        });
        writer.start(40);

        // A fixed seed, so that a failure can be run again; QUORVEL_CHAOS_SEED
        // picks another, QUORVEL_CHAOS_FAULTS the number of rounds.
        bool given = false;
        const quint32 seed = quint32(qEnvironmentVariableIntValue("QUORVEL_CHAOS_SEED", &given));
        const int asked = qEnvironmentVariableIntValue("QUORVEL_CHAOS_FAULTS");
        const int rounds = asked > 0 ? asked : kRounds;
        qInfo("chaos seed %u", given ? seed : kSeed);
        QRandomGenerator random(given ? seed : kSeed);
        int stuck = 0;
        QList<qint64> backTimes;
        QElapsedTimer total;
        total.start();
        for (int round = 0; round < rounds; ++round) {
            ReconnectingClient &victim = random.bounded(2) ? alice : bob;
            const int userId = victim.parameters->getId();
            // The watchdog is short: on a busy machine the load itself may
            // have cut the victim's link a moment ago. It is back first.
            QString session;
            if (!QTest::qWaitFor(
                    [&] { return victim.isSignedIn() && !(session = sessionOf(userId)).isEmpty(); },
                    kBackWithin)) {
                ++stuck;
                qWarning("round %d: user %d not signed in before its fault", round, userId);
                break;
            }
            const int fault = random.bounded(4);
            switch (fault) {
            case 0: // the link drops
                m_server->dropConnection(session);
                break;
            case 1: // the server stops reading; only the watchdog notices
                m_server->stopAnswering(session);
                break;
            case 2: // drop, then a slow session login
                m_server->script(QStringLiteral("login"), CommandScript::delay(400, 1));
                m_server->dropConnection(session);
                break;
            default: // drop, then a slow contact list
                m_server->script(QStringLiteral("getContactList"), CommandScript::delay(400, 1));
                m_server->dropConnection(session);
                break;
            }
            QElapsedTimer back;
            back.start();
            // The fault is seen first, then the client is back.
            if (!QTest::qWaitFor([&] { return !victim.isSignedIn(); }, kBackWithin)
                || !QTest::qWaitFor([&] { return victim.isSignedIn(); }, kBackWithin)) {
                ++stuck;
                qWarning("round %d: fault %d, user %d not back", round, fault, userId);
                break;
            }
            backTimes.append(back.elapsed());
            m_server->clearScripts();
            QTest::qWait(int(random.bounded(100, 300)));
        }
        writer.stop();
        // What is still on its way reaches the server and bob.
        QTest::qWait(1000);
        QCOMPARE(stuck, 0);
        QCOMPARE(alice.sessionsLost + bob.sessionsLost, 0);
        QVERIFY(sent > 0);

        // Everything the server stored is fetched once more from the history.
        QList<StoredMessage> stored;
        for (QList<StoredMessage> page = m_server->messages().chatHistory(kChatId, 0, 10); !page.isEmpty();
             page = m_server->messages().chatHistory(kChatId, page.last().id, 10))
            stored << page;
        std::sort(stored.begin(), stored.end(),
                  [](const StoredMessage &a, const StoredMessage &b) { return a.id < b.id; });
        QTRY_VERIFY(bob.isSignedIn());
        bob.history.clear();
        bob.lastHistoryPage = -1;
        QString oldest;
        do {
            const int pages = bob.historyPages;
            bob.client->loadChatHistory(kChatId, oldest);
            QVERIFY(QTest::qWaitFor([&] { return bob.historyPages > pages; }, QuorvelTest::kEventWait));
            if (!bob.history.isEmpty())
                oldest = QString::number(bob.history.firstKey());
        } while (bob.lastHistoryPage > 0);

        QStringList storedTexts;
        for (const StoredMessage &message : stored) {
            QVERIFY2(bob.history.contains(message.id),
                     qPrintable(QStringLiteral("message %1").arg(message.id)));
            storedTexts << bob.history.value(message.id);
        }
        // In the order alice wrote them.
        QStringList sortedTexts = storedTexts;
        std::sort(sortedTexts.begin(), sortedTexts.end());
        QCOMPARE(storedTexts, sortedTexts);

        // What arrived live came once and in the server's order.
        QList<int> liveIds;
        for (const auto &entry : qAsConst(bob.live))
            liveIds << entry.first;
        for (int i = 1; i < liveIds.size(); ++i)
            QVERIFY2(
                liveIds.at(i) > liveIds.at(i - 1),
                qPrintable(
                    QStringLiteral("live message %1 after %2").arg(liveIds.at(i)).arg(liveIds.at(i - 1))));
        for (const auto &entry : qAsConst(bob.live))
            QCOMPARE(entry.second, bob.history.value(entry.first));

        std::sort(backTimes.begin(), backTimes.end());
        qInfo("chaos: %d rounds in %lld ms; sent %d, stored %d, live at the peer %d; back after %lld ms "
              "(median) / %lld ms (max); stuck %d",
              int(backTimes.size()), total.elapsed(), sent, int(stored.size()), int(bob.live.size()),
              backTimes.isEmpty() ? 0 : backTimes.at(backTimes.size() / 2),
              backTimes.isEmpty() ? 0 : backTimes.last(), stuck);
        alice.client->stop();
        bob.client->stop();
        m_server.reset();
    }
};

QUORVEL_TEST_MAIN(TestEndToEndChaos)
#include "tst_e2e_chaos.moc"
