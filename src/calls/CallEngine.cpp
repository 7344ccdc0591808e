/*
 * Gives the process one table of engine functions, either linked into the program or resolved from
 * a shared library. whenReady() answers at once when the outcome is known; otherwise it files the
 * callback and starts a load on the global thread pool. The worker stores the result under g_lock,
 * takes the waiting callbacks and queues them to the main thread. loadAhead() starts the same load
 * without a callback. A null engine is a settled outcome too, so a failed load is not tried again.
 */
#include "CallEngine.h"

#include "ProgramModules.h"
#include "calls_logging.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QLibrary>
#include <QMutex>
#include <QPointer>
#include <QThreadPool>

#include <utility>
#include <vector>

namespace {

template<class Function> bool resolveInto(QLibrary &library, const char *name, Function &function)
{
    // Serves functions and the callback table alike: resolve() gives the symbol's address, or null
    // when the name is absent.
    function = reinterpret_cast<Function>(library.resolve(name));
    return function != nullptr;
}

// Read without g_lock, ahead of the state below, which it leaves untouched.
QAtomicInt g_missing(0);

#ifdef QUORVEL_CALL_ENGINE_LOADED
std::unique_ptr<CallEngine> loadProgramEngine()
{
    QString error;
    std::unique_ptr<CallEngine> engine = CallEngine::loadInstalled(&error);
    if (!engine)
        qCCritical(lcPionFacade).noquote() << "no call engine:" << error << "- calls cannot connect";
    return engine;
}
#else
CallEngine linkedEngine()
{
    CallEngine engine;
    engine.offer = &::Offer;
    engine.answer = &::Answer;
    engine.setAnswerSdp = &::SetAnswerSDP;
    engine.addIceCandidate = &::AddIceCandidate;
    engine.sendAudioPacket = &::SendAudioPacket;
    engine.sendVideoPacket = &::SendVideoPacket;
    engine.deleteConnection = &::DeleteConnection;
    engine.callbacks = &c_callbacks;
    return engine;
}
#endif

// The program's own engine: loads its library on the first call (blocking).
const CallEngine *programEngine()
{
#ifdef QUORVEL_CALL_ENGINE_LOADED
    // The static runs the load once, even with several threads calling, and keeps the engine alive
    // behind the raw pointers handed out.
    static const std::unique_ptr<CallEngine> loaded = loadProgramEngine();
    return loaded.get();
#else
    static const CallEngine linked = linkedEngine();
    return &linked;
#endif
}

struct Waiting
{
    QPointer<QObject> context;
    std::function<void(const CallEngine *)> ready;
};

// What the process knows of its engine, under g_lock.
QMutex g_lock;
// Settled with a null g_engine means that loading failed.
bool g_settled = false;
bool g_loading = false;
const CallEngine *g_engine = nullptr;
std::vector<Waiting> g_waiting;
std::function<const CallEngine *()> g_testLoader;
// Bumped when a test changes the loader: a load started before is forgotten.
int g_generation = 0;

// A linked engine is there at once, with nothing to load.
void settleLinkedLocked()
{
    // A test loader skips this shortcut, so it runs on a worker even when the engine is linked.
    if (!g_settled && !g_testLoader && CallEngine::linked()) {
        g_engine = programEngine();
        g_settled = true;
    }
}

// The caller must hold g_lock; g_loading keeps a second request from starting another load.
void startLoadingLocked()
{
    if (g_settled || g_loading)
        return;
    g_loading = true;
    // A load begun at generation 0 finds 1 after setLoaderForTests() and drops its result.
    const int generation = g_generation;
    std::function<const CallEngine *()> loader = g_testLoader ? g_testLoader : &programEngine;
    QThreadPool::globalInstance()->start([loader = std::move(loader), generation] {
        // Runs without g_lock, so a slow load does not block whenReady() or settled().
        const CallEngine *engine = loader();
        auto waiting = std::make_shared<std::vector<Waiting>>();
        {
            QMutexLocker lock(&g_lock);
            if (generation != g_generation)
                return;
            g_engine = engine;
            g_settled = true;
            g_loading = false;
            // Emptied under the same lock that settles the state, so a waiting callback is handed
            // over once.
            waiting->swap(g_waiting);
        }
        // The waiting are called on the main thread, which owns their contexts.
        if (QCoreApplication *application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application,
                [waiting, engine] {
                    for (Waiting &each : *waiting)
                        if (each.context)
                            each.ready(engine);
                },
                Qt::QueuedConnection);
    });
}

} // namespace

