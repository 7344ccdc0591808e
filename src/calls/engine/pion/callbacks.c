// The callback table of the engine and the trampolines Go calls it through.
#include "callbacks.h"

#include "quorvel_rtc_engine.h"

// A global starts zeroed, so until the client fills the table both functions below find null
// pointers and call nothing.
struct QrtcCallbacks c_callbacks;

// A slot outside the four named ones leaves the pointer null, and the data is dropped without a
// call.
void qrtcEmitData(int slot, int32_t key, char *data, int32_t length)
{
    QrtcDataCallback callback = 0;
    switch (slot) {
    case QRTC_SLOT_DESCRIPTION:
        callback = c_callbacks.onLocalDescription;
        break;
    case QRTC_SLOT_AUDIO:
        callback = c_callbacks.onAudio;
        break;
    case QRTC_SLOT_CANDIDATE:
        callback = c_callbacks.onIceCandidate;
        break;
    case QRTC_SLOT_LOG:
        callback = c_callbacks.onLog;
        break;
    default:
        break;
    }
    if (callback)
        callback(key, data, length);
}

void qrtcEmitState(int32_t key, int32_t state)
{
    if (c_callbacks.onStateChanged)
        c_callbacks.onStateChanged(key, state);
}
