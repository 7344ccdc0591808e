/*
 * Implements the call engine's C interface inside the process, without a network: two connections
 * find each other through a handle marker written into their descriptions. The C functions change
 * the connection table under m_mutex and post jobs, and a single worker thread runs these as
 * client callbacks in the order posted. A side counts as connected once it has a remote
 * description naming a peer and a remote candidate. The LoopbackEngine functions let a test inject
 * failures, read the recorded calls and wait until the worker has nothing left to do.
 */
#include "LoopbackEngine.h"

#include "quorvel_rtc_engine.h"

#include <QRegularExpression>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

// The client's callback table. The worker looks at it for each job and skips an entry that is
// null.
struct QrtcCallbacks c_callbacks = {};

namespace {

// The order matters: updateState moves to connecting only from a lower state, so a connected or
// disconnected side never falls back to it.
constexpr int kConnecting = 2;
constexpr int kConnected = 3;
constexpr int kDisconnected = 4;
// Zero bytes put in front of each forwarded packet: a packet of 20 bytes reaches the peer's
// onAudio as 48.
constexpr int kAudioHeaderSize = 28;

struct Connection
{
    int key = 0;
    int peer = -1; // handle of the other side, -1 until known
    bool remoteDescription = false;
    bool remoteCandidate = false;
    int state = 0;
};

// Holds the handle and not the key. The key is looked up just before the job runs, so jobs of a
// connection deleted meanwhile are dropped.
struct Job
{
    int handle;
    std::function<void(int key)> run;
};

class Engine
{
public:
    Engine()
        : m_worker([this] { work(); })
    {
    }
    // The flag is set under the mutex, so the worker cannot miss it between testing its condition
    // and going to sleep. The worker leaves only with an empty queue, so jobs still waiting are
    // run before join returns.
    ~Engine()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_worker.join();
    }

    static Engine &instance()
    {
        static Engine engine;
        return engine;
    }

    std::mutex m_mutex; // guards everything but the worker's dispatch
    // Where both mutexes are needed, this one is taken first, as in work() and DeleteConnection;
    // the opposite order could deadlock.
    std::mutex m_dispatch; // held while a callback runs
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    bool m_running = false;
    bool m_quit = false;
    std::map<int, Connection> m_connections;
    int m_nextHandle = 1;
    int m_failConnections = 0;
    bool m_repeatConnected = false;
    int m_loseCandidates = 0;
    QList<LoopbackEngine::Call> m_calls;
    std::thread m_worker; // last: starts once everything else is built

    // Needs m_mutex held. Callers pass -1 where a call has no handle or key, and some put another
    // number in the key's place, such as the sample count of an audio packet.
    void record(const char *function, int handle, int key, const QByteArray &text)
    {
        m_calls.append(LoopbackEngine::Call {function, handle, key, text});
    }

    // m_mutex held.
    void post(int handle, std::function<void(int key)> run)
    {
        m_jobs.push_back(Job {handle, std::move(run)});
        m_wake.notify_all();
    }

    // m_mutex held.
    void setState(int handle, int state)
    {
        // An unknown handle or an unchanged state posts nothing, so callers may repeat an update
        // freely.
        auto it = m_connections.find(handle);
        if (it == m_connections.end() || it->second.state == state)
            return;
        it->second.state = state;
        // The state is stored once but reported twice, which imitates an engine that repeats
        // itself.
        const int times = state == kConnected && m_repeatConnected ? 2 : 1;
        for (int i = 0; i < times; ++i) {
            post(handle, [state](int key) {
                if (c_callbacks.onStateChanged)
                    c_callbacks.onStateChanged(key, state);
            });
        }
    }

    // m_mutex held.
    void updateState(int handle)
    {
        // The handle must exist, as at() throws otherwise. Both steps can happen in one call: if
        // the candidate came before the answer, the answer posts connecting and then connected.
        const Connection &connection = m_connections.at(handle);
        if (connection.remoteDescription && connection.state < kConnecting)
            setState(handle, kConnecting);
        if (connection.remoteDescription && connection.remoteCandidate && connection.peer >= 0)
            setState(handle, kConnected);
    }

