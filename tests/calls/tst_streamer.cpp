/*
 * Plays the streamer's side of a file exchange against the channel classes. A request appears in
 * the shared folder as in.json, which readRequest() parses. reply() puts an out.json there for the
 * channel to pick up, and signal spies record what the channel reports. The folders are real
 * temporary ones, so results are mostly polled with QTRY macros. Where nothing should happen, the
 * tests wait for a fixed time before they count.
 */
#include "SharedDirChannel.h"
#include "StreamerChannel.h"
#include "TestRunner.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

using namespace Calls;

namespace {

// Gives an empty object when the file is missing or holds no JSON object, so QTRY_COMPARE can call
// it again and again until the request it waits for is there.
QJsonObject readRequest(const QString &folder)
{
    QFile file(folder + QStringLiteral("/in.json"));
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The streamer publishes each reply whole: written aside, then renamed.
void reply(const QString &folder, const QJsonObject &message)
{
    // Written under a different name first, so a reader that watches for out.json cannot find it
    // half filled.
    QFile file(folder + QStringLiteral("/tmpout"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(message).toJson(QJsonDocument::Compact));
    file.close();
    // QFile::rename() does not overwrite: it fails while an earlier out.json is still there. A
    // test that replies twice has to wait until the channel has taken the first reply.
    QVERIFY(file.rename(folder + QStringLiteral("/out.json")));
}

} // namespace

class TestStreamer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void probeThenSession()
    {
        QTemporaryDir folder;
        StreamerChannel channel;
        channel.initChannel(folder.path());
        // The spies are connected before initStreamer(), so a signal sent during that call would
        // be counted as well.
        QSignalSpy ready(&channel, &StreamerChannel::streamerReady);
        QSignalSpy timeouts(&channel, &StreamerChannel::timeout);
        channel.setTimeoutInterval(2000);
        channel.initStreamer(QStringLiteral("chat.example:443"));
        QCOMPARE(readRequest(folder.path()), (QJsonObject {{"command", "checkStreamer"}}));
        // The name tmpin must be gone once the request is readable.
        QVERIFY(!QFile::exists(folder.path() + QStringLiteral("/tmpin")));

        // The answer to the probe is what makes the channel ask for a session, with the address
        // given to initStreamer() as the url.
        reply(folder.path(), {{"command", "checkStreamer"}});
        QTRY_COMPARE(readRequest(folder.path()),
                     (QJsonObject {{"command", "getSession"}, {"url", "chat.example:443"}}));
        QVERIFY(!QFile::exists(folder.path() + QStringLiteral("/out.json"))); // taken and deleted

        reply(folder.path(), {{"command", "getSession"}, {"streamerSession", "S-1"}});
        QVERIFY(ready.wait(QuorvelTest::kEventWait));
        QCOMPARE(ready.first().first().toString(), QStringLiteral("S-1"));
        // Longer than the interval of 2000 ms set above, so a timer still running would have fired
        // by now.
        QTest::qWait(2200);
        QCOMPARE(timeouts.count(), 0); // the answered probe stopped the time-out
    }

    // Each row names a command in out.json that should come out as one signal of the channel.
    void reports_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("microphone") << "microphoneDetectionError";
        QTest::newRow("connected") << "connectionEstablished";
        QTest::newRow("exchange") << "initConnection";
    }
    void reports()
    {
        QFETCH(QString, command);
        QTemporaryDir folder;
        StreamerChannel channel;
        channel.initChannel(folder.path());
        QSignalSpy microphone(&channel, &StreamerChannel::microphoneDetectionError);
        QSignalSpy connected(&channel, &StreamerChannel::connectionEstablished);
        QSignalSpy exchange(&channel, &StreamerChannel::initConnection);
        reply(folder.path(), {{"command", "unknown"}}); // dropped, file gone
        // Waits for the first reply to be taken. Otherwise the rename in the next reply() would
        // fail.
        QTRY_VERIFY(!QFile::exists(folder.path() + QStringLiteral("/out.json")));
        reply(folder.path(), {{"command", command}});
        QTRY_COMPARE(microphone.count() + connected.count() + exchange.count(), 1);
        // The three counts add up to 1, so two comparisons settle which signal it was. For
        // "initConnection" both expected values are 0, which leaves the exchange signal as the one
        // that came.
        QCOMPARE(microphone.count(), int(command == QLatin1String("microphoneDetectionError")));
        QCOMPARE(connected.count(), int(command == QLatin1String("connectionEstablished")));
    }

