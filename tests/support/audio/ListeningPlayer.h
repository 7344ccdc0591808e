#pragma once

#include "SoundPlayer.h"

#include <QStringList>
#include <QUrl>

namespace TestSupport {

// A player that plays nothing: it writes down the file name of each sound it
// is asked to play, in order, in the list it was given (on the GUI thread).
class ListeningPlayer : public SoundPlayer
{
public:
    ListeningPlayer(QStringList *played, QObject *parent)
        : SoundPlayer(parent)
        , m_played(played)
    {
    }

    bool isAvailable() const override { return true; }
    void play(const QUrl &sound, Repeat) override { m_played->append(sound.fileName()); }
    void stop() override { }

private:
    QStringList *const m_played;
};

} // namespace TestSupport
