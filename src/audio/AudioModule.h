#pragma once

#include <QString>

#include <functional>

class AudioSystem;
class QObject;

// The audio system of the process. Qt Multimedia and the sound server's
// client libraries behind it (PulseAudio and about eighteen libraries it
// brings) are not linked with the program: they live in the audio module
// (module/), loaded when the first call, device list or sound needs them, and
// kept for the rest of the process. It is loaded only from the program's own
// folder, under the rule of ProgramModules. Without the module, or when it is
// refused or cannot be loaded, a silent system stands in: no devices, streams
// that do not open, players that play nothing (said once in the log, and by
// failure() to whoever tells the user).
namespace AudioModule {

// Loads the module on the first call (any thread).
AudioSystem *system();
// Whether system() has loaded the module by now.
bool isLoaded();
// Whether system() has answered by now (with the module's system or the
// silent one): asking it then loads nothing.
bool isSettled();
// Starts loading the module on a worker thread, unless it is loaded or
// loading already: its libraries are mapped while nobody waits for them.
void loadAhead();
// Calls ready with the system on context's thread (the main thread) once the
// module is loaded: at once when it is, else after loadAhead()'s worker is
// done; never when context is gone by then.
void whenLoaded(QObject *context, std::function<void(AudioSystem *)> ready);
// Why system() stands in with the silent system; "" when the module is
// loaded or has not been asked for yet.
QString failure();
// The module's file name in the program's folder.
QString fileName();
// Tests: what system() calls instead of loading the module from the
// program's folder (on whichever thread loads it). Set before the first use.
void setLoaderForTests(std::function<AudioSystem *()> loader);

} // namespace AudioModule
