#pragma once

#include "SoundPlayer.h"

#include <QHash>
#include <QUrl>

class QMediaPlayer;
class QMediaPlaylist;

// The sound player of Qt Multimedia: one QMediaPlayer, made for the first
// sound; a looped sound plays from a playlist of its own.
class QtSoundPlayer : public SoundPlayer
{
public:
    QtSoundPlayer(int volume, QObject *parent);

    bool isAvailable() const override;
    void play(const QUrl &sound, Repeat repeat) override;
    void stop() override;

private:
    QMediaPlayer *player() const;
    QMediaPlaylist *loopOf(const QUrl &sound);

    const int m_volume;
    mutable QMediaPlayer *m_player = nullptr;
    QHash<QUrl, QMediaPlaylist *> m_loops;
    // The sound set to play once, while it is the player's media.
    QUrl m_once;
};
