#include "JsonObjectPointerType.h"
#include "Parameters.h"
#include "Settings.h"
#include "TestRunner.h"
#include "WSClient.h"
#include "ZK_Crypt.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QMutex>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtTest>

namespace {

const QString kCertDir = QStringLiteral(QUORVEL_DEV_CERT_DIR);

QSslConfiguration serverConfiguration(const QString &name)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    QFile certificate(kCertDir + QLatin1Char('/') + name + QStringLiteral(".crt"));
    QFile key(kCertDir + QLatin1Char('/') + name + QStringLiteral(".key"));
    if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        qFatal("missing test certificate %s", qPrintable(name));
    configuration.setLocalCertificate(QSslCertificate(certificate.readAll(), QSsl::Pem));
    configuration.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa, QSsl::Pem));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

QString address(quint16 port)
{
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

// A TLS WebSocket peer: records each connection's handshake headers and the
// frames it receives, and answers frames through a script.
class TestServer : public QObject
{
public:
    using Script = std::function<void(QWebSocket *peer, const QString &command, const QJsonObject &json)>;

    explicit TestServer(const QString &certificate)
        : m_server(QStringLiteral("test"), QWebSocketServer::SecureMode)
    {
        m_server.setSslConfiguration(serverConfiguration(certificate));
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket *peer = m_server.nextPendingConnection()) {
                peer->setParent(this);
                peers.append(peer);
                headers.append(peer->request());
                connect(peer, &QWebSocket::textMessageReceived, this, [this, peer](const QString &frame) {
                    frames.append(frame);
                    const int equals = frame.indexOf(QLatin1Char('='));
                    if (script)
                        script(peer, frame.left(equals),
                               QJsonDocument::fromJson(frame.mid(equals + 1).toUtf8()).object());
                });
                if (onConnection)
                    onConnection(peer);
            }
        });
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            qFatal("test server cannot listen");
    }

    quint16 port() const { return m_server.serverPort(); }

    QList<QNetworkRequest> headers;
    QList<QWebSocket *> peers;
    QStringList frames;
    Script script;
    std::function<void(QWebSocket *)> onConnection;

private:
    QWebSocketServer m_server;
};

// A bare TLS peer that records the raw upgrade request. With completeHandshake
// it answers the upgrade and then stays silent, counting the pings it gets.
class RawTlsServer : public QTcpServer
{
public:
    explicit RawTlsServer(bool completeHandshake)
        : m_completeHandshake(completeHandshake)
    {
        if (!listen(QHostAddress::LocalHost, 0))
            qFatal("raw server cannot listen");
    }

    QList<QPair<QByteArray, QByteArray>> headerLines;
    int pings = 0;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setSslConfiguration(serverConfiguration(QStringLiteral("server")));
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { onData(socket); });
        socket->startServerEncryption();
    }

private:
    void onData(QSslSocket *socket)
    {
        m_buffer += socket->readAll();
        if (!m_upgraded) {
            const int end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = m_buffer.left(end).split('\n');
            QByteArray key;
            for (int i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines.at(i).trimmed();
                const int colon = line.indexOf(':');
                const QByteArray name = line.left(colon);
                const QByteArray value = line.mid(colon + 1).trimmed();
                headerLines.append({name, value});
                if (name.compare("Sec-WebSocket-Key", Qt::CaseInsensitive) == 0)
                    key = value;
            }
            m_buffer.remove(0, end + 4);
            m_upgraded = true;
            if (!m_completeHandshake) {
                socket->disconnectFromHost();
                return;
            }
            const QByteArray accept = QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                                               QCryptographicHash::Sha1)
                                          .toBase64();
            socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Accept: "
                          + accept + "\r\n\r\n");
        }
        countPings();
    }

    // Client frames are masked: 2 header bytes, optional length, 4 mask bytes.
    void countPings()
    {
        while (m_buffer.size() >= 2) {
            const auto opcode = quint8(m_buffer.at(0)) & 0x0f;
            quint64 length = quint8(m_buffer.at(1)) & 0x7f;
            int header = 2;
            if (length == 126) {
                if (m_buffer.size() < 4)
                    return;
                length = (quint8(m_buffer.at(2)) << 8) | quint8(m_buffer.at(3));
                header = 4;
            } else if (length == 127) {
                return; // never sent by the link
            }
            header += 4;
            if (quint64(m_buffer.size()) < header + length)
                return;
            if (opcode == 0x9)
                ++pings;
            m_buffer.remove(0, int(header + length));
        }
    }

    bool m_completeHandshake;
    bool m_upgraded = false;
    QByteArray m_buffer;
};

