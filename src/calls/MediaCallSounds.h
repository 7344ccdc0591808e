#pragma once

#include "CallSounds.h"

#include <QHash>

class QMediaPlayer;
class QMediaPlaylist;

namespace Calls {

// The call sounds of our resources over one QMediaPlayer (volume 50), one
// playlist per sound.
class MediaCallSounds : public CallSounds
{
    Q_OBJECT

public:
    explicit MediaCallSounds(QObject *parent = nullptr);

    void play(Sound sound, Playback playback) override;
    void stop() override;

    // Where each sound is.
    static QString urlOf(Sound sound);

private:
    QMediaPlayer *player();
    QMediaPlaylist *playlistOf(Sound sound);

    QMediaPlayer *m_player = nullptr;
    QHash<int, QMediaPlaylist *> m_playlists;
};

} // namespace Calls
