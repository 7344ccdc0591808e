// Declarations Go may see (the engine header itself conflicts with cgo's own
// declarations of the exported functions).
#ifndef QUORVEL_RTC_CALLBACKS_H
#define QUORVEL_RTC_CALLBACKS_H

#include <stdint.h>

enum { QRTC_SLOT_DESCRIPTION = 0, QRTC_SLOT_AUDIO = 1, QRTC_SLOT_CANDIDATE = 4, QRTC_SLOT_LOG = 5 };

typedef struct
{
    const char *data;
    int64_t length;
    int64_t capacity;
} QrtcGoBuffer;

void qrtcEmitData(int slot, int32_t key, char *data, int32_t length);
void qrtcEmitState(int32_t key, int32_t state);

#endif
