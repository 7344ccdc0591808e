/*
 * Cuts a stream of PCM chunks of arbitrary size into fixed frames and emits one Opus packet for
 * each encoded frame. Bytes gather in m_pending across calls, so chunk borders need not match
 * frame borders. If no encoder could be created, m_encoder stays null and encode() drops its input
 * instead of letting m_pending grow.
 */
#include "OpusEncoderFacade.h"

#include "calls_logging.h"

#include "OpusLibrary.h"

namespace {

constexpr int kSampleRate = 48000;
constexpr int kBitrate = 768000;
// At kBitrate a 20 ms frame comes to 768000 / 8 * 0.02 = 1920 bytes, which fits.
constexpr int kMaxPacket = 4096;

QString opusText(int code)
{
    return OpusLibrary::errorText(code);
}

} // namespace

OpusEncoderFacade::OpusEncoderFacade(QObject *parent)
    : QObject(parent)
{
    qCInfo(lcAudioEncoder) << Q_FUNC_INFO;
    m_opus = OpusLibrary::get();
    int code = OPUS_OK;
    m_encoder
        = m_opus ? m_opus->encoderCreate(kSampleRate, m_channels, OPUS_APPLICATION_AUDIO, &code) : nullptr;
    if (code != OPUS_OK || !m_encoder) {
        qCCritical(lcAudioEncoder) << opusText(code);
        if (m_encoder)
            m_opus->encoderDestroy(m_encoder);
        m_encoder = nullptr;
        Q_EMIT error(QStringLiteral("Failed to create an Opus encoder: %0").arg(opusText(code)));
        return;
    }
    code = m_opus->encoderCtl(m_encoder, OPUS_SET_BITRATE(kBitrate));
    // The encoder stays in use when only the bitrate could not be set.
    if (code != OPUS_OK)
        Q_EMIT error(QStringLiteral("Failed to set Opus bitrate: %0").arg(opusText(code)));
}

OpusEncoderFacade::~OpusEncoderFacade()
{
    if (m_encoder)
        m_opus->encoderDestroy(m_encoder);
}

void OpusEncoderFacade::encode(const QByteArray &data)
{
    if (!m_encoder) {
        qCWarning(lcAudioEncoder) << Q_FUNC_INFO << "no encoder, dropping" << data.size() << "bytes";
        return;
    }
    m_pending.append(data);
    const int frameBytes = m_channels * m_frameSize * int(sizeof(opus_int16));
    unsigned char packet[kMaxPacket];
    // 10000 pending bytes yield two packets and leave 10000 - 7680 = 2320 bytes for later.
    while (m_pending.size() >= frameBytes) {
        const QByteArray frame = m_pending.left(frameBytes);
        // Taken out before encoding, so a frame that fails is not tried again by the next call.
        m_pending.remove(0, frameBytes);
        const opus_int32 length
            = m_opus->encode(m_encoder, reinterpret_cast<const opus_int16 *>(frame.constData()), m_frameSize,
                             packet, kMaxPacket);
        if (length < 0) {
            Q_EMIT error(QStringLiteral("Opus encode failed: %0").arg(opusText(length)));
            return;
        }
        Q_EMIT encoded(QByteArray(reinterpret_cast<const char *>(packet), length));
    }
}

#include "moc_OpusEncoderFacade.cpp"
