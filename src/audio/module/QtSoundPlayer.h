#pragma once

#include "SoundPlayer.h"

#include <QAtomicInt>

class QThread;
class SoundVoice;

// The sound player of Qt Multimedia: each sound a QSoundEffect (a WAV file,
// read and decoded once by Qt's sample loader), handed to the sound server
// as it is, with no media framework behind it. The effects live on a thread
// of the player's own: connecting to the sound server, setting an effect up
// and starting it never hold the thread that asks for a sound.
class QtSoundPlayer : public SoundPlayer
{
public:
    QtSoundPlayer(int volume, QObject *parent);
    ~QtSoundPlayer() override;

    // False once a sound could not be played (no sound server or device).
    bool isAvailable() const override;
    void play(const QUrl &sound, Repeat repeat) override;
    void stop() override;
    void prepare(const QUrl &sound) override;

private:
    QThread *m_thread;
    SoundVoice *m_voice;
    QAtomicInt m_unavailable {0};
};
