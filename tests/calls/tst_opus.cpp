/*
 * Checks the Opus encoder and decoder facades, first each alone and then joined. Raw PCM goes into
 * the encoder in pieces of varying size and leaves as packets through its encoded signal, while
 * the decoder gets packets that libopus made directly, so an error in one facade can't hide in the
 * other. The last test connects the two by signal and slot and looks at the sound that comes out.
 * The size used throughout is a 20 ms frame: 960 samples, two channels and two bytes each, so 3840
 * bytes.
 */
#include "OpusDecoderFacade.h"
#include "OpusEncoderFacade.h"
#include "TestRunner.h"

#include <QtTest>

#include <opus.h>

namespace {

// PCM of a stereo tone, frames of 48 kHz.
QByteArray tone(int samplesPerChannel)
{
    // Four bytes per step: one qint16 for the left and one for the right channel, with the same
    // value in both.
    QByteArray pcm(samplesPerChannel * 4, '\0');
    auto *samples = reinterpret_cast<qint16 *>(pcm.data());
    for (int i = 0; i < samplesPerChannel; ++i)
        samples[2 * i] = samples[2 * i + 1] = qint16(8000 * std::sin(2 * M_PI * 440 * i / 48000.0));
    return pcm;
}

// A packet of the given length in samples per channel, made by libopus itself.
QByteArray packetOf(int samplesPerChannel)
{
    // opus_encode takes only the frame lengths Opus defines, so the callers pass 480, 960 or 1920
    // samples: 10, 20 or 40 ms at 48 kHz.
    int error = 0;
    OpusEncoder *encoder = opus_encoder_create(48000, 2, OPUS_APPLICATION_AUDIO, &error);
    const QByteArray pcm = tone(samplesPerChannel);
    unsigned char out[4000];
    const int length = opus_encode(encoder, reinterpret_cast<const opus_int16 *>(pcm.constData()),
                                   samplesPerChannel, out, sizeof out);
    opus_encoder_destroy(encoder);
    return QByteArray(reinterpret_cast<const char *>(out), length);
}

} // namespace

class TestOpus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void encoderReframes_data()
    {
        QTest::addColumn<QList<int>>("writes");
        QTest::addColumn<int>("packets");
        QTest::addColumn<int>("pending");
        QTest::newRow("one byte short of a frame") << QList<int> {3839} << 0 << 3839;
        QTest::newRow("the missing byte completes it") << QList<int> {3839, 1} << 1 << 0;
        QTest::newRow("two frames and a remainder") << QList<int> {7680 + 100} << 2 << 100;
        // 4000 bytes in all: the fourth write passes 3840, and 4000 - 3840 = 160 bytes wait for
        // the next frame.
        QTest::newRow("small pieces add up") << QList<int> {1000, 1000, 1000, 1000} << 1 << 160;
        QTest::newRow("nothing") << QList<int> {0} << 0 << 0;
    }
    void encoderReframes()
    {
        QFETCH(QList<int>, writes);
        QFETCH(int, packets);
        QFETCH(int, pending);
        OpusEncoderFacade encoder;
        QVERIFY(encoder.isValid());
        QSignalSpy encoded(&encoder, &OpusEncoderFacade::encoded);
        // 16000 bytes, more than the 7780 of the longest row, so mid() never runs short.
        const QByteArray pcm = tone(4000);
        int offset = 0;
        for (int size : writes) {
            encoder.encode(pcm.mid(offset, size));
            offset += size;
        }
        QCOMPARE(encoded.count(), packets);
        QCOMPARE(encoder.pendingBytes(), pending);
        for (const QList<QVariant> &packet : encoded) {
            QVERIFY(!packet.first().toByteArray().isEmpty());
            QVERIFY(packet.first().toByteArray().size() <= 4096);
        }
    }

    void decoderSizes_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<int>("bytes");
        QTest::newRow("20 ms") << packetOf(960) << 3840;
        QTest::newRow("10 ms") << packetOf(480) << 1920;
        QTest::newRow("empty: a concealed lost frame") << QByteArray() << 3840;
        // -1 marks a row that must end in the error signal instead of PCM.
        QTest::newRow("40 ms does not fit") << packetOf(1920) << -1;
    }
    void decoderSizes()
    {
        QFETCH(QByteArray, packet);
        QFETCH(int, bytes);
        OpusDecoderFacade decoder;
        QSignalSpy decoded(&decoder, &OpusDecoderFacade::decoded);
        QSignalSpy errors(&decoder, &OpusDecoderFacade::error);
        if (bytes < 0)
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("Decode error:")));
        decoder.decode(packet);
        if (bytes < 0) {
            QCOMPARE(decoded.count(), 0);
            QCOMPARE(errors.count(), 1);
            QVERIFY(errors.first().first().toString().startsWith(QStringLiteral("Opus decoder failed: ")));
        } else {
            QCOMPARE(errors.count(), 0);
            QCOMPARE(decoded.count(), 1);
            QCOMPARE(decoded.first().first().toByteArray().size(), bytes);
        }
    }

    void roundTripKeepsTheSound()
    {
        OpusEncoderFacade encoder;
        OpusDecoderFacade decoder;
        connect(&encoder, &OpusEncoderFacade::encoded, &decoder, &OpusDecoderFacade::decode);
        QByteArray out;
        // The size is compared right after encode() returns, so the whole chain has to run
        // synchronously in this thread.
        connect(&decoder, &OpusDecoderFacade::decoded, this, [&out](const QByteArray &pcm) { out += pcm; });
        encoder.encode(tone(960 * 10));
        QCOMPARE(out.size(), 3840 * 10);
        // Loud after the codec's start-up, not silence.
        const auto *samples = reinterpret_cast<const qint16 *>(out.constData());
        int peak = 0;
        // Interleaved samples of frames 5 to 9, indices 9600 to 19199. The limit of 4000 is half
        // the tone's amplitude of 8000.
        for (int i = 960 * 2 * 5; i < 960 * 2 * 10; ++i)
            peak = qMax(peak, qAbs(int(samples[i])));
        QVERIFY2(peak > 4000, qPrintable(QString::number(peak)));
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestOpus)
#include "tst_opus.moc"
