/* The WebRTC engine as the call media code sees it: one peer connection per
 * handle, created as the offering or the answering side, with six callbacks.
 *
 * What every engine guarantees:
 * - callbacks of one connection come from one thread at a time, in order, and
 *   never from inside one of the calls below;
 * - the local description (JSON {"type", "sdp"}) comes once, before any local
 *   candidate; it holds one bundled audio m-line with mid "0";
 * - states are 1 new, 2 connecting, 3 connected, 4 disconnected, 5 failed,
 *   6 closed; a state equal to the last one reported is not reported again;
 * - received audio is 28 bytes of header followed by one Opus packet;
 * - calls with an unknown handle (-1 too) do nothing;
 * - once DeleteConnection has returned, no callback names that connection's
 *   key again (keys are reused by later connections).
 */
#ifndef QUORVEL_RTC_ENGINE_H
#define QUORVEL_RTC_ENGINE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*QrtcDataCallback)(int32_t key, char *data, int32_t length);
typedef void (*QrtcStateCallback)(int32_t key, int32_t state);

/* Filled once by the client before the first connection is made. */
struct QrtcCallbacks
{
    QrtcDataCallback onLocalDescription; /* the local offer or answer, JSON text */
    QrtcDataCallback onAudio; /* 28-byte header + one Opus packet */
    QrtcDataCallback onVideo; /* unused by audio calls */
    QrtcStateCallback onStateChanged;
    QrtcDataCallback onIceCandidate; /* one local candidate, JSON text */
    QrtcDataCallback onLog;
};

extern struct QrtcCallbacks c_callbacks;

typedef struct
{
    const char *data;
    int64_t length;
    int64_t capacity;
} QrtcBuffer;

/* Offer and Answer return the connection handle in bits 0-31; a non-zero
 * value in bits 32-39 means the connection could not be made. */
int64_t Offer(int32_t key, const char *config, int64_t configLength);
int64_t Answer(int32_t key, const char *config, int64_t configLength, const char *offer, int64_t offerLength);
void SetAnswerSDP(int32_t handle, const char *answer, int64_t answerLength);
/* A remote candidate: the JSON text onIceCandidate gives, or the bare
 * candidate line ("candidate:...", "a=" in front or not) of the audio m-line. */
void AddIceCandidate(int32_t handle, const char *candidate, int64_t candidateLength);
void SendAudioPacket(int32_t handle, const char *packet, int32_t length, int32_t samples);
void SendVideoPacket(int32_t handle, int32_t clockRate, QrtcBuffer frame);
void DeleteConnection(int32_t handle);

#ifdef __cplusplus
}
#endif

#endif
