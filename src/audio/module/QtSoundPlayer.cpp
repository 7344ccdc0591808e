/*
 * Plays sounds on a thread that belongs to the player. The public methods only queue work to a
 * SoundVoice, which creates and uses its effects on that thread, in the order of the requests.
 * What comes back is a single atomic flag, set by the voice when a sound fails and read by
 * isAvailable().
 */
#include "QtSoundPlayer.h"

#include <QHash>
#include <QLoggingCategory>
#include <QSoundEffect>
#include <QThread>

namespace {

Q_LOGGING_CATEGORY(lcSoundPlayer, "quorvel.audio.player")

} // namespace

// The player's side on its thread: one effect per sound, one playing at a time.
class SoundVoice : public QObject
{
public:
    SoundVoice(qreal volume, QAtomicInt *unavailable)
        : m_volume(volume)
        , m_unavailable(unavailable)
    {
    }

    void play(const QUrl &sound, bool looped)
    {
        QSoundEffect *effect = effectFor(sound);
        for (QSoundEffect *other : qAsConst(m_effects))
            if (other != effect)
                other->stop();
        // A sound asked for once while it plays goes on.
        if (!looped && effect == m_current && effect->isPlaying())
            return;
        // Stopping first makes a sound that already plays begin again with the new loop count.
        effect->stop();
        effect->setLoopCount(looped ? QSoundEffect::Infinite : 1);
        effect->play();
        m_current = effect;
    }

    void stop()
    {
        for (QSoundEffect *effect : qAsConst(m_effects))
            effect->stop();
        m_current = nullptr;
    }

    QSoundEffect *effectFor(const QUrl &sound)
    {
        // A new URL gets a null entry here, filled in below. The reference ends with this
        // function, so the handler captures the plain pointer instead.
        QSoundEffect *&effect = m_effects[sound];
        if (!effect) {
            effect = new QSoundEffect(this);
            effect->setVolume(m_volume);
            QSoundEffect *made = effect;
            // Connected before setSource(), so that an error raised while the source is being set
            // is not missed.
            connect(effect, &QSoundEffect::statusChanged, this, [this, made, sound] {
                if (made->status() != QSoundEffect::Error)
                    return;
                qCWarning(lcSoundPlayer) << "sound not played:" << sound.toString();
                // Nothing clears this flag: one failed sound makes the player unavailable for the
                // rest of its life.
                m_unavailable->storeRelease(1);
            });
            effect->setSource(sound);
        }
        return effect;
    }

private:
    const qreal m_volume;
    QAtomicInt *m_unavailable;
    QHash<QUrl, QSoundEffect *> m_effects;
    QSoundEffect *m_current = nullptr;
};

// The volume is clamped and scaled: 40 becomes 0.4 and 150 becomes 1.0. The voice has no parent,
// since an object with one cannot move to another thread.
QtSoundPlayer::QtSoundPlayer(int volume, QObject *parent)
    : SoundPlayer(parent)
    , m_thread(new QThread)
    , m_voice(new SoundVoice(qBound(0, volume, 100) / 100.0, &m_unavailable))
{
    m_thread->setObjectName(QStringLiteral("quorvel sounds"));
    m_voice->moveToThread(m_thread);
    // The voice and its child effects are thus deleted on their own thread as it ends.
    QObject::connect(m_thread, &QThread::finished, m_voice, &QObject::deleteLater);
    m_thread->start();
}

QtSoundPlayer::~QtSoundPlayer()
{
    // Waiting comes before the members go, because the voice holds a pointer to m_unavailable.
    // Requests still queued may be dropped.
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

bool QtSoundPlayer::isAvailable() const
{
    return m_unavailable.loadAcquire() == 0;
}

void QtSoundPlayer::play(const QUrl &sound, Repeat repeat)
{
    // The lambda captures the voice rather than this, so it does not touch the player from the
    // other thread.
    SoundVoice *voice = m_voice;
    const bool looped = repeat == Repeat::Looped;
    QMetaObject::invokeMethod(
        m_voice, [voice, sound, looped] { voice->play(sound, looped); }, Qt::QueuedConnection);
}

void QtSoundPlayer::prepare(const QUrl &sound)
{
    SoundVoice *voice = m_voice;
    QMetaObject::invokeMethod(
        m_voice, [voice, sound] { voice->effectFor(sound); }, Qt::QueuedConnection);
}

void QtSoundPlayer::stop()
{
    SoundVoice *voice = m_voice;
    QMetaObject::invokeMethod(
        m_voice, [voice] { voice->stop(); }, Qt::QueuedConnection);
}
