#include "CallEngine.h"

#include "calls_logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QThreadPool>

#include <mutex>

namespace {

template<class Function> bool resolveInto(QLibrary &library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    return function != nullptr;
}

#ifdef QUORVEL_CALL_ENGINE_LIBRARY
std::unique_ptr<CallEngine> loadProgramEngine()
{
    const QStringList places = CallEngine::libraryPlaces();
    for (const QString &place : places) {
        if (!QFileInfo::exists(place))
            continue;
        QString error;
        if (std::unique_ptr<CallEngine> engine = CallEngine::load(place, &error)) {
            qCInfo(lcPionFacade) << "call engine loaded from" << place;
            return engine;
        }
        qCCritical(lcPionFacade) << "call engine not loaded from" << place << ":" << error;
    }
    qCCritical(lcPionFacade) << "no call engine in" << places << "; calls cannot connect";
    return nullptr;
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
#ifdef QUORVEL_CALL_ENGINE_LIBRARY
    static const std::unique_ptr<CallEngine> loaded = loadProgramEngine();
    return loaded.get();
#else
    static const CallEngine linked = linkedEngine();
    return &linked;
#endif
}

void CallEngine::loadAhead()
{
#ifdef QUORVEL_CALL_ENGINE_LIBRARY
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

QStringList CallEngine::libraryPlaces()
{
#ifdef QUORVEL_CALL_ENGINE_LIBRARY
    const QString built = QStringLiteral(QUORVEL_CALL_ENGINE_LIBRARY);
    QStringList places;
    if (QCoreApplication::instance())
        places << QDir(QCoreApplication::applicationDirPath()).filePath(QFileInfo(built).fileName());
    places << built;
    return places;
#else
    return {};
#endif
}
