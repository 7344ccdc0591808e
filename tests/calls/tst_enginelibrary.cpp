// The engine library loaded by its path, as a program built with the pion
// engine loads it when the first call needs it (CallEngine).
#include "CallEngine.h"
#include "TestRunner.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QtTest>

namespace {

// Guards the map, since the engine may report from a thread other than the one on which the test
// polls.
QMutex g_descriptionsMutex;
// Descriptions by the key given to offer(). The map is global because a plain function pointer
// can't carry a test object.
QHash<int, QByteArray> g_descriptions;

void recordDescription(int32_t key, char *data, int32_t length)
{
    QMutexLocker lock(&g_descriptionsMutex);
    // The bytes are copied, so the entry doesn't depend on the engine's buffer after the callback
    // returns. Null or empty data is stored as an empty array, which the waiting test treats as
    // not yet arrived.
    g_descriptions.insert(key, data && length > 0 ? QByteArray(data, length) : QByteArray());
}

// Fills the table entries this test has no use for, so that none is a null pointer.
void ignoreData(int32_t, char *, int32_t)
{
}

void ignoreState(int32_t, int32_t)
{
}

QByteArray descriptionOf(int key)
{
    QMutexLocker lock(&g_descriptionsMutex);
    return g_descriptions.value(key);
}

} // namespace

class TestEngineLibrary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Set before the tests load the library, so the variable is already in the environment when
    // the engine starts.
    void initTestCase() { qputenv("QUORVEL_RTC_LOOPBACK_ONLY", "1"); }

    // Every function of the header and the callback table are found; a
    // connection offers through them and reports its description.
    void loadedEngineOffers()
    {
        QString error;
        const std::unique_ptr<CallEngine> engine
            = CallEngine::load(QStringLiteral(QUORVEL_PION_ENGINE_LIBRARY), &error);
        QVERIFY2(engine, qPrintable(error));
        *engine->callbacks = QrtcCallbacks {&recordDescription, &ignoreData, &ignoreData,
                                            &ignoreState,       &ignoreData, &ignoreData};
        const QByteArray config = R"({"BundlePolicy": 3, "ICEServers": [], "SDPSemantics": 2})";
        const int64_t offered = engine->offer(5, config.constData(), config.size());
        // The result packs two values: the upper 32 bits must be 0 here, and the lower 32 bits are
        // the handle passed to deleteConnection. A result of 3, for example, gives 0 and handle 3.
        QCOMPARE(offered >> 32, int64_t(0));
        QTRY_VERIFY_WITH_TIMEOUT(!descriptionOf(5).isEmpty(), QuorvelTest::kEventWait);
        const QJsonObject offer = QJsonDocument::fromJson(descriptionOf(5)).object();
        QCOMPARE(offer.value("type").toString(), QStringLiteral("offer"));
        QVERIFY(offer.value("sdp").toString().contains(QStringLiteral("a=mid:0")));
        engine->deleteConnection(int32_t(offered & 0xffffffff));
    }

    void notAnEngine_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("no such file") << QStringLiteral(QUORVEL_PION_ENGINE_LIBRARY ".missing");
        QTest::newRow("a library without the engine's names")
            << QStringLiteral(QUORVEL_NOT_AN_ENGINE_LIBRARY);
    }

    void notAnEngine()
    {
        QFETCH(QString, path);
        QString error;
        // The error text starts empty for each row, so a non-empty one must come from this failed
        // load.
        QVERIFY(!CallEngine::load(path, &error));
        QVERIFY(!error.isEmpty());
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestEngineLibrary)
#include "tst_enginelibrary.moc"
