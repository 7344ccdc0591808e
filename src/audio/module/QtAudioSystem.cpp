// The audio module's entry: Qt Multimedia's devices, streams and players.
#include "AudioSystem.h"
#include "QtAudioBackend.h"
#include "QtSoundPlayer.h"

namespace {

class QtAudioSystem : public AudioSystem
{
public:
    AudioBackend *backend() override { return &m_backend; }
    SoundPlayer *createSoundPlayer(int volume, QObject *parent) override
    {
        return new QtSoundPlayer(volume, parent);
    }

private:
    QtAudioBackend m_backend;
};

} // namespace

extern "C" Q_DECL_EXPORT AudioSystem *quorvelAudioSystem2()
{
    static QtAudioSystem system;
    return &system;
}
