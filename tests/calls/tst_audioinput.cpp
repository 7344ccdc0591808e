/*
 * Checks when AudioInput opens, restarts and closes capture, with a synthetic backend in place of
 * real devices. Each test makes its own AudioInput on the one shared backend, whose device list
 * and failure switches decide what an open attempt meets. The tests then compare the input's
 * signals and state with the backend's list of opened devices, where an empty name stands for the
 * system default. Some drive the input with start() and stop(), others as a call does, with
 * startUnlessMuted() and finishCall().
 */
#include "AudioInput.h"
#include "SyntheticAudioBackend.h"
#include "TestRunner.h"

#include <QtTest>

class TestAudioInput : public QObject
{
    Q_OBJECT

private:
    SyntheticAudioBackend m_devices;

private Q_SLOTS:
    // Runs before each test and each data row, so a switch set by one does not reach the next.
    // Failures set with setCaptureFails() are not undone here; the tests that use them restore
    // them through a scope guard.
    void init()
    {
        m_devices.setDevices(AudioMode::Input, {QStringLiteral("built-in"), QStringLiteral("USB")});
        m_devices.setFailOpen(false);
        m_devices.setFormatSupported(true);
    }

    void startTwiceOpensOnce()
    {
        AudioInput input(nullptr, &m_devices);
        QVERIFY(!input.micEnabled());
        // The backend outlives each test, so only the growth of this list is compared, not its
        // length.
        const int opens = m_devices.captureOpens().size();
        QSignalSpy started(&input, &AudioInput::captureStarted);
        input.start();
        input.start();
        QVERIFY(input.micEnabled());
        QCOMPARE(started.count(), 1);
        QCOMPARE(m_devices.captureOpens().size(), opens + 1);

        QSignalSpy recorded(&input, &AudioInput::recorded);
        // One block of 1000 bytes has to arrive as one signal with the same 1000 bytes.
        m_devices.feed(QString(), QByteArray(1000, 'x'));
        QCOMPARE(recorded.count(), 1);
        QCOMPARE(recorded.first().first().toByteArray().size(), 1000);

        QSignalSpy stopped(&input, &AudioInput::captureStopped);
        input.stop();
        input.stop();
        QCOMPARE(stopped.count(), 1);
        QVERIFY(!input.micEnabled());
        // Data fed after the stop must not come through: the count stays at 1.
        m_devices.feed(QString(), QByteArray(1000, 'x'));
        QCOMPARE(recorded.count(), 1);
    }

    // `opened` is the name the backend must be asked for. "USB" is in the list set by init(), so
    // it is opened as named; "Bluetooth" is not, so the default "" is expected.
    void deviceByName_data()
    {
        QTest::addColumn<QString>("preferred");
        QTest::addColumn<QString>("opened");
        QTest::newRow("a named device") << "USB"
                                        << "USB";
        QTest::newRow("no such device: the default") << "Bluetooth"
                                                     << "";
        QTest::newRow("no preference: the default") << ""
                                                    << "";
    }
    void deviceByName()
    {
        QFETCH(QString, preferred);
        QFETCH(QString, opened);
        AudioInput input(nullptr, &m_devices);
        input.setAudioInput(preferred);
        QVERIFY(!input.micEnabled()); // only remembered while stopped
        input.start();
        QCOMPARE(m_devices.captureOpens().last(), opened);
        QCOMPARE(m_devices.runningCaptures(opened), 1);
    }

    void settingRestartsARunningCapture()
    {
        AudioInput input(nullptr, &m_devices);
        input.start();
        // The spies start after the first start(), so one stop and one start are the restart
        // alone. Nothing waits here: the restart must be done when setAudioInput() returns.
        QSignalSpy stopped(&input, &AudioInput::captureStopped);
        QSignalSpy started(&input, &AudioInput::captureStarted);
        input.setAudioInput(QStringLiteral("USB"));
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(started.count(), 1);
        QCOMPARE(m_devices.captureOpens().last(), QStringLiteral("USB"));
        QCOMPARE(input.deviceName(), QStringLiteral("USB"));
    }

