/*
 * Drives a NetworkGate from both ends: a lambda records the frames it sends, and a signal of Link
 * feeds it replies. Probe requests write each callback to m_log, so a test can compare the exact
 * calls and their order. Time is a plain member that tests move by hand, while the gate's sweep
 * still needs the event loop, which the QTRY macros keep running. Each test row gets a new gate
 * and link from init(), and cleanup() checks that no probe outlives them.
 */
#include "CommandHandler.h"
#include "NetworkGate.h"
#include "NotificationHandler.h"
#include "TestRunner.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QtTest>

#include <memory>

namespace {

// Stands in for the server link's signal that hands on unhandled messages.
class Link : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    // Delivery has to be direct: the tests read m_log and m_frames right after emitting, without
    // running the event loop.
    void response(const QJsonObject &message);
};

// A request that reads {"n": number} and is a duplicate of another probe with
// the same target.
class Probe : public CommandHandler<int>
{
public:
    // A timeout of -1 leaves the choice to the gate, which then uses kDefaultTimeoutSeconds, as
    // expiry() checks.
    explicit Probe(const QString &name = QStringLiteral("probe"), const QString &target = QString(),
                   int timeoutSeconds = -1)
        : CommandHandler(name)
        , m_target(target)
    {
        m_timeout = timeoutSeconds;
        // Counts living probes, so a test can tell that the gate has really destroyed a request
        // and not merely forgotten it.
        ++s_alive;
    }
    ~Probe() override { --s_alive; }

    bool isTheSame(const ICommandHandler *other) const override
    {
        // Null or another type of handler gives a null cast and counts as different. The name is
        // not compared, as submit() has already looked the pending request up by name.
        const auto *probe = dynamic_cast<const Probe *>(other);
        return probe != nullptr && probe->m_target == m_target;
    }

    QJsonValue serialized;
    static inline int s_alive = 0;

protected:
    QJsonValue onSerialize() const override
    {
        return serialized.isUndefined() ? QJsonValue(QJsonObject {{"target", m_target}}) : serialized;
    }
    ParseResult onDeserialize(const QJsonValue &value) const override
    {
        // toObject() gives an empty object for anything that is not one, so a missing payload ends
        // in "no number" like a payload without "n".
        const QJsonValue number = value.toObject().value("n");
        if (!number.isDouble())
            return ParseResult::fail(QStringLiteral("no number"));
        return ParseResult::done(number.toInt());
    }

private:
    QString m_target;
};

class Watcher : public NotificationHandler<int>
{
public:
    explicit Watcher(const QString &name)
        : NotificationHandler(name)
    {
    }

protected:
    ParseResult onDeserialize(const QJsonValue &value) const override
    {
        // Unlike Probe this parser never fails: a missing or non-numeric "n" is reported as 0.
        return ParseResult::done(value.toObject().value("n").toInt());
    }
};

// One call of the gate's frame sender, as recorded by the lambda in init().
struct Frame
{
    QString command;
    QJsonObject object;
};

} // namespace

