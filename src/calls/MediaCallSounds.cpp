#include "MediaCallSounds.h"

#include "calls_logging.h"

#include <QMediaPlayer>
#include <QMediaPlaylist>
#include <QUrl>

namespace Calls {

namespace {

constexpr int kVolume = 50;

} // namespace

MediaCallSounds::MediaCallSounds(QObject *parent)
    : CallSounds(parent)
{
}

QMediaPlayer *MediaCallSounds::player()
{
    // Made on the first sound: the media service is not loaded before a call.
    if (!m_player) {
        m_player = new QMediaPlayer(this);
        m_player->setVolume(kVolume);
        connect(m_player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
                [this](QMediaPlayer::Error error) {
                    qCWarning(lcCallSounds) << "sound not played:" << error << m_player->errorString();
                });
    }
    return m_player;
}

QString MediaCallSounds::urlOf(Sound sound)
{
    switch (sound) {
    case Sound::Ring:
        return QStringLiteral("qrc:/mp3/ring.mp3");
    case Sound::RingBack:
        return QStringLiteral("qrc:/mp3/tone.wav");
    case Sound::Busy:
        return QStringLiteral("qrc:/mp3/busy.mp3");
    case Sound::CallEnd:
        return QStringLiteral("qrc:/mp3/call_end.mp3");
    }
    return QString();
}

QMediaPlaylist *MediaCallSounds::playlistOf(Sound sound)
{
    QMediaPlaylist *&playlist = m_playlists[int(sound)];
    if (!playlist) {
        playlist = new QMediaPlaylist(this);
        playlist->addMedia(QUrl(urlOf(sound)));
    }
    return playlist;
}

void MediaCallSounds::play(Sound sound, Playback playback)
{
    qCInfo(lcCallSounds) << Q_FUNC_INFO << urlOf(sound) << (playback == Playback::Looped);
    QMediaPlaylist *playlist = playlistOf(sound);
    playlist->setPlaybackMode(playback == Playback::Looped ? QMediaPlaylist::Loop
                                                           : QMediaPlaylist::CurrentItemOnce);
    playlist->setCurrentIndex(0);
    player()->setPlaylist(playlist);
    m_player->play();
}

void MediaCallSounds::stop()
{
    if (m_player)
        m_player->stop();
}

} // namespace Calls

#include "moc_MediaCallSounds.cpp"