    void deviceChangeRestartsCapture()
    {
        AudioInput input(nullptr, &m_devices);
        // Not in the device list yet, so the default opens, but the wish is kept and acted on once
        // the device appears.
        input.setAudioInput(QStringLiteral("Headset"));
        input.start(); // the first check only fills the remembered list
        QCOMPARE(m_devices.captureOpens().last(), QString());
        QSignalSpy started(&input, &AudioInput::captureStarted);
        m_devices.setDevices(AudioMode::Input,
                             {QStringLiteral("built-in"), QStringLiteral("USB"), QStringLiteral("Headset")});
        // The new list is noticed some time later, so this waits, unlike the restart by setting.
        QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, QuorvelTest::kEventWait);
        QCOMPARE(m_devices.captureOpens().last(), QStringLiteral("Headset"));
        QVERIFY(input.micEnabled());
    }

    void deviceThatCannotOpen()
    {
        m_devices.setFailOpen(true);
        AudioInput input(nullptr, &m_devices);
        QSignalSpy started(&input, &AudioInput::captureStarted);
        // Has to precede start(), which logs the warning. Qt Test also fails the test if the
        // expected message never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be opened")));
        input.start();
        QVERIFY(!input.micEnabled());
        QCOMPARE(started.count(), 0);
    }

    void unsupportedFormatFallsBack()
    {
        // Only the format is refused, not the device, so the capture must still come up.
        m_devices.setFormatSupported(false);
        AudioInput input(nullptr, &m_devices);
        // A line for the log, not for the terminal of the demo (critical).
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("does not record|no microphone")));
        input.start();
        QVERIFY(input.micEnabled());
    }

    // A user's mute must survive the call connecting, and end with the call.
    void muteOutlivesTheConnection()
    {
        AudioInput input(nullptr, &m_devices);
        // Nothing is being recorded here, yet stop() must still count as a mute for the next
        // startUnlessMuted().
        input.stop(); // muted before the call connected
        input.startUnlessMuted();
        QVERIFY(!input.micEnabled());
        // Clears the mute, so the same call that left the microphone closed two lines above opens
        // it below.
        input.finishCall();
        input.startUnlessMuted(); // the next call
        QVERIFY(input.micEnabled());
        input.finishCall();
        QVERIFY(!input.micEnabled());
    }

    // Unmuting opens the microphone only while a call has connected: never
    // before the call was accepted, never after it ended.
    void unmuteOpensOnlyDuringACall()
    {
        AudioInput input(nullptr, &m_devices);
        QSignalSpy muted(&input, &AudioInput::mutedChanged);
        input.setMuted(true);
        input.setMuted(false);
        QVERIFY(!input.micEnabled());
        input.startUnlessMuted();
        QVERIFY(input.micEnabled());
        input.setMuted(true);
        QVERIFY(!input.micEnabled());
        input.setMuted(false);
        QVERIFY(input.micEnabled());
        input.setMuted(true);
        input.finishCall();
        input.setMuted(false);
        QVERIFY(!input.micEnabled());
        // Three mutes and three unmutes give 6. The total does not settle whether the last notice
        // comes from finishCall() or from the setMuted(false) after it.
        QCOMPARE(muted.count(), 6);
    }

    // A microphone that cannot record for a call is told of (the window says
    // so at once), and capture starts again once a device comes.
    void microphoneMissingThenBack_data()
    {
        QTest::addColumn<bool>("duringCall");
        QTest::newRow("none when the call connects") << false;
        QTest::newRow("gone while the call records") << true;
    }
    // Both rows must end in the same state: one notice of `false`, then one of `true` when a
    // device is back. They differ only in whether capture ran before the devices went.
    void microphoneMissingThenBack()
    {
        QFETCH(bool, duringCall);
        AudioInput input(nullptr, &m_devices);
        input.setAudioInput(QStringLiteral("USB"));
        QSignalSpy availability(&input, &AudioInput::availabilityChanged);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be opened")));
        // No device: the system's default records nothing either.
        const auto noMicrophone = [this] {
            // Set before the list is emptied, so that an attempt to reopen, brought on by the
            // change, already finds the default failing.
            m_devices.setCaptureFails({QString()});
            m_devices.setDevices(AudioMode::Input, {});
        };
        // A failed check returns from the test early; the guard still clears the failure for the
        // tests after it.
        const auto restore = qScopeGuard([this] { m_devices.setCaptureFails({}); });
        if (duringCall) {
            input.startUnlessMuted();
            QVERIFY(input.micEnabled());
            noMicrophone();
        } else {
            noMicrophone();
            input.startUnlessMuted();
        }
        QTRY_COMPARE_WITH_TIMEOUT(availability.count(), 1, QuorvelTest::kEventWait);
        QCOMPARE(availability.first().first().toBool(), false);
        QVERIFY(!input.isAvailable());
        QVERIFY(!input.micEnabled());

        // The default still fails at this point, so only opening "USB" by name can bring the
        // capture back. The test does not call start again: the input has to do it by itself.
        m_devices.setDevices(AudioMode::Input, {QStringLiteral("USB")});
        QTRY_COMPARE_WITH_TIMEOUT(availability.count(), 2, QuorvelTest::kEventWait);
        QCOMPARE(availability.last().first().toBool(), true);
        QVERIFY(input.micEnabled());
        QCOMPARE(m_devices.captureOpens().last(), QStringLiteral("USB"));
    }

    // A device that cannot be opened is as good as none, for the default too.
    void defaultThatCannotOpen()
    {
        m_devices.setCaptureFails({QString()});
        const auto restore = qScopeGuard([this] { m_devices.setCaptureFails({}); });
        AudioInput input(nullptr, &m_devices);
        QSignalSpy availability(&input, &AudioInput::availabilityChanged);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be opened")));
        input.startUnlessMuted();
        // Compared without waiting: the failure must be reported before startUnlessMuted()
        // returns.
        QCOMPARE(availability.count(), 1);
        QVERIFY(!input.isAvailable());
        input.finishCall();
        // The default still cannot be opened here, so the end of the call alone resets the
        // availability.
        QVERIFY(input.isAvailable());
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QUORVEL_TEST_GUILESS_MAIN(TestAudioInput)
#include "tst_audioinput.moc"
