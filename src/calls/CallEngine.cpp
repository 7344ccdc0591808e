#include "CallEngine.h"

#include "ProgramModules.h"
#include "calls_logging.h"

#include <QAtomicInt>
#include <QLibrary>
#include <QThreadPool>

#include <mutex>

namespace {

template<class Function> bool resolveInto(QLibrary &library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    return function != nullptr;
}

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

} // namespace

const CallEngine *CallEngine::instance()
{
    if (g_missing.loadAcquire())
        return nullptr;
#ifdef QUORVEL_CALL_ENGINE_LOADED
    static const std::unique_ptr<CallEngine> loaded = loadProgramEngine();
    return loaded.get();
#else
    static const CallEngine linked = linkedEngine();
    return &linked;
#endif
}

void CallEngine::loadAhead()
{
#ifdef QUORVEL_CALL_ENGINE_LOADED
    static std::once_flag started;
    std::call_once(started, [] { QThreadPool::globalInstance()->start([] { instance(); }); });
#endif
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
