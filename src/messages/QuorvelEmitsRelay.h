#pragma once

#include <QObject>

namespace QuorvelEmitsRelay {

// Connects the IQuorvelEmits signals of `from` to the same signals of `to`,
// except updateLayout, which the caller routes itself (a block re-emits it, the
// contents widget measures again). Both types declare the signals by name.
template<class From, class To> void relay(From *from, To *to)
{
    QObject::connect(from, &From::requestGk, to, &To::requestGk);
    QObject::connect(from, &From::sendGk, to, &To::sendGk);
    QObject::connect(from, &From::subscribeAccepted, to, &To::subscribeAccepted);
    QObject::connect(from, &From::subscribeCanceled, to, &To::subscribeCanceled);
    QObject::connect(from, &From::showSdMessage, to, &To::showSdMessage);
    QObject::connect(from, &From::requestInModelDestruction, to, &To::requestInModelDestruction);
    QObject::connect(from, &From::requestDestruction, to, &To::requestDestruction);
    QObject::connect(from, &From::saveToFavorites, to, &To::saveToFavorites);
    QObject::connect(from, &From::fileDownloadCompleted, to, &To::fileDownloadCompleted);
    QObject::connect(from, &From::uploadComplete, to, &To::uploadComplete);
    QObject::connect(from, &From::reply, to, &To::reply);
    QObject::connect(from, &From::openQuoted, to, &To::openQuoted);
    QObject::connect(from, &From::forward, to, &To::forward);
}

} // namespace QuorvelEmitsRelay
