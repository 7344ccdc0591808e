// Two programs (alice and bob) wired as the main window wires them, with
// everything around their messages working while the links fail: the notes
// vault, history pages of open panes, texts sent from the editor, one-to-one
// calls, file transfers and a frozen server. Faults come from a fixed seed
// (QUORVEL_CHAOS_SEED), as many as QUORVEL_CHAOS_FAULTS asks (default: a few
// of each kind). After each fault nothing may stay stuck; at the end nothing
// the server or the user was told is confirmed may be missing.

#include "CallRig.h"
#include "ChatModel.h"
#include "ChatView.h"
#include "ChatWidget.h"
#include "Director.h"
#include "FileLoader.h"
#include "FileService.h"
#include "Memo.h"
#include "ModelTexts.h"
#include "NetworkGate.h"
#include "RsaKeyStorage.h"
#include "SyntheticAudioBackend.h"
#include "TestRunner.h"
#include "TestServer.h"
#include "UserMessageWidget.h"
#include "Wnd_MsgHistory.h"
#include "ZKTextEdit.h"
#include "ZK_Chat.h"
#include "ZK_User.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace TestSupport;

namespace {

constexpr int kChaosChat = CallRig::kTrio;
const QByteArray kLinksChatKey(32, 't');
constexpr quint32 kChaosDefaultSeed = 46;
// Kinds of faults; the default run gives each of them this many.
constexpr int kChaosKinds = 6;
constexpr int kChaosDefaultRounds = 3;
// Nothing may stay stuck longer than this once its link is back: the
// suite's bound for anything that must happen (a slow, loaded machine
// included).
constexpr int kChaosBound = QuorvelTest::kEventWait;
// An upload that moves nothing for this long fails and is tried again.
constexpr int kChaosUploadStall = kChaosBound / 3;
// The links' own bounds, shortened: the watchdog, a sign-in phase (one
// sign-in on a loaded machine under the sanitizers still fits in it), a
// peer's media gone; the request layer's clock runs ten times fast.
constexpr int kChaosPing = 200;
constexpr int kChaosWatchdog = 6000;
constexpr int kChaosSignInPhase = 8000;
constexpr int kChaosMediaLoss = 1500;
constexpr int kChaosRejectWait = 1500;
// The one test function goes through every fault in turn: on a busy machine
// that takes longer than Qt's five minutes for a function. A minute below
// the test's own limit in tests/CMakeLists.txt, so that Qt reports where it
// stood.
constexpr int kChaosFunctionLimit = 1140;

int chaosEnv(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

QString linksSealed(const QString &text, const QByteArray &key)
{
    return QString::fromLatin1(
        ZK_Crypt::encrypt(text.toUtf8(), key, ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7).toBase64());
}

QString linksOpened(const QString &sealed, const QByteArray &key)
{
    return QString::fromUtf8(ZK_Crypt::decrypt(QByteArray::fromBase64(sealed.toLatin1()), key));
}

using logic::note::Director;

// One running program: the call objects of CallRig's member, a request
// layer and the notes controller, a conversation host wired as the hub
// wires it, and the main window's way of coming back after a lost link.
struct ChaosPlayer : CallRig::Member
{
    ChaosPlayer(const QString &name, int id, const QString &address)
        : CallRig::Member(name, id)
        , m_address(address)
    {
        client->setPingInterval(kChaosPing);
        client->setKillConnectionInterval(kChaosWatchdog);
        client->setSignInPhaseTimeout(kChaosSignInPhase);
        direct()->setMediaLossBound(kChaosMediaLoss);
        direct()->setRejectWait(kChaosRejectWait);

        gate = std::make_unique<NetworkGate>([this](const QString &command, const QJsonObject &object) {
            client->sendServerMessage(command, object);
        });
        gate->listenTo(client.get(), &WSClient::response);
        gate->setLinkCheck([this] { return client->isLinkOpen(); });
        const auto start = std::chrono::steady_clock::now();
        gate->setClock([start] { return start + (std::chrono::steady_clock::now() - start) * 10; });

        WSClient *link = client.get();
        QObject::connect(link, &WSClient::connectionError, link, [this] {
            gate->expireAll();
            signedIn = false;
            ++linkLosses;
            lostAt.start();
            // The banner's countdown, shortened.
            QTimer::singleShot(150, client.get(), [this] {
                if (!signedIn)
                    client->start(m_address);
            });
        });
        QObject::connect(link, &WSClient::auth, link, [this](const QString &code) {
            if (started && code == QLatin1String("locked"))
                client->sendFakeRelogin();
            else if (started)
                ++sessionsLost;
        });
        // The server ended the session ("change_session"): signed out for good.
        QObject::connect(link, &WSClient::criticalError, link, [this](const QString &text) {
            ++sessionsLost;
            qWarning("%s signed out: %s", qPrintable(login), qPrintable(text));
        });
        QObject::connect(link, &WSClient::contactListReceived, link, [this] {
            if (!signedIn && lostAt.isValid())
                backTimes.append(lostAt.elapsed());
            signedIn = true;
            started = true;
            Q_EMIT client->setIceServers(QJsonObject {{"iceServers", QJsonArray()}});
        });

        Director::Services notes;
        notes.contacts = contacts.get();
        notes.crypt = crypt.get();
        notes.manager = gate.get();
        vault = std::make_unique<Director>(notes);
        QObject::connect(link, &WSClient::contactListReceived, vault.get(), &Director::linkSignedIn);

        Wnd_MsgHistory::Services services;
        services.contacts = contacts.get();
        services.crypt = crypt.get();
        services.dialog.crypt = crypt.get();
        services.dialog.contacts = contacts.get();
        services.dialog.parameters = parameters.get();
        services.dialog.linkOpen = [link] { return link->isLinkOpen(); };
        services.chat.client = link;
        services.chat.crypt = crypt.get();
        services.chat.contacts = contacts.get();
        services.chat.parameters = parameters.get();
        ChatFilesWidget::Services files;
        files.client = link;
        files.settings = settings.get();
        files.download = {{settings.get(), parameters.get()}, contacts.get(), crypt.get()};
        services.dialog.files = files;
        services.chat.files = files;
        host = std::make_unique<Wnd_MsgHistory>(services);
        Wnd_MsgHistory *h = host.get();
        QObject::connect(link, &WSClient::messageReceived, h, &Wnd_MsgHistory::messageReceived);
        QObject::connect(link, &WSClient::historyReceived, h, &Wnd_MsgHistory::historyReceived);
        QObject::connect(link, &WSClient::chat_message, h, &Wnd_MsgHistory::chatMessageReceived);
        QObject::connect(link, &WSClient::history_chat_recv, h, &Wnd_MsgHistory::chatHistoryReceived);
        QObject::connect(link, &WSClient::gk_sent, h, &Wnd_MsgHistory::sendGKMsg);
        QObject::connect(link, &WSClient::chat_gk_sent, h, &Wnd_MsgHistory::sendChatGKmsg);
        QObject::connect(h, &Wnd_MsgHistory::sgGetHistory, link, &WSClient::loadHistory);
        QObject::connect(h, &Wnd_MsgHistory::sgNewMessage, link, &WSClient::sendMessage);
        QObject::connect(h, &Wnd_MsgHistory::sgMarkReaded, link, &WSClient::sendReaded);
        QObject::connect(h, &Wnd_MsgHistory::sgGetChatHistory, link, &WSClient::loadChatHistory);
        QObject::connect(h, &Wnd_MsgHistory::sgNewChatMessage, link, &WSClient::sendChatMessage);
        QObject::connect(h, &Wnd_MsgHistory::sgMarkReadedChat, link, &WSClient::sendReadedChat);
        QObject::connect(link, &WSClient::connected, h, &Wnd_MsgHistory::forgetPendingHistory);
        QObject::connect(link, &WSClient::connectionError, h, &Wnd_MsgHistory::linkLost);
        QObject::connect(link, &WSClient::contactListReceived, h, &Wnd_MsgHistory::linkRestored);
        host->resize(900, 700);
        host->show();
    }

    ~ChaosPlayer()
    {
        host.reset();
        vault.reset();
        gate.reset();
        client->stop();
    }

    bool signIn()
    {
        QSignalSpy auth(client.get(), &WSClient::auth);
        client->start(m_address);
        if (!auth.wait(kChaosBound))
            return false;
        client->sendLogin(login, login + QStringLiteral("-pass"));
        return QTest::qWaitFor([this] { return signedIn; }, kChaosBound);
    }

    ChatWidget *chatPane() const
    {
        return host->chatPane(host->findChatIndex(contacts->findChatById(kChaosChat)));
    }
    UserMessageWidget *dialogPane(int peer) const
    {
        return host->dialogPane(host->findUserIndex(contacts->findUserById(peer)));
    }

    std::unique_ptr<NetworkGate> gate;
    std::unique_ptr<Director> vault;
    std::unique_ptr<Wnd_MsgHistory> host;
    bool signedIn = false;
    bool started = false;
    int linkLosses = 0;
    int lossesAtFault = 0; // linkLosses when the fault under way began
    int sessionsLost = 0;
    QElapsedTimer lostAt;
    QList<qint64> backTimes;

private:
    QString m_address;
};

} // namespace

class TestEndToEndChaosLinks : public QObject
{
    Q_OBJECT

private:
    SyntheticAudioBackend m_devices;
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<ChaosPlayer> m_alice;
    std::unique_ptr<ChaosPlayer> m_bob;
    QTemporaryDir m_dir;
    QRandomGenerator m_random; // the faults
    QRandomGenerator m_writing; // alice's typing, apart so the faults stay the seed's