    // m_mutex held. The local description, then two local candidates whose
    // mid and index are not the ones the client uses.
    void announce(int handle, const char *type)
    {
        // The doubled backslashes leave the two characters \r or \n in the text, as a JSON string
        // requires, not real line breaks. The handle at the end is what handleIn reads on the
        // other side.
        const QByteArray sdp = "v=0\\r\\no=- " + QByteArray::number(handle)
            + " 1 IN IP4 127.0.0.1\\r\\ns=-\\r\\nt=0 0\\r\\na=group:BUNDLE 0\\r\\n"
              "m=audio 9 UDP/TLS/RTP/SAVPF 111\\r\\na=mid:0\\r\\na=x-loopback-handle:"
            + QByteArray::number(handle) + "\\r\\n";
        const QByteArray description = "{\"type\":\"" + QByteArray(type) + "\",\"sdp\":\"" + sdp + "\"}";
        // The job keeps its own copy of the text, so the pointer is valid during the callback but
        // not after it.
        post(handle, [description](int key) {
            if (c_callbacks.onLocalDescription)
                c_callbacks.onLocalDescription(key, const_cast<char *>(description.constData()),
                                               int32_t(description.size()));
        });
        for (int i = 1; i <= 2; ++i) {
            // The count runs on across connections: with 3 to lose, the next connection sends no
            // candidate and the one after it sends only its second.
            if (m_loseCandidates > 0) {
                --m_loseCandidates;
                continue;
            }
            // The ports differ for each connection: handle 1 gives 40003 and 40004, handle 2 gives
            // 40005 and 40006.
            const QByteArray candidate = "{\"candidate\":\"candidate:" + QByteArray::number(i)
                + " 1 udp 2130706431 127.0.0.1 " + QByteArray::number(40000 + handle * 2 + i)
                + " typ host\",\"sdpMid\":\"audio\",\"sdpMLineIndex\":1}";
            post(handle, [candidate](int key) {
                if (c_callbacks.onIceCandidate)
                    c_callbacks.onIceCandidate(key, const_cast<char *>(candidate.constData()),
                                               int32_t(candidate.size()));
            });
        }
    }

    // Shared by Offer and Answer: a null offer means this side makes the offer. An answering side
    // learns its peer at once from the offer; the offering side learns it only in SetAnswerSDP.
    int64_t connect(const char *function, int32_t key, const QByteArray &config, const QByteArray &offer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_failConnections > 0) {
            --m_failConnections;
            record(function, -1, key, config);
            // The low 32 bits carry the handle and the bits above them signal an error: a failure
            // returns 4294967296 with a handle of 0, while the first success returns 1. A failed
            // attempt is recorded but uses up no handle.
            return int64_t(1) << 32;
        }
        const int handle = m_nextHandle++;
        Connection connection;
        connection.key = key;
        if (!offer.isNull()) {
            connection.remoteDescription = true;
            connection.peer = handleIn(offer);
        }
        m_connections.emplace(handle, connection);
        record(function, handle, key, config);
        // Posted before updateState, so the client gets its local description before any change of
        // state.
        announce(handle, offer.isNull() ? "offer" : "answer");
        updateState(handle);
        return int64_t(uint32_t(handle));
    }

    // Gives -1 for text without the marker. No connection has that handle, so such a side gets no
    // further than connecting.
    static int handleIn(const QByteArray &text)
    {
        static const QRegularExpression pattern(QStringLiteral("x-loopback-handle:(\\d+)"));
        const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(text));
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }

    void work()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            // Set before the mutex is released, so waitIdle does not take an empty queue for idle
            // while a callback is still running.
            m_running = true;
            // Callbacks run without m_mutex, so they may call back into functions that take only
            // that one.
            lock.unlock();
            {
                std::lock_guard<std::mutex> dispatch(m_dispatch);
                int key = -1;
                {
                    std::lock_guard<std::mutex> relock(m_mutex);
                    const auto it = m_connections.find(job.handle);
                    if (it != m_connections.end())
                        key = it->second.key;
                }
                // A key of -1 means the connection is gone. Negative keys are skipped, so a client
                // has to use keys from 0 up.
                if (key >= 0)
                    job.run(key);
            }
            lock.lock();
            m_running = false;
            if (m_jobs.empty())
                m_idle.notify_all();
        }
    }
};

// Copies the data; a null pointer or a length of 0 or less gives a null array.
QByteArray bytes(const char *data, int64_t length)
{
    return data && length > 0 ? QByteArray(data, int(length)) : QByteArray();
}

} // namespace