class TestNetworkGate : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Link> m_link;
    std::unique_ptr<NetworkGate> m_gate;
    QVector<Frame> m_frames;
    QStringList m_log;
    // The only time the gate sees, through setClock(). It stands still until a test adds to it, so
    // no deadline passes because a test runs slowly.
    std::chrono::steady_clock::time_point m_now;

    // A probe whose callbacks write to m_log, prefixed with `tag`.
    std::unique_ptr<Probe> probe(const QString &tag, const QString &name = QStringLiteral("probe"),
                                 const QString &target = QString(), int timeoutSeconds = -1)
    {
        auto request = std::make_unique<Probe>(name, target, timeoutSeconds);
        // Entries read like "a done 5". A test that sends several probes gives them different tags
        // to tell them apart.
        request->onDone = [this, tag](int n) { m_log << QStringLiteral("%1 done %2").arg(tag).arg(n); };
        request->onFail = [this, tag](ResponseError error, const QString &text) {
            // The error is written as its number. With an empty text the entry still ends in a
            // space, hence expectations such as "a fail 1 ".
            m_log << QStringLiteral("%1 fail %2 %3").arg(tag).arg(int(error)).arg(text);
        };
        // The bool is written as 1 or 0, so success reads "a finished 1".
        request->onFinished
            = [this, tag](bool ok) { m_log << QStringLiteral("%1 finished %2").arg(tag).arg(ok); };
        request->onTimeout = [this, tag] { m_log << QStringLiteral("%1 timeout").arg(tag); };
        request->onAlreadyRunning = [this, tag] { m_log << QStringLiteral("%1 already running").arg(tag); };
        return request;
    }

    // What a caller does: drop the request when an equal one is pending.
    int submit(std::unique_ptr<ICommandHandler> request)
    {
        // Goes through the global manager and not m_gate, as code that does not know the gate
        // would.
        CommandManager *manager = CommandManager::Context::s_manager;
        // find() gives only the oldest pending request of that name, so the new one is compared
        // with that one alone.
        ICommandHandler *pending = manager->find(request->name());
        if (pending != nullptr && pending->isSame(request.get())) {
            // The callback runs on the new request, which is then destroyed on return without
            // being sent. The result 0 cannot be mistaken for an id, since ids start at 1.
            request->alreadyRunning();
            return 0;
        }
        // Ownership passes to the manager here, so the name and the comparison had to be used
        // before this line.
        return manager->sendRequest(std::move(request));
    }

    // By the time this returns, the callbacks that the message triggers have run.
    void reply(const QJsonObject &message) { emit m_link->response(message); }

    // The command has to match the name of the pending request, or the gate fails that request
    // with error 0 instead of completing it.
    static QJsonObject ok(int id, int n, const QString &command = QStringLiteral("probe"))
    {
        return {
            {"actionId", id}, {"command", command}, {"status", "ok"}, {"payload", QJsonObject {{"n", n}}}};
    }

