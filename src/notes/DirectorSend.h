/*
 * Sends one vault request: it gets the generation and default callbacks, then passes three checks
 * before it is handed over. These are that a request layer exists, that no equal request is
 * pending and that the payload builds. The first failing check returns false and the request is
 * destroyed here.
 */
#pragma once

#include "CommandManager.h"
#include "Director.h"
#include "ICommandHandler.h"
#include "notes_logging.h"

namespace logic::note {

template<class Request> bool Director::send(std::unique_ptr<Request> request)
{
    request->setContext(m_generation);
    if (!request->onFail)
        request->onFail = [this](ResponseError error, const QString &text) {
            qCWarning(noteDirectorLogger) << "request failed" << int(error);
            emit errorMessage(text);
        };
    if (!request->onTimeout)
        request->onTimeout = [this] { emit errorMessage(timeoutText()); };
    // Set without a test, so it replaces a handler the caller gave, unlike the three other
    // callbacks.
    request->onAlreadyRunning = [this] { emit errorMessage(busyText()); };
    if (!request->onFinished)
        request->onFinished = [](bool) {};

    CommandManager *commands = manager();
    if (!commands) {
        qCWarning(noteDirectorLogger) << "no request layer;" << request->name() << "not sent";
        emit errorMessage(timeoutText());
        return false;
    }
    // Looked up before prepare(), so a duplicate never has its payload built.
    if (ICommandHandler *pending = commands->find(request->name());
        pending && pending->isSame(request.get())) {
        request->alreadyRunning();
        return false;
    }
    if (!request->prepare()) {
        qCWarning(noteDirectorLogger) << request->name() << "not sent: no key or no target";
        emit errorMessage(noKeyText());
        return false;
    }
    // The move empties the pointer, so every use of the request stands above. True means handed
    // over, not answered.
    commands->sendRequest(std::move(request));
    return true;
}

} // namespace logic::note