    // Figures and what must hold at the end.
    int m_faults = 0;
    int m_stuck = 0;
    QStringList m_typed; // every text alice typed, in order
    QStringList m_confirmedNotes; // records the vault confirmed
    int m_notesTried = 0;
    int m_callsTried = 0;
    int m_callsTalking = 0;
    int m_uploads = 0;
    int m_downloads = 0;
    int m_transferFailuresSaid = 0;
    QByteArray m_lastUploaded;
    QString m_lastUploadedKey;
    QList<qint64> m_stallReports;

    QString sessionOf(const ChaosPlayer &player) const
    {
        return m_server->sessionsOf(player.userId).value(0);
    }

    // Cuts the player's link now, and waits until it is back signed in.
    bool cut(ChaosPlayer &player)
    {
        const QString session = sessionOf(player);
        if (session.isEmpty())
            return false;
        player.lossesAtFault = player.linkLosses;
        m_server->dropConnection(session);
        return backAgain(player);
    }

    // The fault's loss may have come and gone before this looks (on a busy
    // machine the reconnection runs while the fault's own wait ends): any
    // loss since the fault began counts.
    bool backAgain(ChaosPlayer &player)
    {
        if (!QTest::qWaitFor([&] { return player.linkLosses > player.lossesAtFault; }, kChaosBound)
            || !QTest::qWaitFor([&] { return player.signedIn; }, kChaosBound)) {
            ++m_stuck;
            qWarning("%s not back signed in", qPrintable(player.login));
            return false;
        }
        return true;
    }

