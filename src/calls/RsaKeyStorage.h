#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <utility>

namespace Calls {

// A small pool of RSA pairs for call signalling, made in advance on a thread
// pool of its own. A request never occupies a thread while it waits: it is
// answered on its context's thread as soon as a pair is there, and dropped
// when the context is gone by then. Every pair taken starts one generation to
// replace it.
class RsaKeyStorage
{
public:
    struct RsaKeyPair
    {
        QByteArray publicKey; // PEM, PKCS#1
        QByteArray privateKey; // PEM, PKCS#1, not encrypted
    };
    using Generator = std::function<RsaKeyPair()>;
    using Receiver = std::function<void(const RsaKeyPair &)>;

    // The process's pool.
    static RsaKeyStorage &instance();

    // generator: how a pair is made (tests: ready-made pairs); by default a
    // 4096-bit pair of the crypto service.
    explicit RsaKeyStorage(Generator generator = Generator(), int threads = 2);
    ~RsaKeyStorage();

    // The first signalling object of the process asks for two pairs ahead.
    void startOnce();
    // Answers done on the GUI thread with the oldest ready pair, soon or
    // once one is made; nothing when context is gone by then.
    void getKeyPair(QObject *context, Receiver done);
    void generateMoreAsync();
    void generateMore();

    void setGenerator(Generator generator);
    int readyCount() const;
    // Waits for every generation started so far (tests, shutdown).
    void waitForDone();

private:
    struct Waiter
    {
        QPointer<QObject> context;
        Receiver done;
    };
    static void deliver(const Waiter &waiter, const RsaKeyPair &pair);

    mutable QMutex m_mutex;
    QList<RsaKeyPair> m_pool;
    QList<Waiter> m_waiters;
    Generator m_generator;
    bool m_started = false;
    QThreadPool m_threads;
};

} // namespace Calls
