/*
 * Links Qt signals and slots to a call engine with a C-style interface, one engine connection per
 * PionFacade. A facade registers itself in g_table under its own integer key and passes that key
 * to offer() or answer(); the static callbacks receive a key, and withFacade() turns it into the
 * object to emit on. Signalling calls made before the engine is settled are queued in m_waiting
 * and replayed in order, while media packets are dropped. offer() or answer() yields m_handle,
 * which the later calls on the connection use.
 */
#include "PionFacade.h"

#include "CallEngine.h"
#include "calls_logging.h"

#include <QAtomicInt>
#include <QHash>
#include <QJsonDocument>
#include <QReadLocker>
#include <QReadWriteLock>
#include <QWriteLocker>

namespace {

constexpr int kAudioHeaderSize = 28;
constexpr int kSamplesPerPacket = 960;
constexpr int kVideoClockRate = 48000;

QReadWriteLock g_tableLock;
QHash<int, PionFacade *> g_table;
QAtomicInt g_callbacksFilled(0);

QByteArray copyOf(const char *data, qint32 length)
{
    return data && length > 0 ? QByteArray(data, length) : QByteArray();
}

// Text up to the first zero byte.
QString textOf(const QByteArray &bytes)
{
    const int end = bytes.indexOf('\0');
    return QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
}

// Holds the read lock while emitting, so the destructor, which needs the write lock, cannot finish
// while a signal is going out. A directly connected slot must therefore not create or destroy a
// PionFacade: its thread would wait for its own read lock. An unknown key is ignored, as for a
// callback that comes after the facade is gone.
template<class Emit> void withFacade(qint32 key, Emit emitOn)
{
    QReadLocker lock(&g_tableLock);
    PionFacade *facade = g_table.value(key, nullptr);
    if (facade)
        emitOn(facade);
}

} // namespace

PionFacade::PionFacade(QJsonObject *iceServers, int sdpSemantics, QObject *parent)
    : QObject(parent)
    , m_configuration(QJsonDocument::fromJson("{\"BundlePolicy\": 3}").object())
{
    {
        QWriteLocker lock(&g_tableLock);
        // Takes the first free key from the initial value of m_key upwards; the key of a destroyed
        // facade becomes free again.
        while (g_table.contains(m_key))
            ++m_key;
        g_table.insert(m_key, this);
    }
    qCInfo(lcPionFacade) << Q_FUNC_INFO << m_key;
    m_configuration.insert(QStringLiteral("SDPSemantics"), sdpSemantics);
    setIceServers(iceServers ? *iceServers : QJsonObject());
    // The first facade (the first call) has the engine loaded, on a worker:
    // what is asked of the connection meanwhile waits for it.
    CallEngine::whenReady(this, [this](const CallEngine *engine) { useEngine(engine); });
}

void PionFacade::useEngine(const CallEngine *engine)
{
    m_engine = engine;
    m_engineSettled = true;
    // The callback table belongs to the engine and serves all facades, so just the first one to
    // get an engine fills it.
    if (m_engine && g_callbacksFilled.testAndSetOrdered(0, 1)) {
        QrtcCallbacks *callbacks = m_engine->callbacks;
        callbacks->onLocalDescription = &PionFacade::OnAnswerSpd;
        callbacks->onAudio = &PionFacade::OnAudioStream;
        callbacks->onVideo = &PionFacade::OnVideoStream;
        callbacks->onStateChanged = &PionFacade::OnConnectionStateChanged;
        callbacks->onIceCandidate = &PionFacade::OnIceCandidate;
        callbacks->onLog = &PionFacade::OnLog;
    }
    // m_engineSettled is already true here, so a replayed offer() or setAnswer() goes on instead
    // of queueing itself again. The steps run even when the engine is null, so that a queued
    // offer() can report engineMissing().
    const std::vector<std::function<void()>> waiting = std::move(m_waiting);
    m_waiting.clear();
    for (const std::function<void()> &each : waiting)
        each();
}

// True means the step was queued and the caller must return at once.
bool PionFacade::waitsForEngine(std::function<void()> step)
{
    if (m_engineSettled)
        return false;
    m_waiting.push_back(std::move(step));
    return true;
}

PionFacade::~PionFacade()
{
    qCInfo(lcPionFacade) << Q_FUNC_INFO << m_key << m_handle;
    // Done before the write lock is taken, so that a callback arriving meanwhile can still get its
    // read lock.
    if (m_engine && m_handle != -1)
        m_engine->deleteConnection(m_handle);
    QWriteLocker lock(&g_tableLock);
    g_table.remove(m_key);
}

void PionFacade::setIceServers(const QJsonObject &iceServers)
{
    qCInfo(lcPionFacade) << Q_FUNC_INFO;
    const QJsonValue servers = iceServers.value(QStringLiteral("iceServers"));
    // Without the key, servers set earlier are dropped. A change takes effect at the next offer()
    // or answer(), which read the configuration when they run, even if they were queued before it.
    if (servers.isUndefined())
        m_configuration.remove(QStringLiteral("ICEServers"));
    else
        m_configuration.insert(QStringLiteral("ICEServers"), servers);
}