    bool settled(const std::function<bool()> &done, const char *what)
    {
        if (QTest::qWaitFor(done, kChaosBound))
            return true;
        ++m_stuck;
        qWarning("stuck: %s", what);
        return false;
    }

    // alice types a text into a pane's editor and presses Return; one that
    // cannot leave stays there and leaves with the next try.
    void aliceTypes(bool groupChat)
    {
        ZKTextEdit *editor = groupChat ? m_alice->chatPane()->findChild<ZKTextEdit *>()
                                       : m_alice->dialogPane(m_bob->userId)->editor();
        if (editor->toPlainText().isEmpty()) {
            const QString text = QStringLiteral("%1 %2")
                                     .arg(groupChat ? "чат" : "диалог")
                                     .arg(m_typed.size(), 4, 10, QLatin1Char('0'));
            m_typed << text;
            editor->setPlainText(text);
        }
        if (groupChat)
            m_alice->chatPane()->sendMessageEnter();
        else
            m_alice->dialogPane(m_bob->userId)->sendMessageEnter();
    }

    // The texts of a conversation as the server stores them, oldest first.
    QStringList storedTexts(bool groupChat) const
    {
        const auto page = [&](int before) {
            return groupChat
                ? m_server->messages().chatHistory(kChaosChat, before, 100)
                : m_server->messages().dialogHistory(m_alice->userId, m_bob->userId, before, 100);
        };
        QList<StoredMessage> stored;
        for (QList<StoredMessage> next = page(0); !next.isEmpty(); next = page(next.last().id))
            stored << next;
        std::sort(stored.begin(), stored.end(),
                  [](const StoredMessage &a, const StoredMessage &b) { return a.id < b.id; });
        const ZK_User *bobAtAlice = m_alice->contacts->findUserById(2);
        QStringList texts;
        for (const StoredMessage &message : qAsConst(stored)) {
            if (message.type == QLatin1String("msg"))
                texts << linksOpened(message.text,
                                     groupChat ? kLinksChatKey : bobAtAlice->groupKey(message.keyVersion));
        }
        return texts;
    }