void CallEngine::whenReady(QObject *context, std::function<void(const CallEngine *)> ready)
{
    if (g_missing.loadAcquire()) {
        ready(nullptr);
        return;
    }
    const CallEngine *engine = nullptr;
    {
        QMutexLocker lock(&g_lock);
        settleLinkedLocked();
        if (!g_settled) {
            // Filed under the lock that saw the state unsettled; otherwise a load could finish in
            // between and leave this callback waiting.
            g_waiting.push_back({context, std::move(ready)});
            startLoadingLocked();
            return;
        }
        engine = g_engine;
    }
    // Called after unlocking, because ready may call back into this class and g_lock is not
    // recursive.
    ready(engine);
}

void CallEngine::loadAhead()
{
    QMutexLocker lock(&g_lock);
    settleLinkedLocked();
    startLoadingLocked();
}

bool CallEngine::settled()
{
    if (g_missing.loadAcquire())
        return true;
    QMutexLocker lock(&g_lock);
    settleLinkedLocked();
    return g_settled;
}

void CallEngine::setLoaderForTests(std::function<const CallEngine *()> loader)
{
    QMutexLocker lock(&g_lock);
    g_testLoader = std::move(loader);
    ++g_generation;
    g_settled = false;
    g_loading = false;
    g_engine = nullptr;
    // Callbacks still waiting are dropped without being called.
    g_waiting.clear();
}

std::unique_ptr<CallEngine> CallEngine::load(const QString &path, QString *error)
{
    // A QLibrary leaves what it loaded loaded when it goes.
    QLibrary library(path);
    if (!library.load()) {
        if (error)
            *error = library.errorString();
        return nullptr;
    }
    auto engine = std::make_unique<CallEngine>();
    // The first missing name ends the chain, and a partly filled engine is not returned: the
    // caller gets all eight pointers or null.
    const bool complete = resolveInto(library, "Offer", engine->offer)
        && resolveInto(library, "Answer", engine->answer)
        && resolveInto(library, "SetAnswerSDP", engine->setAnswerSdp)
        && resolveInto(library, "AddIceCandidate", engine->addIceCandidate)
        && resolveInto(library, "SendAudioPacket", engine->sendAudioPacket)
        && resolveInto(library, "SendVideoPacket", engine->sendVideoPacket)
        && resolveInto(library, "DeleteConnection", engine->deleteConnection)
        && resolveInto(library, "c_callbacks", engine->callbacks);
    if (!complete) {
        if (error)
            *error
                = QStringLiteral("the library lacks a function or the callback table of the engine header");
        return nullptr;
    }
    return engine;
}

std::unique_ptr<CallEngine> CallEngine::loadInstalled(QString *error)
{
    const QString path = QuorvelCommon::ProgramModules::pathOf(libraryFileName(), error);
    if (path.isEmpty())
        return nullptr;
    // Kept apart from error so that the final message can start with the path.
    QString loadError;
    std::unique_ptr<CallEngine> engine = load(path, &loadError);
    if (engine) {
        qCInfo(lcPionFacade) << "call engine loaded from" << path;
    } else if (error) {
        *error = QStringLiteral("%1: %2").arg(path, loadError);
    }
    return engine;
}

QString CallEngine::libraryFileName()
{
    return QStringLiteral("libquorvelrtc.so");
}

void CallEngine::setMissingForTests(bool missing)
{
    g_missing.storeRelease(missing ? 1 : 0);
}

bool CallEngine::linked()
{
#ifdef QUORVEL_CALL_ENGINE_LOADED
    return false;
#else
    return true;
#endif
}
