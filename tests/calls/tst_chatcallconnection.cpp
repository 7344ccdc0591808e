// One connection of a group call's mesh as the link sees it: the frames it
// sends and the progress texts it shows, in their order.

#include "AudioBackend.h"
#include "ChatCallConnection.h"
#include "ChatCallKeyStorage.h"
#include "ContactList.h"
#include "Parameters.h"
#include "RsaKeyStorage.h"
#include "Settings.h"
#include "SmallKeyPair.h"
#include "SyntheticAudioBackend.h"
#include "TestRunner.h"
#include "WSClient.h"
#include "ZK_Crypt.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSemaphore>
#include <QtTest>

#include <memory>

using Calls::ChatCallConnection;

class TestChatCallConnection : public QObject
{
    Q_OBJECT

private:
    SyntheticAudioBackend m_devices;
    // Closed: the process's key pool makes no pair until it is opened.
    QSemaphore m_poolGate;

private Q_SLOTS:
    void initTestCase()
    {
        AudioBackend::install(&m_devices);
        Calls::RsaKeyStorage::instance().setGenerator([this] {
            m_poolGate.acquire();
            m_poolGate.release();
            return smallKeyPair();
        });
    }
    void cleanupTestCase()
    {
        m_poolGate.release();
        Calls::RsaKeyStorage::instance().waitForDone();
        AudioBackend::install(nullptr);
    }

    // The first group call of a session finds the key pool empty: the start
    // of the connection waits for its pair, so the state, the key and their
    // texts leave in their order.
    void keyFirstSideWaitsForItsPair()
    {
        QuorvelSettings::Parameters parameters(QDir::tempPath() + QStringLiteral("/no-update"));
        QuorvelSettings::Settings settings(&parameters);
        ContactList contacts;
        ZK_Crypt crypt(&parameters, &contacts);
        WSClient client(&settings, &parameters, &crypt, &contacts);
        QStringList seen;
        client.setFrameSink([&seen](const QString &frame) {
            const QString command = frame.section(QLatin1Char('='), 0, 0);
            const QJsonObject json
                = QJsonDocument::fromJson(frame.section(QLatin1Char('='), 1).toUtf8()).object();
            if (command == QLatin1String("chatCall.SetP2PConnectionState"))
                seen << QStringLiteral("state ") + json.value("state").toString();
            else
                seen << command + QLatin1Char(' ') + json.value("kind").toString();
        });
        QJsonObject iceServers {{"iceServers", QJsonArray()}};
        auto connection = std::make_unique<ChatCallConnection>(
            &client, nullptr, QSharedPointer<Calls::ChatCallKeyStorage>::create(), 7, 2, &iceServers, true,
            1);
        connect(connection.get(), &ChatCallConnection::stateChanged, this,
                [&seen](const QString &text) { seen << QStringLiteral("text ") + text; });

        // The start has run (from the event loop): without a pair nothing leaves.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(seen, QStringList());

        m_poolGate.release();
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 4, QuorvelTest::kEventWait);
        QCOMPARE(seen,
                 (QStringList {QStringLiteral("state sending_data"), QStringLiteral("text pub_key отправлен"),
                               QStringLiteral("chatCall.SendPayloadToUser pub_key"),
                               QStringLiteral("text публичный ключ отправлен")}));
        connection.reset();
    }
};

QUORVEL_TEST_MAIN(TestChatCallConnection)
#include "tst_chatcallconnection.moc"
