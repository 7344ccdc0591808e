/*
 * Shows an animated picture centred in a label; the record has no id, time or payload.
 */
#include "SystemLoadingMessage.h"

#include "SharedDefaults.h"

#include <QLabel>
#include <QMovie>

SystemLoadingMessage::SystemLoadingMessage()
    : BaseSystemMessage(BaseSystemMessage::Loading, 0, QDateTime(), QVariant())
{
}

QWidget *SystemLoadingMessage::createWidget()
{
    auto *label = new QLabel;
    label->setAlignment(Qt::AlignCenter);
    // The label is the movie's parent because setMovie() does not take ownership: the animation
    // goes with the row.
    auto *movie
        = new QMovie(SharedDefaults::picturePath(QStringLiteral("loaders/loading.gif")), QByteArray(), label);
    label->setMovie(movie);
    movie->start();
    return label;
}
