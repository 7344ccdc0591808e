// The conference-room request against the test conference service over HTTP.
#include "ConferenceEndpoint.h"
#include "ConferenceRoomRequest.h"
#include "TestRunner.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QTcpServer>
#include <QtTest>

using namespace TestSupport;
using Answer = ConferenceEndpoint::Answer;

namespace {

QStringList g_logLines;
QtMessageHandler g_previousHandler = nullptr;

void recordingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_logLines << message;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

struct Outcome
{
    bool finished = false; // a request that never finishes fails the comparisons that follow
    QString link;
};

} // namespace

class ConferenceRoomTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void roomIds();
    void roomNameAndEndpoint();
    void linkFromBody_data();
    void linkFromBody();
    void requestBody();
    void replies_data();
    void replies();
    void unreachableService();
    void unusableAddress();
    void plainHttpNeverAsked_data();
    void plainHttpNeverAsked();
    void linkNeverLogged();
    void contextGoneBeforeReply();

private:
    Outcome run(const QString &address, const QString &roomId, const QString &name,
                const QVector<int> &accepted);

    ConferenceEndpoint m_endpoint;
    QNetworkAccessManager m_network;
};

void ConferenceRoomTest::initTestCase()
{
    QVERIFY(m_endpoint.listen());
}

Outcome ConferenceRoomTest::run(const QString &address, const QString &roomId, const QString &name,
                                const QVector<int> &accepted)
{
    Outcome outcome;
    QObject context;
    auto *request = new ConferenceRoomRequest(&m_network, address, roomId, name, accepted, &context);
    connect(request, &ConferenceRoomRequest::linkReady, &context, [&outcome](const QString &link) {
        outcome.finished = true;
        outcome.link = link;
    });
    connect(request, &ConferenceRoomRequest::failed, &context, [&outcome] { outcome.finished = true; });
    outcome.finished = QTest::qWaitFor([&outcome] { return outcome.finished; }, QuorvelTest::kEventWait);
    return outcome;
}

void ConferenceRoomTest::roomIds()
{
    QCOMPARE(ConferenceRoomRequest::dialogRoomId(7, 12), QStringLiteral("c0e4157d"));
    QCOMPARE(ConferenceRoomRequest::dialogRoomId(12, 7), QStringLiteral("c0e4157d"));
    QCOMPARE(ConferenceRoomRequest::dialogRoomId(100, 25), QStringLiteral("58cf18b3"));
    QCOMPARE(ConferenceRoomRequest::dialogRoomId(25, 100), QStringLiteral("58cf18b3"));
    const QString chat = ConferenceRoomRequest::chatRoomId(100);
    QCOMPARE(
        chat,
        QString::fromLatin1(QCryptographicHash::hash("chat100", QCryptographicHash::Sha1).left(4).toHex()));
    QCOMPARE(ConferenceRoomRequest::chatRoomId(100), chat);
    QVERIFY(ConferenceRoomRequest::chatRoomId(101) != chat);
}

void ConferenceRoomTest::roomNameAndEndpoint()
{
    QCOMPARE(ConferenceRoomRequest::roomName(QStringLiteral("$Отдел\\продаж$ 2")),
             QStringLiteral("Отдел/продаж 2"));
    QCOMPARE(ConferenceRoomRequest::endpoint(QStringLiteral("http://conf.test/api")).toString(),
             QStringLiteral("http://conf.test/apiroom/"));
    QCOMPARE(
        ConferenceRoomRequest::formBody(QStringLiteral("c0e4157d"), QStringLiteral("Quorvel Private Room")),
        QByteArray("id=c0e4157d&name=Quorvel%20Private%20Room"));
    QCOMPARE(ConferenceRoomRequest::formBody(QStringLiteral("c0e4157d"), QStringLiteral("a&b=c+d")),
             QByteArray("id=c0e4157d&name=a%26b%3Dc%2Bd"));
}

void ConferenceRoomTest::linkFromBody_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("link");
    const QString longLink = QStringLiteral("https://meet.test/") + QString(2048 - 18, 'a');
    QTest::newRow("https") << QByteArray("https://meet.test/r/1?pw=x")
                           << QStringLiteral("https://meet.test/r/1?pw=x");
    QTest::newRow("http, trailing line feed")
        << QByteArray("http://meet.test/r\n") << QStringLiteral("http://meet.test/r");
    QTest::newRow("up to a NUL") << QByteArray("https://meet.test/r\0junk", 24)
                                 << QStringLiteral("https://meet.test/r");
    QTest::newRow("2048 characters") << longLink.toUtf8() << longLink;
    QTest::newRow("2049 characters") << (longLink + QLatin1Char('b')).toUtf8() << QString();
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("html") << QByteArray("<html><a href=\"https://meet.test/r\">r</a></html>") << QString();
    QTest::newRow("two links") << QByteArray("https://meet.test/a https://evil.test/b") << QString();
    QTest::newRow("two lines") << QByteArray("https://meet.test/a\nhttps://evil.test/b") << QString();
    QTest::newRow("javascript") << QByteArray("javascript:alert(1)") << QString();
    QTest::newRow("file") << QByteArray("file:///etc/passwd") << QString();
    QTest::newRow("no host") << QByteArray("https:///path") << QString();
    QTest::newRow("plain words") << QByteArray("room created") << QString();
}

void ConferenceRoomTest::linkFromBody()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, link);
    QCOMPARE(ConferenceRoomRequest::linkFromBody(body), link);
}