QStringList g_logLines;
QMutex g_logMutex;

void captureLog(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    QMutexLocker lock(&g_logMutex);
    g_logLines.append(QString::fromLatin1(context.category ? context.category : "") + QLatin1Char(' ')
                      + message);
}

} // namespace

class TestWSClientLink : public QObject
{
    Q_OBJECT

    QuorvelSettings::Settings *m_settings = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("QuorvelTest"));
        QCoreApplication::setApplicationName(QStringLiteral("link"));
        m_settings = QuorvelSettings::Settings::getInstance();
        qRegisterMetaType<QJsonObject *>();
    }

    void handshakeHeadersInOrder()
    {
        RawTlsServer server(false);
        WSClient client;
        client.start(address(server.serverPort()));
        QTRY_VERIFY(!server.headerLines.isEmpty());

        const QList<QByteArray> ours {
            "session", "os", "instantDisconnect", "sessionOTC", "nextSessionOTC", "protocol", "Version"};
        QList<QByteArray> names;
        QHash<QByteArray, QByteArray> values;
        for (const auto &line : qAsConst(server.headerLines)) {
            if (ours.contains(line.first)) {
                names.append(line.first);
                values.insert(line.first, line.second);
            }
        }
        QCOMPARE(names, ours);
        QCOMPARE(server.headerLines.last().first, QByteArray("Version"));
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{64}$"))
                    .match(QString::fromLatin1(values["session"]))
                    .hasMatch());
        QCOMPARE(values["os"], QByteArray("MacOS"));
        QCOMPARE(values["instantDisconnect"], QByteArray("1"));
        QCOMPARE(values["sessionOTC"], QByteArray());
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{20}$"))
                    .match(QString::fromLatin1(values["nextSessionOTC"]))
                    .hasMatch());
        QCOMPARE(values["protocol"], QByteArray("1"));
        const QString version = QString::fromUtf8(values["Version"]);
        QVERIFY2(QRegularExpression(
                     QStringLiteral(
                         "^appType:Desktop;appVersion:3\\.8\\.7;deviceName:.+;systemVersion:\\d+\\.\\d+$"))
                     .match(version)
                     .hasMatch(),
                 qPrintable(version));
        QVERIFY(version.contains(QSysInfo::machineHostName()));
    }

    // A first connection to a server makes its session key: the connection
    // does not wait for the disk, and the key the server got is the one the
    // settings file gets a moment later.
    void firstConnectionKeyReachesTheFileLate()
    {
        RawTlsServer server(false);
        WSClient client;
        const QString path = m_settings->fileName();
        const auto fileText = [&path] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        client.start(address(server.serverPort()));
        const QByteArray key = m_settings->session().toLatin1();
        QCOMPARE(key.size(), 64);
        QVERIFY(!fileText().contains(key));
        QTRY_VERIFY(!server.headerLines.isEmpty());
        QByteArray sent;
        for (const auto &line : qAsConst(server.headerLines)) {
            if (line.first == "session")
                sent = line.second;
        }
        QCOMPARE(sent, key);
        QTRY_VERIFY_WITH_TIMEOUT(fileText().contains(key), QuorvelTest::kEventWait);
    }

    void codeRotatesAcrossConnections()
    {
        TestServer server(QStringLiteral("server"));
        WSClient client;
        QSignalSpy connected(&client, &WSClient::connected);

        client.start(address(server.port()));
        QVERIFY(connected.wait(QuorvelTest::kEventWait));
        QCOMPARE(m_settings->lastConnectedServer(), QStringLiteral("wss://") + address(server.port()));
        client.stop();

        client.start(QStringLiteral("wss://") + address(server.port()));
        QVERIFY(connected.wait(QuorvelTest::kEventWait));
        QCOMPARE(server.headers.size(), 2);
        const QNetworkRequest &first = server.headers.at(0);
        const QNetworkRequest &second = server.headers.at(1);
        QCOMPARE(first.rawHeader("session"), second.rawHeader("session"));
        QCOMPARE(first.rawHeader("sessionOTC"), QByteArray());
        QCOMPARE(second.rawHeader("sessionOTC"), first.rawHeader("nextSessionOTC"));
        QVERIFY(second.rawHeader("nextSessionOTC") != first.rawHeader("nextSessionOTC"));
        QCOMPARE(m_settings->sessionOTC(), QString::fromLatin1(second.rawHeader("nextSessionOTC")));
    }

    void pongsKeepTheLinkAlive()
    {
        TestServer server(QStringLiteral("server"));
        WSClient client;
        // Pongs come far within the kill interval; the check lasts more than twice as long.
        client.setPingInterval(100);
        client.setKillConnectionInterval(2000);
        QSignalSpy connected(&client, &WSClient::connected);
        QSignalSpy errors(&client, &WSClient::connectionError);
        client.start(address(server.port()));
        QVERIFY(connected.wait(QuorvelTest::kEventWait));
        QVERIFY(!errors.wait(5000));
    }

    void silentServerIsCut()
    {
        RawTlsServer server(true);
        WSClient client;
        client.setPingInterval(20);
        client.setKillConnectionInterval(1500);
        QSignalSpy connected(&client, &WSClient::connected);
        QSignalSpy errors(&client, &WSClient::connectionError);
        client.start(address(server.serverPort()));
        QVERIFY(connected.wait(QuorvelTest::kEventWait));
        QTRY_VERIFY(server.pings >= 2);
        QVERIFY(errors.wait(QuorvelTest::kEventWait));
        // Regression: "Please, reconnect to server" was shown while the banner reconnected by itself.
        QCOMPARE(errors.first().first().toString(), QStringLiteral("Сервер перестал отвечать."));
    }

    // A link that went silent (the server answers no ping any more) is lost
    // well within a minute with the link's own intervals: the banner shows
    // and says it then, not after a minute of messages going nowhere.
    void silenceIsNoticedWithinTwentySeconds()
    {
        RawTlsServer server(true);
        WSClient client;
        QSignalSpy connected(&client, &WSClient::connected);
        QSignalSpy errors(&client, &WSClient::connectionError);
        client.start(address(server.serverPort()));
        QVERIFY(connected.wait(QuorvelTest::kEventWait));
        QElapsedTimer since;
        since.start();
        QVERIFY(errors.wait(25000));
        QVERIFY2(since.elapsed() < 20000, qPrintable(QString::number(since.elapsed())));
        QCOMPARE(errors.first().first().toString(), QStringLiteral("Сервер перестал отвечать."));
    }

    // The program itself busy for longer than the watchdog (the server's
    // pong waits unread meanwhile) is no lost link: it asks once more.
    void busyProgramIsNoLostLink()
    {
        TestServer server(QStringLiteral("server"));
        WSClient client;
        client.setPingInterval(200);
        client.setKillConnectionInterval(600);
        QSignalSpy connected(&client, &WSClient::connected);
        QSignalSpy errors(&client, &WSClient::connectionError);
        client.start(address(server.port()));
        QVERIFY(connected.wait(QuorvelTest::kEventWait));
        for (int i = 0; i < 3; ++i) {
            QThread::msleep(3000);
            QVERIFY(!errors.wait(1500));
        }
    }

    // The reason names the first error: an issuer that only takes a system
    // root's name and key identifier fails on the real root's signature, which
    // shows the system's store is looked up.
    void untrustedCertificatesAreRefused_data()
    {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QString>("reason");
        QTest::newRow("issued by an unknown authority") << QStringLiteral("untrusted") << QString();
        QTest::newRow("issued for another host") << QStringLiteral("otherhost") << QString();
        QTest::newRow("expired") << QStringLiteral("expired")
                                 << QSslError(QSslError::CertificateExpired).errorString();
        QTest::newRow("issuer named like a system root")
            << QStringLiteral("impostor") << QSslError(QSslError::CertificateSignatureFailed).errorString();
    }

    void untrustedCertificatesAreRefused()
    {
        QFETCH(QString, certificate);
        QFETCH(QString, reason);
        if (!QFile::exists(QStringLiteral(QUORVEL_DEV_CERT_DIR "/") + certificate + ".crt"))
            QSKIP("no such development certificate (the machine has no system store)");
        TestServer server(certificate);
        WSClient client;
        QSignalSpy connected(&client, &WSClient::connected);
        QSignalSpy errors(&client, &WSClient::connectionError);
        client.start(address(server.port()));
        QVERIFY(errors.wait(QuorvelTest::kEventWait));
        QVERIFY2(errors.first().first().toString().startsWith(
                     QStringLiteral("Сертификат сервера не прошёл проверку")),
                 qPrintable(errors.first().first().toString()));
        if (!reason.isEmpty())
            QVERIFY2(errors.first().first().toString().endsWith(reason),
                     qPrintable(errors.first().first().toString()));
        QVERIFY(!errors.wait(300));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(connected.count(), 0);
        QVERIFY(server.peers.isEmpty());
    }

    void openingErrors_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("error");
        QTest::newRow("nothing listening")
            << QStringLiteral("127.0.0.1:1") << QStringLiteral("Сервер разорвал соединение");
        QTest::newRow("no host") << QStringLiteral("wss://") << QStringLiteral("Невалидный адрес сервера");
        QTest::newRow("bad port") << QStringLiteral("127.0.0.1:99999")
                                  << QStringLiteral("Невалидный адрес сервера");
    }

    void openingErrors()
    {
        QFETCH(QString, server);
        QFETCH(QString, error);
        WSClient client;
        QSignalSpy errors(&client, &WSClient::connectionError);
        client.start(server);
        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(errors.first().first().toString(), error);
        QVERIFY(!errors.wait(300));
    }

    // A socket replaced by a new start must not report its own end into the new link.
    void replacedSocketStaysQuiet()
    {
        TestServer server(QStringLiteral("server"));
        WSClient client;
        QSignalSpy connected(&client, &WSClient::connected);
        QSignalSpy errors(&client, &WSClient::connectionError);
        QSignalSpy messages(&client, &WSClient::messageReceived);
        client.start(address(server.port()));
        QVERIFY(connected.wait(QuorvelTest::kEventWait));
        client.start(address(server.port()));
        QTRY_COMPARE(connected.count(), 2);
        QTRY_COMPARE(server.peers.size(), 2);
        server.peers.last()->sendTextMessage(QStringLiteral(R"({"command":"newmsg"})"));
        QVERIFY(messages.wait(QuorvelTest::kEventWait));
        QVERIFY(!errors.wait(500));
    }

    // A receiver that reconnects from the error report keeps its new connection.
    void reconnectFromTheErrorReport()
    {
        TestServer server(QStringLiteral("server"));
        WSClient client;
        QSignalSpy connected(&client, &WSClient::connected);
        QSignalSpy errors(&client, &WSClient::connectionError);
        const QString target = address(server.port());
        bool reconnected = false;
        connect(&client, &WSClient::connectionError, this, [&client, &reconnected, target] {
            if (!reconnected)
                client.start(target);
            reconnected = true;
        });
        client.start(target);
        QVERIFY(connected.wait(QuorvelTest::kEventWait));
        server.peers.first()->close();
        QTRY_COMPARE(errors.count(), 1);
        QTRY_COMPARE(connected.count(), 2);
        QVERIFY(!errors.wait(500));
    }

    void noSecretInTheLog()
    {
        const QByteArray password = "correct horse";
        const QByteArray keyText
            = "-----BEGIN RSA PRIVATE KEY-----\nMIIsecretkeytext\n-----END RSA PRIVATE KEY-----\n";
        const QString storedKey = QString::fromLatin1(
            ZK_Crypt::encrypt(keyText, ZK_Crypt::Hash1(password), ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7)
                .toBase64());

        TestServer server(QStringLiteral("server"));
        server.onConnection = [](QWebSocket *peer) {
            peer->sendTextMessage(QStringLiteral(R"({"command":"auth","uup_id":7,"code":"c"})"));
        };
        server.script = [storedKey](QWebSocket *peer, const QString &command, const QJsonObject &) {
            QJsonObject reply;
            if (command == QLatin1String("getServerInfo"))
                reply = {{QStringLiteral("command"), QStringLiteral("server_info")},
                         {QStringLiteral("config"), QJsonObject()}};
            else if (command == QLatin1String("login"))
                reply = {{QStringLiteral("command"), QStringLiteral("login")},
                         {QStringLiteral("status"), QStringLiteral("ok")},
                         {QStringLiteral("id"), 7},
                         {QStringLiteral("priv_key"), storedKey}};
            else if (command == QLatin1String("getContactList"))
                reply = {{QStringLiteral("command"), QStringLiteral("contact_list")},
                         {QStringLiteral("users"),
                          QJsonArray {QJsonObject {{QStringLiteral("id"), 7},
                                                   {QStringLiteral("name"), QStringLiteral("Me")}}}}};
            else if (command == QLatin1String("getUnread"))
                reply = {{QStringLiteral("command"), QStringLiteral("unreaded")},
                         {QStringLiteral("info"), QJsonObject()}};
            else if (command == QLatin1String("saveAccountProps"))
                reply = {{QStringLiteral("command"), QStringLiteral("account_props")},
                         {QStringLiteral("status"), QStringLiteral("saved")}};
            if (!reply.isEmpty())
                peer->sendTextMessage(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
        };

        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        g_logLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);

        WSClient client;
        QSignalSpy listed(&client, &WSClient::contactListReceived);
        QSignalSpy saved(&client, &WSClient::accountSettingsChangeResult);
        connect(&client, &WSClient::auth, this, [&client, password] {
            client.sendLogin(QStringLiteral("alice"), QString::fromLatin1(password));
        });
        client.start(address(server.port()));
        QVERIFY(listed.wait(QuorvelTest::kEventWait));
        client.saveAccountSettings(QStringLiteral("Alice"), QString::fromLatin1(password),
                                   QStringLiteral("new secret"));
        client.changeBlockPassword(QString::fromLatin1(password), QStringLiteral("block secret"));
        client.passwordReset(QStringLiteral("resetcode123"), QStringLiteral("reset secret"));
        QVERIFY(saved.wait(QuorvelTest::kEventWait));
        QTRY_VERIFY(server.frames.last().startsWith(QLatin1String("passwordReset=")));
        client.stop();

        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());

        QStringList secrets {QString::fromLatin1(keyText.mid(32, 16)), storedKey, m_settings->session(),
                             m_settings->sessionOTC(), QString::fromLatin1(password)};
        for (const QNetworkRequest &request : qAsConst(server.headers))
            secrets << QString::fromLatin1(request.rawHeader("nextSessionOTC"));
        for (const QString &frame : qAsConst(server.frames)) {
            const QJsonObject json
                = QJsonDocument::fromJson(frame.mid(frame.indexOf(QLatin1Char('=')) + 1).toUtf8()).object();
            for (const char *key :
                 {"pass", "password", "oldpass", "hash2", "blockPass", "priv_enc", "code"}) {
                if (json.contains(QLatin1String(key)))
                    secrets << json.value(QLatin1String(key)).toString();
            }
        }
        QVERIFY(secrets.size() >= 12);
        QVERIFY(!g_logLines.isEmpty());
        for (const QString &line : qAsConst(g_logLines)) {
            for (const QString &secret : qAsConst(secrets)) {
                QVERIFY(!secret.isEmpty());
                QVERIFY2(!line.contains(secret), qPrintable(line.left(300)));
            }
        }
    }

    // Frames carry e-mails, names and file names: they reach the log only
    // when the rules ask for the frame category, and then at debug level.
    void framesLoggedOnlyWhenAsked_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<bool>("logged");
        QTest::newRow("default rules") << QString() << false;
        QTest::newRow("every category at info") << QStringLiteral("quorvel.*.info=true") << false;
        QTest::newRow("frames asked for") << QStringLiteral("quorvel.wsclient.frames.debug=true") << true;
    }
    void framesLoggedOnlyWhenAsked()
    {
        QFETCH(QString, rules);
        QFETCH(bool, logged);
        const QString email = QStringLiteral("frame-witness@example.invalid");
        const QString fileName = QStringLiteral("witness-report.pdf");
        const QByteArray password = "frame password";
        const QString storedKey = QString::fromLatin1(
            ZK_Crypt::encrypt("-----BEGIN RSA PRIVATE KEY-----\nMIIkey\n-----END RSA PRIVATE KEY-----\n",
                              ZK_Crypt::Hash1(password), ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7)
                .toBase64());

        TestServer server(QStringLiteral("server"));
        server.onConnection = [](QWebSocket *peer) {
            peer->sendTextMessage(QStringLiteral(R"({"command":"auth","uup_id":7,"code":"c"})"));
        };
        server.script = [email, storedKey](QWebSocket *peer, const QString &command, const QJsonObject &) {
            QJsonObject reply;
            if (command == QLatin1String("getServerInfo"))
                reply = {{QStringLiteral("command"), QStringLiteral("server_info")},
                         {QStringLiteral("config"), QJsonObject()}};
            else if (command == QLatin1String("login"))
                reply = {{QStringLiteral("command"), QStringLiteral("login")},
                         {QStringLiteral("status"), QStringLiteral("ok")},
                         {QStringLiteral("id"), 7},
                         {QStringLiteral("priv_key"), storedKey}};
            else if (command == QLatin1String("getContactList"))
                reply = {{QStringLiteral("command"), QStringLiteral("contact_list")},
                         {QStringLiteral("users"),
                          QJsonArray {QJsonObject {{QStringLiteral("id"), 7},
                                                   {QStringLiteral("name"), QStringLiteral("Me")},
                                                   {QStringLiteral("email"), email}}}}};
            else if (command == QLatin1String("getUnread"))
                reply = {{QStringLiteral("command"), QStringLiteral("unreaded")},
                         {QStringLiteral("info"), QJsonObject()}};
            if (!reply.isEmpty())
                peer->sendTextMessage(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
        };

        QLoggingCategory::setFilterRules(rules);
        g_logLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);
        WSClient client;
        QSignalSpy listed(&client, &WSClient::contactListReceived);
        connect(&client, &WSClient::auth, this, [&client, password] {
            client.sendLogin(QStringLiteral("alice"), QString::fromLatin1(password));
        });
        client.start(address(server.port()));
        const bool signedIn = listed.wait();
        client.dialogFileUploadStart(8, fileName, QByteArray("0123456789abcdef"));
        QTRY_VERIFY(server.frames.last().startsWith(QLatin1String("dialogFileUploadStart=")));
        client.stop();
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());

        QMutexLocker lock(&g_logMutex);
        QVERIFY2(signedIn, qPrintable(g_logLines.join(QLatin1Char('\n')).right(4000)));
        const QStringList received = g_logLines.filter(email);
        const QStringList sent = g_logLines.filter(fileName);
        QCOMPARE(!received.isEmpty(), logged);
        QCOMPARE(!sent.isEmpty(), logged);
        for (const QString &line : received + sent)
            QVERIFY2(line.startsWith(QLatin1String("quorvel.wsclient.frames ")), qPrintable(line));
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestWSClientLink)
#include "tst_wsclient_link.moc"