    // alice opens her vault, once: what it asked for on a link that fails
    // meanwhile (the watchdog of a loaded machine may end one) is asked for
    // again once she is signed in again.
    bool aliceOpensHerVault()
    {
        if (!QTest::qWaitFor([this] { return m_alice->signedIn; }, kChaosBound))
            return false;
        m_alice->vault->init();
        return QTest::qWaitFor([this] { return m_alice->vault->storage().root()->isLoaded(); }, kChaosBound);
    }

    // Faults.

    void notesFault()
    {
        ChaosPlayer &alice = *m_alice;
        Director &vault = *alice.vault;
        if (!settled([&] { return vault.storage().root()->isLoaded(); }, "the vault's root"))
            return;
        QSignalSpy ok(&vault, &Director::okMessage);
        QSignalSpy failed(&vault, &Director::writeFailed);
        // One record saved while the link holds, then one cut off.
        const QString kept = QStringLiteral("запись %1").arg(++m_notesTried);
        auto *first = new logic::note::Memo(vault.storage().root());
        first->setName(kept);
        vault.createOldNode(first);
        if (!settled([&] { return ok.count() + failed.count() > 0; }, "a notes save"))
            return;
        if (ok.count() > 0)
            m_confirmedNotes << kept;
        ok.clear();
        failed.clear();
        const QString name = QStringLiteral("запись %1").arg(++m_notesTried);
        // The cut comes before or after the server stored the record.
        const bool afterStoring = m_random.bounded(2);
        const QString session = sessionOf(alice);
        QMetaObject::Connection trap = connect(
            m_server.get(), &TestServer::frameReceived, this, [&, session](const ReceivedFrame &frame) {
                if (frame.command != QLatin1String("changeNode"))
                    return;
                if (afterStoring)
                    QTimer::singleShot(0, m_server.get(),
                                       [&, session] { m_server->dropConnection(session); });
                else
                    m_server->dropConnection(session);
            });
        auto *memo = new logic::note::Memo(vault.storage().root());
        memo->setName(name);
        vault.createOldNode(memo);
        settled([&] { return ok.count() + failed.count() > 0; }, "a notes save");
        disconnect(trap);
        if (ok.count() > 0)
            m_confirmedNotes << name;
        backAgain(alice);
        settled([&] { return vault.storage().root()->isLoaded(); },
                "the vault read again after a failed save");
    }

    void pageFault()
    {
        ChaosPlayer &bob = *m_bob;
        const bool groupChat = m_random.bounded(3) != 0;
        ChatModel *model = groupChat ? bob.chatPane()->model() : bob.dialogPane(m_alice->userId)->model();
        ChatView *view = groupChat ? bob.chatPane()->view() : bob.dialogPane(m_alice->userId)->view();
        const QString command = groupChat ? QStringLiteral("historyChatLoad") : QStringLiteral("historyLoad");
        const QString session = sessionOf(bob);
        QMetaObject::Connection trap = connect(m_server.get(), &TestServer::frameReceived, this,
                                               [&, session](const ReceivedFrame &frame) {
                                                   if (frame.command == command && frame.sessionId == session)
                                                       m_server->dropConnection(session);
                                               });
        emit view->needToLoadMoreMessages();
        if (!model->isLoading())
            m_server->dropConnection(session); // all loaded already: a plain cut
        backAgain(bob);
        disconnect(trap);
        settled([&] { return !model->isLoading(); }, "a history page");
    }