void ConferenceRoomTest::requestBody()
{
    m_endpoint.clearRequests();
    const QString id = ConferenceRoomRequest::chatRoomId(42);
    const Outcome outcome = run(m_endpoint.address(), id, QStringLiteral("Отдел & продажи"), {200, 201});
    QCOMPARE(outcome.link, m_endpoint.linkFor(id));
    QCOMPARE(m_endpoint.requests().size(), 1);
    const ConferenceEndpoint::Request request = m_endpoint.requests().constFirst();
    QCOMPARE(request.method, QStringLiteral("POST"));
    QCOMPARE(request.path, QStringLiteral("/room/"));
    QCOMPARE(request.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(request.body, ConferenceRoomRequest::formBody(id, QStringLiteral("Отдел & продажи")));
    QCOMPARE(request.id, id);
    QCOMPARE(request.name, QStringLiteral("Отдел & продажи"));
    QCOMPARE(request.status, 200);
}

void ConferenceRoomTest::replies_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QVector<int>>("accepted");
    QTest::addColumn<bool>("linked");
    const QVector<int> group {200, 201};
    const QVector<int> dialog {200};
    QTest::newRow("200, group") << int(Answer::Link) << group << true;
    QTest::newRow("200, dialog") << int(Answer::Link) << dialog << true;
    QTest::newRow("201, group") << int(Answer::Created) << group << true;
    QTest::newRow("201, dialog") << int(Answer::Created) << dialog << false;
    QTest::newRow("empty 200") << int(Answer::Empty) << group << false;
    QTest::newRow("404") << int(Answer::NotFound) << group << false;
    QTest::newRow("html 200") << int(Answer::Html) << group << false;
}

void ConferenceRoomTest::replies()
{
    QFETCH(int, answer);
    QFETCH(QVector<int>, accepted);
    QFETCH(bool, linked);
    m_endpoint.scriptNext(Answer(answer));
    const QString id = ConferenceRoomRequest::chatRoomId(7);
    const Outcome outcome = run(m_endpoint.address(), id, QStringLiteral("chat"), accepted);
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.link, linked ? m_endpoint.linkFor(id) : QString());
}

void ConferenceRoomTest::unreachableService()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const QString address = QStringLiteral("https://localhost:%1/").arg(closed.serverPort());
    closed.close();
    const Outcome outcome = run(address, QStringLiteral("0badf00d"), QStringLiteral("chat"), {200, 201});
    QVERIFY(outcome.finished);
    QVERIFY(outcome.link.isEmpty());
}

void ConferenceRoomTest::unusableAddress()
{
    for (const QString &address :
         {QString(), QStringLiteral("ftp://conf.test/"), QStringLiteral("conf.test/")}) {
        const Outcome outcome = run(address, QStringLiteral("0badf00d"), QStringLiteral("chat"), {200});
        QVERIFY2(outcome.finished && outcome.link.isEmpty(), qPrintable(address));
    }
}

// The room's link is a credential: a service address that is not https
// gets no request at all, whoever listens there.
void ConferenceRoomTest::plainHttpNeverAsked_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::newRow("http") << QStringLiteral("http");
    QTest::newRow("upper-case HTTP") << QStringLiteral("HTTP");
}

void ConferenceRoomTest::plainHttpNeverAsked()
{
    QFETCH(QString, scheme);
    QTcpServer witness;
    QVERIFY(witness.listen(QHostAddress::LocalHost, 0));
    const QString address = QStringLiteral("%1://127.0.0.1:%2/").arg(scheme).arg(witness.serverPort());
    const Outcome outcome = run(address, QStringLiteral("0badf00d"), QStringLiteral("chat"), {200, 201});
    QVERIFY(outcome.finished);
    QVERIFY(outcome.link.isEmpty());
    QVERIFY(!witness.hasPendingConnections());
}

void ConferenceRoomTest::linkNeverLogged()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    g_logLines.clear();
    g_previousHandler = qInstallMessageHandler(recordingHandler);
    const QString id = ConferenceRoomRequest::chatRoomId(9);
    m_endpoint.scriptNext(Answer::Html);
    const Outcome refused = run(m_endpoint.address(), id, QStringLiteral("chat"), {200, 201});
    const Outcome outcome = run(m_endpoint.address(), id, QStringLiteral("chat"), {200, 201});
    qInstallMessageHandler(g_previousHandler);
    QVERIFY(refused.finished && refused.link.isEmpty());
    QCOMPARE(outcome.link, m_endpoint.linkFor(id));
    QVERIFY(!g_logLines.isEmpty());
    for (const QString &line : qAsConst(g_logLines))
        QVERIFY2(!line.contains(QLatin1String("secret")) && !line.contains(QLatin1String("meet.demo.test")),
                 qPrintable(line));
}

void ConferenceRoomTest::contextGoneBeforeReply()
{
    bool signalled = false;
    auto *context = new QObject;
    auto *request = new ConferenceRoomRequest(&m_network, m_endpoint.address(), QStringLiteral("0badf00d"),
                                              QStringLiteral("chat"), {200}, context);
    connect(request, &ConferenceRoomRequest::linkReady, this, [&signalled] { signalled = true; });
    connect(request, &ConferenceRoomRequest::failed, this, [&signalled] { signalled = true; });
    QPointer<ConferenceRoomRequest> guard(request);
    delete context;
    QVERIFY(!guard);
    QSignalSpy served(&m_endpoint, &ConferenceEndpoint::requestServed);
    served.wait(500);
    QCoreApplication::processEvents();
    QVERIFY(!signalled);
}

QUORVEL_TEST_GUILESS_MAIN(ConferenceRoomTest)
#include "tst_conference_room.moc"
