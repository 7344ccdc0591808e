#pragma once

#include <QStringList>

#include <functional>

class AudioSystem;
class QObject;

// The audio system of the process. Qt Multimedia and the sound server's
// client libraries behind it (PulseAudio and about eighteen libraries it
// brings) are not linked with the program: they live in the audio module
// (module/), loaded when the first call, device list or sound needs them, and
// kept for the rest of the process. Without the module, or when it cannot be
// loaded, a silent system stands in: no devices, streams that do not open,
// players that play nothing (said once in the log).
namespace AudioModule {

// Loads the module on the first call (any thread).
AudioSystem *system();
// Whether system() has loaded the module by now.
bool isLoaded();
// Starts loading the module on a worker thread, unless it is loaded or
// loading already: its libraries are mapped while nobody waits for them.
void loadAhead();
// Calls ready with the system on context's thread (the main thread) once the
// module is loaded: at once when it is, else after loadAhead()'s worker is
// done; never when context is gone by then.
void whenLoaded(QObject *context, std::function<void(AudioSystem *)> ready);
// Where the module is looked for: beside the executable, then in the build that made it.
QStringList places();

} // namespace AudioModule
