#pragma once

#include <opus.h>

#include <QString>

// The codec library, loaded when the first call's encoder or decoder is made
// rather than mapped with the program at start (most sessions make no call).
// It stays the system's shared library, so that its updates reach the client.
struct OpusLibrary
{
    const char *(*strerror)(int error) = nullptr;
    OpusEncoder *(*encoderCreate)(opus_int32 rate, int channels, int application, int *error) = nullptr;
    void (*encoderDestroy)(OpusEncoder *encoder) = nullptr;
    int (*encoderCtl)(OpusEncoder *encoder, int request, ...) = nullptr;
    opus_int32 (*encode)(OpusEncoder *encoder, const opus_int16 *pcm, int frameSize, unsigned char *data,
                         opus_int32 maxBytes)
        = nullptr;
    OpusDecoder *(*decoderCreate)(opus_int32 rate, int channels, int *error) = nullptr;
    void (*decoderDestroy)(OpusDecoder *decoder) = nullptr;
    int (*decode)(OpusDecoder *decoder, const unsigned char *data, opus_int32 length, opus_int16 *pcm,
                  int frameSize, int decodeFec)
        = nullptr;

    // The library, loaded on the first call (from any thread); null when it
    // could not be loaded, with the reason in failure().
    static const OpusLibrary *get();
    static QString failure();
    // The text of an Opus error code, or the reason the library is missing.
    static QString errorText(int code);
};