    void outageFault()
    {
        ChaosPlayer &bob = *m_bob;
        m_server->dropConnection(sessionOf(bob));
        // alice writes while bob is away.
        for (int i = 0, n = 1 + int(m_random.bounded(3)); i < n; ++i)
            aliceTypes(m_random.bounded(2));
        backAgain(bob);
    }

    void callFault()
    {
        ChaosPlayer &alice = *m_alice;
        ChaosPlayer &bob = *m_bob;
        // Ringing, talking, hung up before the invite id: each in turn.
        const int phase = m_callsTried++ % 3;
        ChaosPlayer &victim = m_random.bounded(2) ? alice : bob;
        QSignalSpy lost(victim.direct(), &Calls::CallsDirector::callLost);
        // An invitation whose id comes late, or never.
        const bool idNever = m_random.bounded(2);
        if (phase == 2)
            m_server->script(QStringLiteral("callInvite"),
                             idNever ? CommandScript::ignore(1) : CommandScript::delay(300, 1));
        QSignalSpy ringing(bob.direct(), &Calls::CallsDirector::incomingCall);
        const int invites = m_server->framesOf(QStringLiteral("callInvite")).size();
        alice.direct()->createRequestCallInvite(bob.userId);
        if (phase == 2) {
            settled([&] { return m_server->framesOf(QStringLiteral("callInvite")).size() > invites; },
                    "the invitation");
            alice.direct()->createRequestCallReject();
            if (alice.direct()->callInProgress()) {
                ++m_stuck;
                qWarning("stuck: a hang-up without an invite id");
            }
            // The reject goes with the id, or is dropped after its bound; the
            // server ends the call either way.
            settled([&] { return alice.direct()->rejectsAwaitingId() == 0; }, "the reject of a hung-up call");
            m_server->clearScripts();
            settled([&] { return idNever || m_server->calls().activeCalls() == 0; },
                    "the call at the server");
            settled([&] { return !bob.direct()->callInProgress(); }, "bob's ringing after the hang-up");
            return;
        }
        if (!settled([&] { return ringing.count() > 0; }, "the ringing"))
            return;
        if (phase == 1) {
            QSignalSpy up(alice.direct(), &Calls::CallsDirector::connectionEstablished);
            bob.direct()->createRequestCallAccept();
            if (!settled([&] { return up.count() > 0; }, "the call's connection"))
                return;
            ++m_callsTalking;
        }
        m_server->dropConnection(sessionOf(victim));
        settled([&] { return !alice.direct()->callInProgress() && !bob.direct()->callInProgress(); },
                "a call ending on both sides");
        if (lost.isEmpty()) {
            ++m_stuck;
            qWarning("the call's window was not told why it ended");
        }
        backAgain(victim);
    }

    // One transfer that the file service cuts when it has started; tried
    // again until it goes through. Each attempt ends, and says so.
    bool transfer(FileLoader &loader, const std::function<void()> &start, QSignalSpy &done, bool cutFirst)
    {
        QSignalSpy failed(&loader, &FileLoader::sgInternalError);
        bool cut = !cutFirst;
        int moves = 0;
        QMetaObject::Connection trap
            = connect(&loader, &FileLoader::sgLoadProgress, this, [&](qint64 received, qint64) {
                  ++moves;
                  if (!cut && received > 0 && m_server->files().cutTransfers() > 0)
                      cut = true;
              });
        for (int attempt = 0; attempt < 5 && done.isEmpty(); ++attempt) {
            const int failures = failed.count();
            start();
            // Some MiB take longer than the bound on a loaded machine: an
            // attempt is stuck when it neither ends nor moves for that long.
            const auto ended = [&] { return !done.isEmpty() || failed.count() > failures; };
            for (int movesBefore = -1; moves != movesBefore;) {
                movesBefore = moves;
                if (QTest::qWaitFor(ended, kChaosBound))
                    break;
            }
            if (!ended()) {
                ++m_stuck;
                qWarning("stuck: a file transfer");
                break;
            }
            if (failed.count() > failures)
                ++m_transferFailuresSaid;
            settled([&] { return loader.isReady(); }, "a loader ready again");
        }
        disconnect(trap);
        return !done.isEmpty();
    }

