#include "QtSoundPlayer.h"

#include <QLoggingCategory>
#include <QMediaPlayer>
#include <QMediaPlaylist>

namespace {

Q_LOGGING_CATEGORY(lcSoundPlayer, "quorvel.audio.player")

} // namespace

QtSoundPlayer::QtSoundPlayer(int volume, QObject *parent)
    : SoundPlayer(parent)
    , m_volume(volume)
{
}

QMediaPlayer *QtSoundPlayer::player() const
{
    if (!m_player) {
        m_player = new QMediaPlayer(const_cast<QtSoundPlayer *>(this));
        m_player->setVolume(m_volume);
        QObject::connect(m_player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), m_player,
                         [player = m_player](QMediaPlayer::Error error) {
                             qCWarning(lcSoundPlayer)
                                 << "sound not played:" << error << player->errorString();
                         });
    }
    return m_player;
}

bool QtSoundPlayer::isAvailable() const
{
    return player()->isAvailable();
}

QMediaPlaylist *QtSoundPlayer::loopOf(const QUrl &sound)
{
    QMediaPlaylist *&playlist = m_loops[sound];
    if (!playlist) {
        playlist = new QMediaPlaylist(this);
        playlist->addMedia(sound);
        playlist->setPlaybackMode(QMediaPlaylist::Loop);
    }
    return playlist;
}

void QtSoundPlayer::play(const QUrl &sound, Repeat repeat)
{
    QMediaPlayer *media = player();
    if (repeat == Repeat::Looped) {
        QMediaPlaylist *playlist = loopOf(sound);
        playlist->setCurrentIndex(0);
        media->setPlaylist(playlist);
        m_once.clear();
    } else if (m_once != sound) {
        media->setMedia(sound);
        m_once = sound;
    }
    media->play();
}

void QtSoundPlayer::stop()
{
    if (m_player)
        m_player->stop();
}