private Q_SLOTS:
    // QtTest calls this before every test function and every data row, so no pending request,
    // listener or log entry carries over. Only the id counter goes on.
    void init()
    {
        m_link = std::make_unique<Link>();
        m_gate = std::make_unique<NetworkGate>([this](const QString &command, const QJsonObject &object) {
            m_frames.append({command, object});
        });
        m_gate->listenTo(m_link.get(), &Link::response);
        m_now = std::chrono::steady_clock::time_point();
        // The lambda reads m_now at each call, so a later change of the member reaches the gate at
        // once.
        m_gate->setClock([this] { return m_now; });
        m_frames.clear();
        m_log.clear();
    }

    void cleanup()
    {
        // The gate goes first and takes its pending requests with it, while the link still exists.
        // Only then must the count of probes be zero; a leak is thus reported by the test that
        // caused it.
        m_gate.reset();
        m_link.reset();
        QCOMPARE(Probe::s_alive, 0);
    }

    // Runs first: the counter is process-wide and never reset.
    void idsComeFromOneCounter()
    {
        // Requests and listeners share the sequence: the probe gets 1, the listener 2 and the next
        // probes 3 and 4. Literal ids hold only in this test; the others use the id returned to
        // them.
        QCOMPARE(m_gate->sendRequest(probe("a")), 1);
        QCOMPARE(m_gate->addListener(std::make_shared<Watcher>("news")), 2);
        QCOMPARE(m_gate->sendRequest(probe("b")), 3);
        QCOMPARE(m_gate->sendRequest(probe("c")), 4);
    }

    void globalManagers()
    {
        // QCOMPARE needs both sides to have the same type. The casts also give the address of the
        // right base part, which can differ between the two managers.
        QCOMPARE(CommandManager::Context::s_manager, static_cast<CommandManager *>(m_gate.get()));
        QCOMPARE(NotificationManager::Context::s_manager, static_cast<NotificationManager *>(m_gate.get()));
    }

    void envelope_data()
    {
        QTest::addColumn<QJsonValue>("serialized");
        QTest::addColumn<QJsonObject>("expected"); // without "actionId"
        QTest::newRow("object") << QJsonValue(QJsonObject {{"a", 1}, {"b", "x"}})
                                << QJsonObject {{"a", 1}, {"b", "x"}};
        // Only the members of an object are copied into the frame. An array or a null value still
        // sends one, holding nothing but the id.
        QTest::newRow("array") << QJsonValue(QJsonArray {1, 2}) << QJsonObject();
        QTest::newRow("nothing") << QJsonValue() << QJsonObject();
        // The gate's id wins over a key of the same name in the request, since replies are matched
        // by it.
        QTest::newRow("own actionId replaced")
            << QJsonValue(QJsonObject {{"actionId", "mine"}, {"a", 1}}) << QJsonObject {{"a", 1}};
    }
    void envelope()
    {
        QFETCH(QJsonValue, serialized);
        QFETCH(QJsonObject, expected);
        auto request = probe("a", QStringLiteral("notes.get"));
        request->serialized = serialized;
        const int id = m_gate->sendRequest(std::move(request));
        QCOMPARE(m_frames.size(), 1);
        QCOMPARE(m_frames[0].command, QStringLiteral("notes.get"));
        // The id must leave as a number: a reply that carries it as text is not matched, see
        // unmatchedRepliesAreDropped().
        QVERIFY(m_frames[0].object.value("actionId").isDouble());
        QCOMPARE(m_frames[0].object.value("actionId").toInt(), id);
        // The id is known only after sending, so the table leaves it out and it is added here.
        expected.insert("actionId", id);
        QCOMPARE(m_frames[0].object, expected);
    }

    void framesLeaveInOrder()
    {
        const int first = m_gate->sendRequest(probe("a", "first"));
        const int second = m_gate->sendRequest(probe("b", "second"));
        // Both frames are there without the event loop having run, so sendRequest() passes them on
        // before it returns.
        QCOMPARE(m_frames.size(), 2);
        QCOMPARE(m_frames[0].command, QStringLiteral("first"));
        QCOMPARE(m_frames[1].command, QStringLiteral("second"));
        QCOMPARE(second, first + 1);
    }

    void replies_data()
    {
        // The number after "fail" shows which step refused the reply: 0 for another command, 1 for
        // status "failed", 2 for "error", 3 for an unknown or missing status, 4 for a payload the
        // parser rejects. A failure is followed by "finished 0", a success by "finished 1".
        QTest::addColumn<QJsonObject>("fields"); // besides "actionId"
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("warns");
        const QJsonObject payload {{"n", 5}};
        QTest::newRow("ok") << QJsonObject {{"command", "probe"}, {"status", "ok"}, {"payload", payload}}
                            << QStringList {"a done 5", "a finished 1"} << false;
        // Status and command are both compared without regard to case, as this row and the next
        // one check.
        QTest::newRow("ok in capitals")
            << QJsonObject {{"command", "probe"}, {"status", "OK"}, {"payload", payload}}
            << QStringList {"a done 5", "a finished 1"} << false;
        QTest::newRow("command in other case")
            << QJsonObject {{"command", "PROBE"}, {"status", "ok"}, {"payload", payload}}
            << QStringList {"a done 5", "a finished 1"} << false;
        QTest::newRow("payload rejected") << QJsonObject {{"command", "probe"}, {"status", "ok"}}
                                          << QStringList {"a fail 4 no number", "a finished 0"} << false;
        // The payload holds a valid 5, yet it is not parsed once the status reports a failure.
        QTest::newRow("failed") << QJsonObject {{"command", "probe"},
                                                {"status", "failed"},
                                                {"payload", payload}}
                                << QStringList {"a fail 1 ", "a finished 0"} << false;
        // A code given as text is put before the message: "17" and "denied" become "17: denied".
        QTest::newRow("error with code") << QJsonObject {{"command", "probe"},
                                                         {"status", "error"},
                                                         {"error_code", "17"},
                                                         {"error", "denied"}}
                                         << QStringList {"a fail 2 17: denied", "a finished 0"} << false;
        // A numeric code is left out of the text, which is then just "denied".
        QTest::newRow("error with numeric code") << QJsonObject {{"command", "probe"},
                                                                 {"status", "Error"},
                                                                 {"error_code", 17},
                                                                 {"error", "denied"}}
                                                 << QStringList {"a fail 2 denied", "a finished 0"} << false;
        QTest::newRow("error without code") << QJsonObject {{"command", "probe"}, {"status", "error"}}
                                            << QStringList {"a fail 2 ", "a finished 0"} << false;
        QTest::newRow("other status") << QJsonObject {{"command", "probe"}, {"status", "pending"}}
                                      << QStringList {"a fail 3 ", "a finished 0"} << true;
        QTest::newRow("no status") << QJsonObject {{"command", "probe"}, {"payload", payload}}
                                   << QStringList {"a fail 3 ", "a finished 0"} << true;
        // The command is checked before the status: "ok" with a good payload still fails with
        // error 0.
        QTest::newRow("other command")
            << QJsonObject {{"command", "other"}, {"status", "ok"}, {"payload", payload}}
            << QStringList {"a fail 0 ", "a finished 0"} << true;
    }
    void replies()
    {
        QFETCH(QJsonObject, fields);
        QFETCH(QStringList, expected);
        QFETCH(bool, warns);
        const int id = m_gate->sendRequest(probe("a"));
        fields.insert("actionId", id);
        // The expected warning has to be registered before the reply is delivered. QtTest fails
        // the row if it never appears.
        if (warns)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("processResponse"));
        reply(fields);
        QCOMPARE(m_log, expected);

        // The request is gone: a repeated reply reaches nothing.
        QCOMPARE(m_gate->find("probe"), nullptr);
        QCOMPARE(Probe::s_alive, 0);
        reply(fields);
        QCOMPARE(m_log, expected);
    }

    // "getNode" and "changeNode" answer in "value"; a status that reports a
    // failure must not complete the request.
    void nodeReplies_data()
    {
        // For these two commands a missing or unfamiliar status such as "busy" still completes the
        // request, where replies() expects error 3. Only "error" and "failed", in any case, end it
        // as a failure.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QStringList>("expected");
        const QJsonObject value {{"n", 9}};
        QTest::newRow("no status") << "getNode" << QJsonObject {{"value", value}}
                                   << QStringList {"a done 9", "a finished 1"};
        QTest::newRow("ok") << "changeNode" << QJsonObject {{"status", "ok"}, {"value", value}}
                            << QStringList {"a done 9", "a finished 1"};
        QTest::newRow("other status") << "getNode" << QJsonObject {{"status", "busy"}, {"value", value}}
                                      << QStringList {"a done 9", "a finished 1"};
        QTest::newRow("error") << "changeNode"
                               << QJsonObject {{"status", "error"},
                                               {"error_code", "10008"},
                                               {"error", "gone"},
                                               {"value", value}}
                               << QStringList {"a fail 2 10008: gone", "a finished 0"};
        QTest::newRow("failed") << "getNode" << QJsonObject {{"status", "FAILED"}, {"value", value}}
                                << QStringList {"a fail 1 ", "a finished 0"};
        // The valid 9 stands under "payload", which is not read for these commands, so the parser
        // finds no number.
        QTest::newRow("value rejected") << "getNode" << QJsonObject {{"payload", value}}
                                        << QStringList {"a fail 4 no number", "a finished 0"};
    }
    void nodeReplies()
    {
        QFETCH(QString, command);
        QFETCH(QJsonObject, fields);
        QFETCH(QStringList, expected);
        const int id = m_gate->sendRequest(probe("a", command));
        fields.insert("actionId", id);
        fields.insert("command", command);
        reply(fields);
        QCOMPARE(m_log, expected);
        QCOMPARE(m_gate->find(command), nullptr);
    }

    void unmatchedRepliesAreDropped_data()
    {
        QTest::addColumn<QJsonValue>("actionId");
        // The text itself is not used: any string tells the test to send the real id written as
        // text, for example "12" instead of 12.
        QTest::newRow("id as text") << QJsonValue("ID");
        QTest::newRow("unknown id") << QJsonValue(999999);
        // Undefined tells the test to remove the key.
        QTest::newRow("no id") << QJsonValue(QJsonValue::Undefined);
    }
    void unmatchedRepliesAreDropped()
    {
        QFETCH(QJsonValue, actionId);
        const int id = m_gate->sendRequest(probe("a"));
        QJsonObject message = ok(id, 1);
        if (actionId.isString())
            message.insert("actionId", QString::number(id));
        else if (actionId.isUndefined())
            message.remove("actionId");
        else
            message.insert("actionId", actionId);
        // The message differs from a valid reply only in its id, so the id alone must be the
        // reason it is dropped. Nothing is logged and the request stays pending.
        reply(message);
        QCOMPARE(m_log, QStringList());
        QVERIFY(m_gate->find("probe") != nullptr);

        // The dropped message carried 1 and this one carries 2, so "a done 2" proves which of them
        // completed the request.
        reply(ok(id, 2));
        QCOMPARE(m_log, (QStringList {"a done 2", "a finished 1"}));
    }

    void cancel()
    {
        const int id = m_gate->sendRequest(probe("a"));
        // False for an id that is not pending, true for the first cancel, false again for the
        // second. Cancelling destroys the request at once and runs none of its callbacks, not even
        // onFinished.
        QVERIFY(!m_gate->cancelRequest(id + 1000));
        QVERIFY(m_gate->cancelRequest(id));
        QVERIFY(!m_gate->cancelRequest(id));
        QCOMPARE(Probe::s_alive, 0);
        reply(ok(id, 1));
        QCOMPARE(m_log, QStringList());
    }

    void findGivesTheOldestByExactName()
    {
        const int first = m_gate->sendRequest(probe("a", "probe", "x"));
        m_gate->sendRequest(probe("b", "probe", "y"));
        m_gate->sendRequest(probe("c", "other"));
        // Looking up a name respects case, although the command in a reply is matched without it.
        QCOMPARE(m_gate->find("PROBE"), nullptr);
        ICommandHandler *found = m_gate->find("probe");
        QVERIFY(found != nullptr);
        reply(ok(first, 1));
        // Answering the first request removes it, and find() moves on to the second one of that
        // name.
        QVERIFY(m_gate->find("probe") != found);
        QVERIFY(m_gate->find("probe") != nullptr);
    }

    void duplicates_data()
    {
        // Names the way the first request ends. After each of them an equal request must be let
        // through again.
        QTest::addColumn<QString>("ending");
        QTest::newRow("after the reply") << "reply";
        QTest::newRow("after cancelling") << "cancel";
        QTest::newRow("after expiry") << "expiry";
    }
    void duplicates()
    {
        QFETCH(QString, ending);
        // The sweep runs on a real timer, and 1 ms keeps the wait short. What has expired is still
        // decided by m_now alone.
        m_gate->setSweepInterval(std::chrono::milliseconds(1));
        const int first = submit(probe("a", "probe", "x"));
        QVERIFY(first > 0);
        QCOMPARE(submit(probe("b", "probe", "x")), 0);
        QVERIFY(submit(probe("c", "probe", "y")) > 0);
        QCOMPARE(m_log, QStringList {"b already running"});
        // Only "a" and "c" were sent; "b" was dropped before it reached the gate.
        QCOMPARE(m_frames.size(), 2);

        if (ending == "reply") {
            reply(ok(first, 1));
        } else if (ending == "cancel") {
            QVERIFY(m_gate->cancelRequest(first));
        } else {
            m_now += std::chrono::seconds(NetworkGate::kDefaultTimeoutSeconds);
            // The request with target "y" is just as old and expires too, so the test looks for
            // one entry and does not compare the whole log.
            QTRY_VERIFY(m_log.contains("a timeout"));
        }
        // After a reply or a cancel, the request with target "y" is still pending under the same
        // name. It is not equal to this one, so it does not hold it back.
        QVERIFY(submit(probe("d", "probe", "x")) > 0);
        QCOMPARE(m_frames.size(), 3);
    }

    void listeners()
    {
        auto news = std::make_shared<Watcher>("news");
        QStringList seen;
        news->onDone = [&seen](int n) { seen << QString::number(n); };
        const int id = m_gate->addListener(news);
        QVERIFY(id > 0);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("addListener: a listener for \"NEWS\" already exists"));
        // Listener names must be unique without regard to case. A refused listener gets 0 instead
        // of an id, with a warning.
        QCOMPARE(m_gate->addListener(std::make_shared<Watcher>("NEWS")), 0);
        QVERIFY(m_gate->addListener(std::make_shared<Watcher>("other")) > 0);

        // A listener's name wins over the id of a pending request, which stays pending.
        const int pending = m_gate->sendRequest(probe("a"));
        reply(ok(pending, 1, "news"));
        // No request has the id 0, so the name alone brings this message to the listener.
        reply(ok(0, 2, "news"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("reply \"News\" for request \"probe\""));
        // Listeners are matched by exact case, so "News" misses "news" and falls through to the
        // pending request. Its command is "probe", which does not match either, hence error 0.
        reply(ok(pending, 3, "News"));
        QCOMPARE(seen, (QStringList {"1", "2"}));
        QCOMPARE(m_log, (QStringList {"a fail 0 ", "a finished 0"}));

        QVERIFY(m_gate->removeListener(id));
        QVERIFY(!m_gate->removeListener(id));
        reply(ok(0, 4, "news"));
        QCOMPARE(seen, (QStringList {"1", "2"}));
        // Allowed now, because the listener whose name differed only in case has been removed.
        QVERIFY(m_gate->addListener(std::make_shared<Watcher>("News")) > 0);
    }

    void expiry()
    {
        m_gate->setSweepInterval(std::chrono::milliseconds(1));
        const int quick = m_gate->sendRequest(probe("quick", "probe", "q", 5));
        m_gate->sendRequest(probe("default", "probe", "d"));

        // Reaching the deadline is enough, it need not be passed: the 5 second request ends at
        // exactly 5 seconds, and the other one stays.
        m_now += std::chrono::seconds(5);
        QTRY_COMPARE(m_log, QStringList {"quick timeout"});
        QCOMPARE(Probe::s_alive, 1);
        QVERIFY(m_gate->find("probe") != nullptr);

        // A reply after the time-out reaches nothing.
        reply(ok(quick, 1));
        QCOMPARE(m_log, QStringList {"quick timeout"});

        // The clock already stands at 5, so this brings it to exactly the default time-out,
        // counted from when the request was sent.
        m_now += std::chrono::seconds(NetworkGate::kDefaultTimeoutSeconds - 5);
        QTRY_COMPARE(m_log, (QStringList {"quick timeout", "default timeout"}));
        QCOMPARE(m_gate->find("probe"), nullptr);
        QCOMPARE(Probe::s_alive, 0);
    }

    void requestsExpireWithoutALink()
    {
        // Replaces the gate made by init() with one that has an empty sender. Clock and sweep
        // interval belong to the gate, so they have to be set again.
        m_gate = std::make_unique<NetworkGate>(NetworkGate::FrameSender());
        m_gate->setClock([this] { return m_now; });
        m_gate->setSweepInterval(std::chrono::milliseconds(1));
        // The id depends on how many were given out before, so the pattern accepts any number.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no link, request \\d+ \"probe\" waits"));
        m_gate->sendRequest(probe("a"));
        m_now += std::chrono::seconds(NetworkGate::kDefaultTimeoutSeconds);
        // The request is accepted without a way to send it and ends at its normal deadline.
        QTRY_COMPARE(m_log, QStringList {"a timeout"});
    }

    // A lost link ends what waits on it at once, not at the deadlines; a late
    // reply reaches nothing, and an equal request goes out again.
    void linkLossExpiresAll()
    {
        const int first = m_gate->sendRequest(probe("a", "probe", "x"));
        m_gate->sendRequest(probe("b", "other"));
        m_gate->expireAll();
        // Neither the clock nor the event loop has moved: expireAll() runs the time-out callbacks
        // before it returns, the oldest request first.
        QCOMPARE(m_log, (QStringList {"a timeout", "b timeout"}));
        QCOMPARE(Probe::s_alive, 0);
        reply(ok(first, 1));
        QCOMPARE(m_log.size(), 2);
        QVERIFY(submit(probe("c", "probe", "x")) > 0);
    }

    // A request that cannot leave (no link) ends on the next turn, unsent,
    // not 30 seconds later.
    void requestWithoutALinkEndsAtOnce()
    {
        bool linkOpen = false;
        m_gate->setLinkCheck([&linkOpen] { return linkOpen; });
        m_gate->sendRequest(probe("a", "probe", "x"));
        // The time-out must not run inside sendRequest(), where the caller would be called back
        // before it even has the id.
        QVERIFY(m_log.isEmpty());
        QVERIFY(m_frames.isEmpty());
        QTRY_COMPARE(m_log, QStringList {"a timeout"});
        QCOMPARE(Probe::s_alive, 0);
        // The gate asks again for each request, so the next one leaves as soon as the link is
        // open.
        linkOpen = true;
        m_gate->sendRequest(probe("b", "probe", "x"));
        QCOMPARE(m_frames.size(), 1);
    }

    // A reply for a request whose owner has gone once ran the owner's callbacks.
    void ownerGone()
    {
        auto owner = std::make_unique<QObject>();
        auto request = probe("a", "probe", "x");
        // Ties the callbacks to the life of the owner, which is destroyed below while the request
        // is still pending.
        request->setContext(owner.get());
        const int id = m_gate->sendRequest(std::move(request));
        owner.reset();

        // Nobody waits for it any more, so an equal request goes out.
        QVERIFY(submit(probe("b", "probe", "x")) > 0);
        reply(ok(id, 1));
        QCOMPARE(m_log, QStringList());
        // Only "b" is left: the request without an owner has been destroyed, and none of its
        // callbacks ran.
        QCOMPARE(Probe::s_alive, 1);
    }

    // Callbacks may cancel or resend while their own request is being answered.
    void callbacksMayUseTheGate()
    {
        auto request = probe("a", "probe", "x");
        // Captured by reference, because the id exists only once sendRequest() has returned, after
        // the callback was set up.
        int id = 0;
        request->onDone = [this, &id](int) {
            // The request has already left the pending ones when its callback runs. It can
            // therefore no longer be cancelled, and an equal one is not seen as a duplicate.
            QVERIFY(!m_gate->cancelRequest(id));
            QVERIFY(submit(probe("again", "probe", "x")) > 0);
        };
        id = m_gate->sendRequest(std::move(request));
        reply(ok(id, 1));
        QCOMPARE(m_frames.size(), 2);
        // The one probe alive is "again", still pending; the answered one was destroyed after its
        // callbacks.
        QCOMPARE(Probe::s_alive, 1);

        auto watcher = std::make_shared<Watcher>("news");
        int listenerId = 0;
        int calls = 0;
        watcher->onDone = [this, &listenerId, &calls](int) {
            ++calls;
            // The listener removes itself from within its own callback, so the gate must keep it
            // alive until the call returns.
            m_gate->removeListener(listenerId);
        };
        listenerId = m_gate->addListener(watcher);
        std::weak_ptr<Watcher> weak = watcher;
        // From here on the gate holds the only reference, so the weak pointer shows whether the
        // removal really lets go of the listener.
        watcher.reset();
        reply(ok(0, 1, "news"));
        // The second message finds no listener, so the count stays at 1.
        reply(ok(0, 1, "news"));
        QCOMPARE(calls, 1);
        QVERIFY(weak.expired());
    }

    void destructionRunsNothing()
    {
        m_gate->sendRequest(probe("a"));
        // A second command whose replies are read differently, so that both kinds are pending when
        // the gate goes.
        m_gate->sendRequest(probe("b", "getNode"));
        auto watcher = std::make_shared<Watcher>("news");
        bool called = false;
        watcher->onDone = [&called](int) { called = true; };
        m_gate->addListener(watcher);
        std::weak_ptr<Watcher> weak = watcher;
        watcher.reset();

        m_gate.reset();
        // The destructor must clear both global pointers, or later callers would reach a destroyed
        // gate.
        QCOMPARE(CommandManager::Context::s_manager, nullptr);
        QCOMPARE(NotificationManager::Context::s_manager, nullptr);
        QCOMPARE(Probe::s_alive, 0);
        QVERIFY(weak.expired());
        // The link outlives the gate here, so this also checks that its signal is no longer
        // connected to anything.
        reply(ok(0, 1, "news"));
        QVERIFY(!called);
        QCOMPARE(m_log, QStringList());
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestNetworkGate)
#include "tst_networkgate.moc"