    void fileFault()
    {
        ChaosPlayer &alice = *m_alice;
        ChaosPlayer &bob = *m_bob;
        const QByteArray content = PeerCrypto::randomBytes(int(m_random.bounded(4, 9)) * 1024 * 1024 + 17);
        const QString path = m_dir.filePath(QStringLiteral("chaos-%1.bin").arg(m_uploads));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        file.close();

        FileLoader uploader(alice.contacts->findChatById(kChaosChat), alice.userId, QString(),
                            {alice.settings.get(), alice.parameters.get()});
        uploader.setUploadStallBound(kChaosUploadStall);
        QSignalSpy stored(&uploader, &FileLoader::sgUploadComplete);
        ++m_uploads;
        if (!transfer(
                uploader, [&] { uploader.sendFileByPath(path); }, stored, true)) {
            ++m_stuck;
            qWarning("an upload never went through");
            return;
        }
        const QString key = stored.first().first().toJsonObject().value("key").toString();
        m_server->files().shareWithChat(key, kChaosChat);

        FileLoader downloader(bob.contacts->findChatById(kChaosChat), bob.userId, QString(),
                              {bob.settings.get(), bob.parameters.get()});
        QSignalSpy received(&downloader, &FileLoader::sgDownloadCompleted);
        ++m_downloads;
        if (!transfer(
                downloader, [&] { downloader.downloadFile(key, true, 1); }, received, true)) {
            ++m_stuck;
            qWarning("a download never went through");
            return;
        }
        QFile back(received.first().first().value<QSharedPointer<QTemporaryFile>>()->fileName());
        QVERIFY(back.open(QIODevice::ReadOnly));
        QVERIFY2(back.readAll() == content, "a file came back changed");
    }

    void stallFault()
    {
        ChaosPlayer &victim = m_random.bounded(2) ? *m_alice : *m_bob;
        const auto stall
            = m_random.bounded(2) ? TestServer::Stall::AfterAccept : TestServer::Stall::AfterUpgrade;
        if (!settled([&] { return victim.signedIn && !sessionOf(victim).isEmpty(); },
                     "signed in before a freeze"))
            return;
        QSignalSpy errors(victim.client.get(), &WSClient::connectionError);
        QSignalSpy stalled(m_server.get(), &TestServer::connectionStalled);
        m_server->setStall(stall);
        m_server->stopAnswering(sessionOf(victim));
        // The watchdog notices; each try on the frozen server ends within its phase bound.
        QElapsedTimer reported;
        reported.start();
        settled([&] { return errors.count() >= 1; }, "the watchdog");
        reported.restart();
        settled([&] { return stalled.count() >= 1 && errors.count() >= 2; }, "a stalled sign-in");
        m_stallReports << reported.elapsed();
        m_server->setStall(TestServer::Stall::None);
        settled([&] { return victim.signedIn; }, "back after the freeze");
    }

public:
    static void initMain()
    {
        if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
            qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(kChaosFunctionLimit * 1000));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        Calls::RsaKeyStorage::instance().setGenerator(&CallRig::testPair);
        m_devices.setDevices(AudioMode::Input, {"alice", "bob", "carol"});
        AudioBackend::install(&m_devices);
        // Every frame and step of two programs would fill the log.
        QLoggingCategory::setFilterRules(QStringLiteral("quorvel.*.info=false\nquorvel.*.debug=false\n"
                                                        "quorvel.testserver.info=false"));
    }
    void cleanupTestCase() { AudioBackend::install(nullptr); }