    void unansweredProbeTimesOut()
    {
        QTemporaryDir folder;
        StreamerChannel channel;
        // Short, so the time-out comes well within the wait below.
        channel.setTimeoutInterval(100);
        channel.initChannel(folder.path());
        QSignalSpy timeouts(&channel, &StreamerChannel::timeout);
        channel.initStreamer(QStringLiteral("server:1"));
        QVERIFY(timeouts.wait(QuorvelTest::kEventWait));
        // A late answer still asks for a session, now without an address.
        reply(folder.path(), {{"command", "checkStreamer"}});
        QTRY_COMPARE(readRequest(folder.path()), (QJsonObject {{"command", "getSession"}, {"url", ""}}));
    }

    // Nobody takes in.json between the two sends, so the second has to replace a file that exists.
    // The folder listing shows that no temporary file stays behind.
    void laterRequestReplacesAnUntakenOne()
    {
        QTemporaryDir folder;
        SharedDirChannel channel(nullptr, folder.path(), QStringLiteral("in"), QStringLiteral("out"));
        channel.send({{"command", "first"}});
        channel.send({{"command", "second"}});
        QCOMPARE(readRequest(folder.path()), (QJsonObject {{"command", "second"}}));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList {"in.json"});
    }

    void folderChangeTakesEffect()
    {
        QTemporaryDir first;
        QTemporaryDir second;
        StreamerChannel channel;
        channel.initChannel(first.path());
        channel.initChannel(second.path());
        QSignalSpy connected(&channel, &StreamerChannel::connectionEstablished);
        reply(first.path(), {{"command", "connectionEstablished"}});
        // An absence cannot be polled for, so the channel gets a fixed time in which it could have
        // noticed the file.
        QTest::qWait(300);
        QCOMPARE(connected.count(), 0);
        QVERIFY(QFile::exists(first.path() + QStringLiteral("/out.json"))); // not watched any more
        reply(second.path(), {{"command", "connectionEstablished"}});
        QTRY_COMPARE(connected.count(), 1);
    }

    // With no folder set nothing may be written at the file-system root.
    void emptyFolderFailsToSend()
    {
        StreamerChannel channel;
        channel.initChannel(QString());
        QSignalSpy failed(&channel, &StreamerChannel::failSend);
        QSignalSpy timeouts(&channel, &StreamerChannel::timeout);
        channel.setTimeoutInterval(100);
        // Has to be set up before the call that logs. The test also fails if the warning does not
        // come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no streamer folder")));
        channel.initStreamer(QStringLiteral("server:1"));
        // Counted without waiting: the failure is reported before initStreamer() returns.
        QCOMPARE(failed.count(), 1);
        // Three times the interval, to show that a failed send leaves no time-out running.
        QTest::qWait(300);
        QCOMPARE(timeouts.count(), 0);
        QVERIFY(!QFile::exists(QStringLiteral("/in.json")));
        QVERIFY(!QFile::exists(QStringLiteral("/tmpin")));
    }

    void unwritableFolderFailsToSend()
    {
        StreamerChannel channel;
        // The test relies on this folder not existing, so that the write fails. Here the channel
        // has a folder name, unlike in emptyFolderFailsToSend().
        channel.initChannel(QStringLiteral("/nonexistent/streamer"));
        QSignalSpy failed(&channel, &StreamerChannel::failSend);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("cannot write")));
        channel.initStreamer(QStringLiteral("server:1"));
        QCOMPARE(failed.count(), 1);
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestStreamer)
#include "tst_streamer.moc"