extern "C" {

int64_t Offer(int32_t key, const char *config, int64_t configLength)
{
    return Engine::instance().connect("Offer", key, bytes(config, configLength), QByteArray());
}

int64_t Answer(int32_t key, const char *config, int64_t configLength, const char *offer, int64_t offerLength)
{
    QByteArray remote = bytes(offer, offerLength);
    // connect tells an answer from an offer by whether this array is null, so a missing offer must
    // not stay null.
    if (remote.isNull())
        remote = QByteArray("");
    return Engine::instance().connect("Answer", key, bytes(config, configLength), remote);
}

void SetAnswerSDP(int32_t handle, const char *answer, int64_t answerLength)
{
    Engine &engine = Engine::instance();
    std::lock_guard<std::mutex> lock(engine.m_mutex);
    const QByteArray text = bytes(answer, answerLength);
    // Recorded before the lookup, so a test also sees calls made with an unknown handle.
    engine.record("SetAnswerSDP", handle, -1, text);
    const auto it = engine.m_connections.find(handle);
    if (it == engine.m_connections.end())
        return;
    it->second.remoteDescription = true;
    it->second.peer = Engine::handleIn(text);
    engine.updateState(handle);
}

void AddIceCandidate(int32_t handle, const char *candidate, int64_t candidateLength)
{
    Engine &engine = Engine::instance();
    std::lock_guard<std::mutex> lock(engine.m_mutex);
    const QByteArray text = bytes(candidate, candidateLength);
    engine.record("AddIceCandidate", handle, -1, text);
    const auto it = engine.m_connections.find(handle);
    // Text without a candidate line is recorded but does not count: {"candidate":""} has a quote
    // before its colon and so does not match.
    if (it == engine.m_connections.end() || !text.contains("candidate:"))
        return;
    it->second.remoteCandidate = true;
    engine.updateState(handle);
}

// Records the sample count but not the packet itself. The packet is dropped silently unless both
// sides are connected.
void SendAudioPacket(int32_t handle, const char *packet, int32_t length, int32_t samples)
{
    Engine &engine = Engine::instance();
    std::lock_guard<std::mutex> lock(engine.m_mutex);
    engine.record("SendAudioPacket", handle, samples, QByteArray());
    const auto it = engine.m_connections.find(handle);
    if (it == engine.m_connections.end() || it->second.state != kConnected)
        return;
    const auto peer = engine.m_connections.find(it->second.peer);
    if (peer == engine.m_connections.end() || peer->second.state != kConnected)
        return;
    QByteArray frame(kAudioHeaderSize, '\0');
    frame.append(bytes(packet, length));
    engine.post(peer->first, [frame](int key) {
        if (c_callbacks.onAudio)
            c_callbacks.onAudio(key, const_cast<char *>(frame.constData()), int32_t(frame.size()));
    });
}

// Video is only recorded, with the clock rate in the key's place; nothing is passed to the peer.
void SendVideoPacket(int32_t handle, int32_t clockRate, QrtcBuffer frame)
{
    Engine &engine = Engine::instance();
    std::lock_guard<std::mutex> lock(engine.m_mutex);
    engine.record("SendVideoPacket", handle, clockRate, bytes(frame.data, frame.length));
}

// Must not be called from a callback: the worker holds m_dispatch then, and the call would wait
// for itself.
void DeleteConnection(int32_t handle)
{
    Engine &engine = Engine::instance();
    // Waits for a callback in flight; none for this connection runs afterwards.
    std::lock_guard<std::mutex> dispatch(engine.m_dispatch);
    std::lock_guard<std::mutex> lock(engine.m_mutex);
    engine.record("DeleteConnection", handle, -1, QByteArray());
    const auto it = engine.m_connections.find(handle);
    if (it == engine.m_connections.end())
        return;
    const int peer = it->second.peer;
    engine.m_connections.erase(it);
    // Without a peer, a candidate that comes late cannot bring the other side back to connected.
    for (auto &entry : engine.m_connections) {
        if (entry.second.peer == handle)
            entry.second.peer = -1;
    }
    if (peer >= 0)
        engine.setState(peer, kDisconnected);
}

} // extern "C"

namespace LoopbackEngine {

// Clears the injected faults and the record only. Connections, waiting jobs and the next handle
// stay as they are, so a test has to delete its own connections.
void reset()
{
    Engine &engine = Engine::instance();
    std::lock_guard<std::mutex> lock(engine.m_mutex);
    engine.m_failConnections = 0;
    engine.m_repeatConnected = false;
    engine.m_loseCandidates = 0;
    engine.m_calls.clear();
}

// Replaces the count left from before; each attempt to connect, by Offer or Answer, uses up one.
void failNextConnections(int n)
{
    Engine &engine = Engine::instance();
    std::lock_guard<std::mutex> lock(engine.m_mutex);
    engine.m_failConnections = n;
}

void setRepeatConnectedState(bool repeat)
{
    Engine &engine = Engine::instance();
    std::lock_guard<std::mutex> lock(engine.m_mutex);
    engine.m_repeatConnected = repeat;
}

void loseCandidates(int n)
{
    Engine &engine = Engine::instance();
    std::lock_guard<std::mutex> lock(engine.m_mutex);
    engine.m_loseCandidates = n;
}

QList<Call> calls()
{
    Engine &engine = Engine::instance();
    std::lock_guard<std::mutex> lock(engine.m_mutex);
    return engine.m_calls;
}

int liveConnections()
{
    Engine &engine = Engine::instance();
    std::lock_guard<std::mutex> lock(engine.m_mutex);
    return int(engine.m_connections.size());
}

// Also covers jobs that callbacks add while it waits. Called from a callback it would never
// return, since m_running stays true until that callback ends.
void waitIdle()
{
    Engine &engine = Engine::instance();
    std::unique_lock<std::mutex> lock(engine.m_mutex);
    engine.m_idle.wait(lock, [&engine] { return engine.m_jobs.empty() && !engine.m_running; });
}

} // namespace LoopbackEngine
