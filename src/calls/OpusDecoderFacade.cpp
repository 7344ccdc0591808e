/*
 * Decodes Opus packets one at a time through the function table of OpusLibrary and emits the PCM
 * of each. The constructor tries to create the decoder; if that fails, m_decoder stays null for
 * the object's life, isValid() is false and decode() drops its input.
 */
#include "OpusDecoderFacade.h"

#include "calls_logging.h"

#include "OpusLibrary.h"

namespace {

constexpr int kDecoderSampleRate = 48000;

QString decoderErrorText(int code)
{
    return OpusLibrary::errorText(code);
}

} // namespace

OpusDecoderFacade::OpusDecoderFacade(QObject *parent)
    : QObject(parent)
{
    qCInfo(lcAudioDecoder) << Q_FUNC_INFO;
    m_opus = OpusLibrary::get();
    int code = OPUS_OK;
    m_decoder = m_opus ? m_opus->decoderCreate(kDecoderSampleRate, m_channels, &code) : nullptr;
    // Without the library, code is still OPUS_OK, so the null decoder must be tested too.
    if (code != OPUS_OK || !m_decoder) {
        qCCritical(lcAudioDecoder) << decoderErrorText(code);
        if (m_decoder)
            m_opus->decoderDestroy(m_decoder);
        m_decoder = nullptr;
        Q_EMIT error(QStringLiteral("Failed to create Opus decoder: %0").arg(decoderErrorText(code)));
    }
}

OpusDecoderFacade::~OpusDecoderFacade()
{
    qCInfo(lcAudioDecoder) << Q_FUNC_INFO;
    if (m_decoder)
        m_opus->decoderDestroy(m_decoder);
}

void OpusDecoderFacade::decode(const QByteArray &data)
{
    if (!m_decoder) {
        qCWarning(lcAudioDecoder) << Q_FUNC_INFO << "no decoder, dropping" << data.size() << "bytes";
        return;
    }
    QByteArray pcm(m_frameBytes, '\0');
    const int samples
        = m_opus->decode(m_decoder, reinterpret_cast<const unsigned char *>(data.constData()), data.size(),
                         reinterpret_cast<opus_int16 *>(pcm.data()), m_frameSize, 0);
    if (samples < 0) {
        qCCritical(lcAudioDecoder) << "Decode error:" << decoderErrorText(samples);
        Q_EMIT error(QStringLiteral("Opus decoder failed: %0").arg(decoderErrorText(samples)));
        return;
    }
    // samples counts per channel: 480 samples give 480 * 2 * 2 = 1920 bytes, so the unused half of
    // the 3840-byte buffer is cut off.
    pcm.resize(samples * m_channels * int(sizeof(opus_int16)));
    Q_EMIT decoded(pcm);
}

#include "moc_OpusDecoderFacade.cpp"
