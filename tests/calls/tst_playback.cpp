/*
 * Tests the playback side in two layers. PlaybackBuffer is driven directly: start() sets the
 * delay, write() adds PCM with a time in milliseconds given by the test, and play() hands out
 * pieces for the room the device has, so no real clock is involved. AudioOutput is then run with a
 * synthetic backend; it works on its own thread, so those tests poll for what was played or
 * reported.
 */
#include "AudioOutput.h"
#include "PlaybackBuffer.h"
#include "SyntheticAudioBackend.h"
#include "TestRunner.h"

#include <QtTest>

namespace {

// 20 ms of sound at 192000 bytes per second (48 kHz, two channels, two bytes).
constexpr int kPeriod = 3840;
// 20480 / 3840 is a little over 5, so five whole periods fit and the remaining 1280 bytes of room
// stay unused.
constexpr int kRoomy = 20480; // the device's buffer: five periods free

// Total bytes of the pieces from one play() call, whatever their number.
int written(const QList<QByteArray> &pieces)
{
    int total = 0;
    for (const QByteArray &piece : pieces)
        total += piece.size();
    return total;
}

} // namespace

class TestPlayback : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sizes()
    {
        QCOMPARE(PlaybackBuffer::bytesFor(0), 0);
        QCOMPARE(PlaybackBuffer::bytesFor(100), 19200);
        QCOMPARE(PlaybackBuffer::bytesFor(1000), 192000);
    }

    void writeBeforeStartIsDropped()
    {
        PlaybackBuffer buffer;
        // Nothing is kept before start(), so sound from before the start can't be heard late.
        buffer.write(QByteArray(1000, 'x'), 0);
        QCOMPARE(buffer.pendingBytes(), 0);
        QVERIFY(buffer.play(kRoomy, kPeriod).isEmpty());
    }

    void fixedDelayThreshold()
    {
        PlaybackBuffer buffer;
        buffer.start(100, 0);
        QCOMPARE(buffer.startThreshold(), 19200);
        // One second of backlog plus the fixed delay itself, 211200 bytes. Without the second part
        // a long delay would use up much of the room before sound is dropped.
        QCOMPARE(buffer.dropThreshold(), 192000 + 19200);

        // 10000 bytes are less than the threshold of 19200, so play() holds them back. The second
        // write makes 20000 and playing starts with five periods, 19200 bytes, which leaves 800.
        buffer.write(QByteArray(10000, 'a'), 0);
        QVERIFY(buffer.play(kRoomy, kPeriod).isEmpty()); // still filling
        QVERIFY(buffer.isBuffering());

        buffer.write(QByteArray(10000, 'b'), 0);
        const QList<QByteArray> first = buffer.play(kRoomy, kPeriod);
        QCOMPARE(first.size(), 5);
        QCOMPARE(written(first), 5 * kPeriod);
        QVERIFY(!buffer.isBuffering());
        // Below the threshold, but playing: the rest goes out.
        QCOMPARE(written(buffer.play(kRoomy, kPeriod)), 20000 - 5 * kPeriod);
        // Running empty puts the buffer back into the filling state, so the threshold applies
        // again before the next sound.
        QVERIFY(buffer.play(kRoomy, kPeriod).isEmpty());
        QVERIFY(buffer.isBuffering());
    }

    void noRoomWritesNothing()
    {
        PlaybackBuffer buffer;
        buffer.start(0, 0);
        buffer.write(QByteArray(8000, 'a'), 0);
        // One byte less than a period is no room at all, and a period of zero gives nothing
        // either. In both cases the data stays in the buffer for a later call.
        QVERIFY(buffer.play(kPeriod - 1, kPeriod).isEmpty());
        QVERIFY(buffer.play(kRoomy, 0).isEmpty());
        QCOMPARE(buffer.pendingBytes(), 8000);
    }

    void backlogIsDropped_data()
    {
        QTest::addColumn<int>("timeToBuffer");
        QTest::addColumn<int>("pending");
        QTest::addColumn<int>("left");
        // 191996 is one stereo sample pair, 4 bytes, under the limit. The next row shows that
        // reaching the limit exactly already drops, and that the whole backlog goes and not just
        // the excess.
        QTest::newRow("just below one second") << 0 << 191996 << 191996;
        QTest::newRow("one second") << 0 << 192000 << 0;
        QTest::newRow("fixed delay adds its own") << 100 << 192000 << 192000;
        // 192000 + 19200 = 211200, the limit with a delay of 100 ms.
        QTest::newRow("fixed delay, past both") << 100 << 211200 << 0;
    }
    void backlogIsDropped()
    {
        QFETCH(int, timeToBuffer);
        QFETCH(int, pending);
        QFETCH(int, left);
        PlaybackBuffer buffer;
        buffer.start(timeToBuffer, 0);
        buffer.write(QByteArray(pending, 'a'), 0);
        buffer.verify();
        QCOMPARE(buffer.pendingBytes(), left);
    }

    void warmUpLearnsMarginInSteps()
    {
        PlaybackBuffer buffer;
        buffer.start(0, 0);
        // Each pass finds less than the device could take: an underrun.
        buffer.write(QByteArray(400, 'a'), 0);
        QCOMPARE(written(buffer.play(kRoomy, kPeriod)), 400);
        QCOMPARE(buffer.learnedMargin(), 19200);
        QCOMPARE(buffer.startThreshold(), 19200);
        // Less than the learned threshold waits.
        buffer.write(QByteArray(19196, 'a'), 0);
        QVERIFY(buffer.play(kRoomy, kPeriod).isEmpty());
        buffer.write(QByteArray(4, 'a'), 0);
        // The room of 204800 bytes is more than the 19200 waiting, so this pass is an underrun too
        // and adds the second step.
        QCOMPARE(written(buffer.play(kRoomy * 10, kPeriod)), 19200);
        QCOMPARE(buffer.learnedMargin(), 38400);
    }

    void marginNeverPassesOneSecond()
    {
        PlaybackBuffer buffer;
        buffer.start(0, 0);
        // Writes just enough to pass the current threshold, then offers far more room than there
        // is data, so that each pass underruns. The minimum of 4 bytes keeps the writes from being
        // empty while the threshold is zero. The count of 30 ends the loop if warm-up never does.
        for (int i = 0; i < 30 && buffer.inWarmUp(); ++i) {
            buffer.write(QByteArray(qMax(4, buffer.startThreshold()), 'a'), 0);
            buffer.play(kRoomy * 100, kPeriod);
        }
        QVERIFY(buffer.learnedMargin() <= 192000);
        QVERIFY(buffer.learnedMargin() >= 19200);
        QVERIFY(!buffer.inWarmUp());
        // After warm-up no underrun raises it.
        const int margin = buffer.learnedMargin();
        buffer.write(QByteArray(buffer.startThreshold(), 'a'), 0);
        buffer.play(kRoomy * 100, kPeriod);
        QCOMPARE(buffer.learnedMargin(), margin);
    }

    void slowArrivalRaisesDelayThenFullRateClearsIt()
    {
        PlaybackBuffer buffer;
        buffer.start(0, 0);
        buffer.write(QByteArray(192000, 'w'), 0); // the whole warm-up at once
        QVERIFY(!buffer.inWarmUp());
        // The times are in milliseconds and each write falls 500 ms after the last. Real time
        // needs 96000 bytes in such a window, so 48000 is half the rate.
        qint64 now = 500;
        buffer.write(QByteArray(48000, 'h'), now); // measures the warm-up window: full rate
        QCOMPARE(buffer.timeToBuffer(), 0);
        QList<int> delays;
        for (int i = 0; i < 12; ++i) {
            now += 500;
            buffer.write(QByteArray(48000, 'h'), now); // half the real-time rate
            delays.append(buffer.timeToBuffer());
        }
        // Each slow window adds 100 ms, and from the tenth on the delay stays at its limit of 1000
        // ms.
        QCOMPARE(delays, (QList<int> {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1000, 1000}));
        QCOMPARE(buffer.startThreshold(), PlaybackBuffer::bytesFor(1000));

        now += 500;
        // A write is judged by the window that ended before it, so a change of rate shows one
        // write later. That is why the delay falls to zero only at the second full-rate write.
        buffer.write(QByteArray(96000, 'f'), now); // still judged on the half-rate window
        QCOMPARE(buffer.timeToBuffer(), 1000);
        now += 500;
        buffer.write(QByteArray(96000, 'f'), now);
        QCOMPARE(buffer.timeToBuffer(), 0);
        QCOMPARE(buffer.startThreshold(), buffer.learnedMargin());
        QCOMPARE(buffer.pendingBytes(), 96000); // the backlog went, the new data stays
    }

    void outputPlaysOnItsThread()
    {
        SyntheticAudioBackend devices;
        devices.setDevices(AudioMode::Output, {QStringLiteral("speaker")});
        // Has no parent and is given up through release() instead of delete, because the object
        // works on another thread.
        auto *output = new AudioOutput(nullptr, &devices);
        output->write(QByteArray(100, 'x')); // before the start: dropped
        output->start(AudioDevice {QStringLiteral("speaker"), false}, 0);
        const QByteArray pcm(3840, 'p');
        output->write(pcm);
        // Equality with pcm alone also proves that the 100 bytes written before the start were not
        // played.
        QTRY_COMPARE(devices.played(QStringLiteral("speaker")), pcm);
        AudioOutput::release(output);
    }

    // A machine without a sound device (the demo on a virtual screen) put a
    // critical line without a hint into the terminal after each call: the
    // log says what a person can do, at warning level.
    void unsupportedOutputIsExplainedInTheLog_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("said");
        QTest::newRow("no device") << QString() << "no sound output device";
        QTest::newRow("a device without the format") << "speaker"
                                                     << "\"speaker\" does not play";
    }
    void unsupportedOutputIsExplainedInTheLog()
    {
        QFETCH(QString, device);
        QFETCH(QString, said);
        SyntheticAudioBackend devices;
        devices.setDevices(AudioMode::Output, {QStringLiteral("speaker")});
        devices.setFormatSupported(false);
        auto *output = new AudioOutput(nullptr, &devices);
        // Registered before start(), which triggers the warning. The text is escaped to be matched
        // literally, and it needs to be only a part of the message.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(said)));
        output->start(AudioDevice {device, device.isEmpty()}, 0);
        const QByteArray pcm(3840, 'p');
        output->write(pcm);
        // The warning does not stop the output: the sound still reaches the backend, even for the
        // device with an empty name.
        QTRY_COMPARE(devices.played(device), pcm);
        AudioOutput::release(output);
    }

    void outputThatCannotOpenReportsIt()
    {
        SyntheticAudioBackend devices;
        devices.setFailOpen(true);
        auto *output = new AudioOutput(nullptr, &devices);
        // Created before start(), since a failure may be reported at once from the other thread.
        QSignalSpy errors(output, &AudioOutput::error);
        output->start(AudioDevice {QString(), true}, 0);
        // The output lives on its own thread: the error may come before any wait starts.
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, QuorvelTest::kEventWait);
        QCOMPARE(errors.first().first().toString(), QStringLiteral("Failed to open output audio device"));
        // Sound written after the failed open must go nowhere, which the last line checks.
        output->write(QByteArray(3840, 'x'));
        AudioOutput::release(output);
        QCOMPARE(devices.played(QString()), QByteArray());
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestPlayback)
#include "tst_playback.moc"
