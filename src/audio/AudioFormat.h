#pragma once

#include <QString>

// A PCM format as the call code asks for one and the audio system grants it
// (the fields of Qt Multimedia's format, which only the audio module knows).
struct AudioFormat
{
    enum class Endian { Big, Little };
    enum class SampleType { Unknown, SignedInt, UnSignedInt, Float };

    int sampleRate = -1;
    int channelCount = -1;
    int sampleSize = -1;
    QString codec;
    Endian byteOrder = Endian::Little;
    SampleType sampleType = SampleType::Unknown;

    bool operator==(const AudioFormat &other) const
    {
        return sampleRate == other.sampleRate && channelCount == other.channelCount
            && sampleSize == other.sampleSize && codec == other.codec && byteOrder == other.byteOrder
            && sampleType == other.sampleType;
    }
    bool operator!=(const AudioFormat &other) const { return !(*this == other); }
};