    void faultsLoseNothingAndNothingHangs()
    {
        const quint32 seed = quint32(chaosEnv("QUORVEL_CHAOS_SEED", int(kChaosDefaultSeed)));
        const int faults = chaosEnv("QUORVEL_CHAOS_FAULTS", kChaosKinds * kChaosDefaultRounds);
        m_random.seed(seed);
        m_writing.seed(seed + 1);
        qInfo("chaos seed %u, %d faults", seed, faults);
        QElapsedTimer total;
        total.start();

        QString error;
        m_server = TestServer::started(CallRig::fixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        // History to page through in the chat.
        for (int i = 0; i < 60; ++i)
            m_server->messages().addChatMessage(
                kChaosChat, 1,
                linksSealed(QStringLiteral("история %1").arg(i, 2, 10, QLatin1Char('0')), kLinksChatKey), 1);
        m_alice = std::make_unique<ChaosPlayer>(QStringLiteral("alice"), 1, m_server->address());
        m_bob = std::make_unique<ChaosPlayer>(QStringLiteral("bob"), 2, m_server->address());
        QVERIFY(m_alice->signIn());
        QVERIFY(m_bob->signIn());

        // Both open the chat and their dialog; alice opens her vault. A key or
        // a record asked for on a link that the watchdog of a loaded machine
        // ends is asked for again, as a user clicks again.
        for (ChaosPlayer *player : {m_alice.get(), m_bob.get()}) {
            ChaosPlayer &other = player == m_alice.get() ? *m_bob : *m_alice;
            const auto open = [&] { return player->chatPane() && player->dialogPane(other.userId); };
            for (int attempt = 0; attempt < 3 && !open(); ++attempt) {
                QVERIFY(QTest::qWaitFor([&] { return player->signedIn; }, kChaosBound));
                player->host->openChat(player->contacts->findChatById(kChaosChat), true);
                player->host->openChat(player->contacts->findUserById(other.userId), true);
                if (QTest::qWaitFor(open, kChaosBound / 3))
                    break;
            }
            QVERIFY(open());
        }
        QVERIFY(aliceOpensHerVault());

        // alice writes now and then while she is signed in.
        QTimer writer;
        connect(&writer, &QTimer::timeout, this, [this] {
            if (m_alice->signedIn)
                aliceTypes(m_writing.bounded(4) != 0);
        });
        writer.start(250);

        int order[kChaosKinds] = {0, 1, 2, 3, 4, 5};
        for (m_faults = 0; m_faults < faults; ++m_faults) {
            if (m_faults % kChaosKinds == 0)
                std::shuffle(std::begin(order), std::end(order), m_random);
            m_alice->lossesAtFault = m_alice->linkLosses;
            m_bob->lossesAtFault = m_bob->linkLosses;
            switch (order[m_faults % kChaosKinds]) {
            case 0:
                notesFault();
                break;
            case 1:
                pageFault();
                break;
            case 2:
                outageFault();
                break;
            case 3:
                callFault();
                break;
            case 4:
                fileFault();
                break;
            default:
                stallFault();
                break;
            }
            if (QTest::currentTestFailed())
                return;
            QTest::qWait(int(m_random.bounded(50, 200)));
            if (m_faults % 50 == 49)
                qInfo("chaos: %d faults, %lld s, stuck %d", m_faults + 1, total.elapsed() / 1000, m_stuck);
        }
        writer.stop();

        // Settled: both signed in, nothing pending anywhere.
        QTRY_VERIFY_WITH_TIMEOUT(m_alice->signedIn && m_bob->signedIn, kChaosBound);
        QCOMPARE(m_stuck, 0);
        QCOMPARE(m_alice->sessionsLost + m_bob->sessionsLost, 0);
        // What alice typed last may still be in an editor: it goes now.
        if (!m_alice->chatPane()->findChild<ZKTextEdit *>()->toPlainText().isEmpty())
            m_alice->chatPane()->sendMessageEnter();
        if (!m_alice->dialogPane(2)->editor()->toPlainText().isEmpty())
            m_alice->dialogPane(2)->sendMessageEnter();
        QTRY_VERIFY_WITH_TIMEOUT(m_alice->chatPane()->pendingOwnTexts() == 0
                                     && m_alice->dialogPane(2)->pendingOwnTexts() == 0,
                                 kChaosBound);
        QVERIFY(!m_alice->direct()->callInProgress() && !m_bob->direct()->callInProgress());

        // Every text alice typed is stored once or still in her editor. Texts
        // that went back to the editor after a lost link leave again joined
        // by line breaks, so a stored message may carry several.
        const QStringList chat = storedTexts(true);
        const QStringList dialog = storedTexts(false);
        const QStringList storedLines = (chat + dialog).join(QLatin1Char('\n')).split(QLatin1Char('\n'));
        const QString editors = m_alice->chatPane()->findChild<ZKTextEdit *>()->toPlainText()
            + QLatin1Char('\n') + m_alice->dialogPane(2)->editor()->toPlainText();
        int typedStored = 0;
        int typedReturned = 0;
        for (const QString &text : qAsConst(m_typed)) {
            const int copies = storedLines.count(text);
            QVERIFY2(copies == 1 || (copies == 0 && editors.contains(text)), qPrintable(text));
            typedStored += copies;
        }
        for (const QString &message : chat + dialog)
            typedReturned += message.count(QLatin1Char('\n'));

        // bob's open panes show what the server holds: once, in order, after
        // paging to the top, and once a link the loaded machine's watchdog
        // ended meanwhile is back and its pane has caught up.
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->signedIn, kChaosBound);
        // Keys handed over meanwhile rebuild an open page, which then starts
        // again from its newest page: each look takes the pane as it is now.
        for (bool groupChat : {true, false}) {
            const QStringList &expected = groupChat ? chat : dialog;
            QStringList shown;
            QElapsedTimer looking;
            looking.start();
            do {
                ChatModel *model = groupChat ? m_bob->chatPane()->model() : m_bob->dialogPane(1)->model();
                ChatView *view = groupChat ? m_bob->chatPane()->view() : m_bob->dialogPane(1)->view();
                for (int page = 0; page < 200 && model->canLoad(); ++page) {
                    emit view->needToLoadMoreMessages();
                    QTRY_VERIFY_WITH_TIMEOUT(!model->isLoading(), kChaosBound);
                }
                shown = plainTextsOf(model);
                if (shown != expected)
                    QTest::qWait(500);
            } while (shown != expected && looking.elapsed() < 2 * kChaosBound);
            QCOMPARE(shown, expected);
        }

        // Every record the vault confirmed is there when it is opened again.
        QVERIFY(aliceOpensHerVault());
        QStringList names;
        for (const logic::note::Node *node : m_alice->vault->storage().root()->children())
            names << node->name();
        for (const QString &name : qAsConst(m_confirmedNotes))
            QVERIFY2(names.contains(name), qPrintable(name));

        QList<qint64> back = m_alice->backTimes + m_bob->backTimes;
        std::sort(back.begin(), back.end());
        std::sort(m_stallReports.begin(), m_stallReports.end());
        qInfo("chaos: %d faults in %lld s (seed %u); messages: %d typed, %d stored; notes: %d saved, %d "
              "confirmed; calls: %d (%d talking); texts back in the editor and sent again: %d; files: %d up, "
              "%d down, %d failures said; back signed in "
              "after %lld ms median, %lld ms max (%d times); frozen server reported after %lld ms max; stuck "
              "%d",
              m_faults, total.elapsed() / 1000, seed, int(m_typed.size()), typedStored, m_notesTried,
              int(m_confirmedNotes.size()), m_callsTried, m_callsTalking, typedReturned, m_uploads,
              m_downloads, m_transferFailuresSaid, back.isEmpty() ? 0 : back.at(back.size() / 2),
              back.isEmpty() ? 0 : back.last(), int(back.size()),
              m_stallReports.isEmpty() ? 0 : m_stallReports.last(), m_stuck);

        m_alice.reset();
        m_bob.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_server.reset();
    }
};

QUORVEL_TEST_MAIN(TestEndToEndChaosLinks)
#include "tst_e2e_chaos_links.moc"
