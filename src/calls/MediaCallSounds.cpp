#include "MediaCallSounds.h"

#include "AudioModule.h"
#include "AudioSystem.h"
#include "SoundPlayer.h"
#include "calls_logging.h"

#include <QUrl>

namespace Calls {

namespace {

constexpr int kVolume = 50;

} // namespace

MediaCallSounds::MediaCallSounds(QObject *parent)
    : CallSounds(parent)
{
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

void MediaCallSounds::play(Sound sound, Playback playback)
{
    qCInfo(lcCallSounds) << Q_FUNC_INFO << urlOf(sound) << (playback == Playback::Looped);
    if (!m_player)
        m_player = AudioModule::system()->createSoundPlayer(kVolume, this);
    m_player->play(QUrl(urlOf(sound)),
                   playback == Playback::Looped ? SoundPlayer::Repeat::Looped : SoundPlayer::Repeat::Once);
}

void MediaCallSounds::stop()
{
    if (m_player)
        m_player->stop();
}

} // namespace Calls

#include "moc_MediaCallSounds.cpp"
