#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class CallEngine;

// One peer connection of the WebRTC engine. The engine calls back on threads
// of its own; each callback finds its facade by the connection key in a
// process-wide table (read lock) and emits the facade's signal, which reaches
// the facade's receivers queued on their thread. Construction and destruction
// change the table under the write lock, so a facade is never freed while a
// callback emits for it. Receivers connected directly must never take the
// write lock (destroy a facade) from inside a slot. Offers, answers and
// candidates asked for while the engine's library is still loading wait for
// it, in their order (audio has no connection to go to until then).
class PionFacade : public QObject
{
    Q_OBJECT

public:
    PionFacade(QJsonObject *iceServers, int sdpSemantics, QObject *parent = nullptr);
    ~PionFacade() override;

    void setIceServers(const QJsonObject &iceServers);

    int key() const { return m_key; }
    int handle() const { return m_handle; }
    // The configuration as it is sent with Offer and Answer.
    QByteArray configuration() const;

    // Engine callbacks (the client's half of quorvel_rtc_engine.h).
    static void OnAnswerSpd(qint32 key, char *data, qint32 length);
    static void OnAudioStream(qint32 key, char *data, qint32 length);
    static void OnVideoStream(qint32 key, char *data, qint32 length);
    static void OnConnectionStateChanged(qint32 key, qint32 state);
    static void OnIceCandidate(qint32 key, char *data, qint32 length);
    static void OnLog(qint32 key, char *data, qint32 length);

public Q_SLOTS:
    void offer();
    void answer(QString caller);
    void setAnswer(QString caller);
    void addIceCandidate(QString candidate);
    void sendAudio(QByteArray data);
    void sendVideo(QByteArray data);

Q_SIGNALS:
    void answerReply(QString str);
    void iceCandidate(QString str);
    void stateChanged(int state);
    void audioReceived(QByteArray chunk);
    // An offer or answer was asked for, and the program has no engine.
    void engineMissing();

private:
    void connectAs(const char *side, qint64 result);
    void useEngine(const CallEngine *engine);
    // Keeps step for when the engine is there; false when it is there now.
    bool waitsForEngine(std::function<void()> step);

    const CallEngine *m_engine = nullptr;
    bool m_engineSettled = false;
    // Steps asked for while the engine loads, in their order.
    std::vector<std::function<void()>> m_waiting;
    qint32 m_handle = -1;
    qint32 m_key = 0;
    QJsonObject m_configuration;
};