QByteArray PionFacade::configuration() const
{
    return QJsonDocument(m_configuration).toJson(QJsonDocument::Indented);
}

void PionFacade::connectAs(const char *side, qint64 result)
{
    if (!m_engine) {
        qCCritical(lcPionFacade) << side << "failed: no call engine";
        Q_EMIT engineMissing();
        return;
    }
    // The low 32 bits carry the handle and a nonzero value in the next 8 means failure:
    // 0x000000007 gives handle 7, 0x100000007 fails and leaves m_handle as it was.
    if ((result >> 32) & 0xff) {
        qCCritical(lcPionFacade) << side << "failed";
        return;
    }
    m_handle = qint32(result & 0xffffffff);
}

void PionFacade::offer()
{
    qCInfo(lcPionFacade) << Q_FUNC_INFO << m_key;
    if (waitsForEngine([this] { offer(); }))
        return;
    const QByteArray config = configuration();
    connectAs("offer", m_engine ? m_engine->offer(m_key, config.constData(), config.size()) : 0);
}

void PionFacade::answer(QString caller)
{
    qCInfo(lcPionFacade) << Q_FUNC_INFO;
    if (waitsForEngine([this, caller] { answer(caller); }))
        return;
    const QByteArray offerText = caller.toUtf8();
    const QByteArray config = configuration();
    connectAs("answer",
              m_engine ? m_engine->answer(m_key, config.constData(), config.size(), offerText.constData(),
                                          offerText.size())
                       : 0);
}

void PionFacade::setAnswer(QString caller)
{
    qCInfo(lcPionFacade) << Q_FUNC_INFO;
    if (waitsForEngine([this, caller] { setAnswer(caller); }))
        return;
    const QByteArray text = caller.toUtf8();
    if (m_engine)
        m_engine->setAnswerSdp(m_handle, text.constData(), text.size());
}

void PionFacade::addIceCandidate(QString candidate)
{
    qCInfo(lcPionFacade) << Q_FUNC_INFO;
    if (waitsForEngine([this, candidate] { addIceCandidate(candidate); }))
        return;
    const QByteArray text = candidate.toUtf8();
    if (m_engine)
        m_engine->addIceCandidate(m_handle, text.constData(), text.size());
}

void PionFacade::sendAudio(QByteArray data)
{
    if (m_engine)
        m_engine->sendAudioPacket(m_handle, data.constData(), data.size(), kSamplesPerPacket);
}

void PionFacade::sendVideo(QByteArray data)
{
    if (m_engine)
        m_engine->sendVideoPacket(m_handle, kVideoClockRate,
                                  QrtcBuffer {data.constData(), data.size(), data.size()});
}

void PionFacade::OnAnswerSpd(qint32 key, char *data, qint32 length)
{
    // The description holds ICE credentials: its length only.
    qCInfo(lcPionFacade) << Q_FUNC_INFO << key << "length" << length;
    const QString text = textOf(copyOf(data, length));
    withFacade(key, [&text](PionFacade *facade) { Q_EMIT facade->answerReply(text); });
}

void PionFacade::OnAudioStream(qint32 key, char *data, qint32 length)
{
    // A 128-byte packet passes on its last 100 bytes; one of 28 bytes or fewer gives an empty
    // array, which is still emitted.
    const QByteArray packet = copyOf(data, length).mid(kAudioHeaderSize);
    withFacade(key, [&packet](PionFacade *facade) { Q_EMIT facade->audioReceived(packet); });
}

void PionFacade::OnVideoStream(qint32, char *, qint32)
{
}

void PionFacade::OnConnectionStateChanged(qint32 key, qint32 state)
{
    qCInfo(lcPionFacade) << Q_FUNC_INFO << key << state;
    withFacade(key, [state](PionFacade *facade) { Q_EMIT facade->stateChanged(state); });
}

void PionFacade::OnIceCandidate(qint32 key, char *data, qint32 length)
{
    qCInfo(lcPionFacade) << Q_FUNC_INFO << key;
    const QByteArray bytes = copyOf(data, length);
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    QString text;
    if (error.error != QJsonParseError::NoError) {
        qCInfo(lcPionFacade) << "Sending raw data";
        text = textOf(bytes);
    } else {
        // Valid JSON gets both fields set, replacing values it may already hold: {"candidate":"x"}
        // gains sdpMid "0" and sdpMLineIndex 0.
        QJsonObject candidate = document.object();
        candidate.insert(QStringLiteral("sdpMid"), QStringLiteral("0"));
        candidate.insert(QStringLiteral("sdpMLineIndex"), 0);
        text = QString::fromUtf8(QJsonDocument(candidate).toJson(QJsonDocument::Indented));
    }
    withFacade(key, [&text](PionFacade *facade) { Q_EMIT facade->iceCandidate(text); });
}

void PionFacade::OnLog(qint32, char *, qint32)
{
}

#include "moc_PionFacade.cpp"
