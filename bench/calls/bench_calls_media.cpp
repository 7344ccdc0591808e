// Call media figures, offscreen and without a sound card:
//
// 1. Opus: encode and decode ten seconds of call audio through the codec
//    wrappers; prints the processor time and the real-time factor per core.
// 2. Playback: the buffering rules of call playback (adaptive start, as a
//    call uses them) replayed on a simulated clock against a simulated
//    device draining 48 kHz stereo, for steady, jittered, bursty and
//    half-rate packet arrivals; prints underruns (after the first second of
//    warm-up and in all), dropped audio and the latency from arrival to the
//    loudspeaker.
// 3. Memory: resident memory per media session with the engine the program
//    links (pion in the release build, kept on 127.0.0.1): 1, 10 and 50
//    connected calls (two sessions each, both ends in this process) carrying
//    a second of audio each way, then 200 create/connect/destroy cycles;
//    then the same for bare engine connections (no codec, no playback).
//
//   build/release/bench/calls/bench_calls_media [--cycles N]

#include "AudioBackend.h"
#include "AudioInput.h"
#include "OpusDecoderFacade.h"
#include "OpusEncoderFacade.h"
#include "PionFacade.h"
#include "PlaybackBuffer.h"
#include "SyntheticAudioBackend.h"
#include "WebRTC.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// 48,000 samples a second over 20 ms are 960 per channel; two channels of 2 bytes make 960 * 4 =
// 3840. At 192 bytes per millisecond, 3840 / 192 gives back the 20 ms.
constexpr int kFrameBytes = 3840; // 20 ms of 48 kHz stereo 16-bit
constexpr double kBytesPerMs = 192.0;

// Processor time of the calling thread alone: waiting does not count, and neither does work done
// on another thread, so only code running on the caller's own thread can be measured with it.
double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The second field of statm is the resident set in pages, taken here as 4 KiB each: 2560 pages * 4
// / 1024 = 10 MiB. An unreadable file or a missing field gives 0, which a caller cannot tell from
// a real figure.
double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLong() * 4 / 1024.0;
}

// Call-like audio: two gliding tones and a little noise, so the encoder
// neither idles on silence nor sees one pure tone.
QByteArray callAudio(int frames, quint32 seed)
{
    // The same seed yields the same samples, so figures of two runs come from identical input.
    QRandomGenerator random(seed);
    const int samples = frames * 960;
    QByteArray pcm(samples * 4, '\0');
    auto *out = reinterpret_cast<qint16 *>(pcm.data());
    for (int i = 0; i < samples; ++i) {
        const double t = i / 48000.0;
        // The tones peak at 6000 + 3000 = 9000 and the noise lies between -400 and 399, so the sum
        // stays within 9400 either way and the casts to 16 bits below cannot overflow. Raising an
        // amplitude has to keep the total under 32767.
        const double voice = 6000 * std::sin(2 * M_PI * (180 + 40 * std::sin(2 * M_PI * 0.7 * t)) * t)
            + 3000 * std::sin(2 * M_PI * (900 + 300 * std::sin(2 * M_PI * 0.3 * t)) * t);
        const double noise = random.bounded(800) - 400;
        out[2 * i] = qint16(voice + noise);
        out[2 * i + 1] = qint16(0.8 * voice + noise);
    }
    return pcm;
}

// ---- 1. Opus -------------------------------------------------------------

void benchCodec()
{
    constexpr int kSeconds = 10;
    const QByteArray pcm = callAudio(kSeconds * 50, 1);
    double best = 1e9;
    int packets = 0;
    qint64 packetBytes = 0;
    qint64 decodedBytes = 0;
    // Each run starts with a new encoder and decoder, so no codec state carries over. The counters
    // are reset too: the packet and byte figures printed are those of the last run, while the time
    // is the best of the three.
    for (int run = 0; run < 3; ++run) {
        OpusEncoderFacade encoder;
        OpusDecoderFacade decoder;
        packets = 0;
        packetBytes = 0;
        decodedBytes = 0;
        // Encoder and decoder live in this thread, so a packet emitted from within encode() is
        // decoded before encode() returns. That puts the decoding inside the timed span without an
        // event loop.
        QObject::connect(&encoder, &OpusEncoderFacade::encoded, &decoder, [&](const QByteArray &packet) {
            ++packets;
            packetBytes += packet.size();
            decoder.decode(packet);
        });
        QObject::connect(&decoder, &OpusDecoderFacade::decoded, &decoder,
                         [&](const QByteArray &out) { decodedBytes += out.size(); });
        const double start = threadCpuMs();
        // Capture hands out pieces of about 10 ms; the encoder re-frames them.
        for (int offset = 0; offset < pcm.size(); offset += 1920)
            encoder.encode(pcm.mid(offset, 1920));
        // The smallest time is kept because disturbances such as cold caches only ever add to a
        // run.
        best = std::min(best, threadCpuMs() - start);
    }
    std::printf("Opus encode+decode, %d s of 48 kHz stereo in 10 ms pieces (best of 3)\n", kSeconds);
    std::printf("  packets %d, mean packet %.0f bytes, decoded %.1f s\n", packets,
                packets ? double(packetBytes) / packets : 0.0, decodedBytes / kBytesPerMs / 1000.0);
    // Ten seconds of audio are 10,000 ms, so a best run of 100 ms of processor time prints as
    // 100x.
    std::printf("  processor time %.1f ms = %.0fx real time on one core (goal >= 50x)\n\n", best,
                kSeconds * 1000.0 / best);
}

// ---- 2. Playback on a simulated clock ------------------------------------

struct PlaybackFigures
{
    // Counts the beginnings of gaps, not their length: 40 ms of unbroken silence are one underrun
    // here and 40 in silentMsAfterWarmUp.
    int underruns = 0;
    int underrunsAfterWarmUp = 0;
    // Counted per simulated millisecond from 1000 ms on, so a gap that began at 990 adds its later
    // part here although it is not in underrunsAfterWarmUp.
    double silentMsAfterWarmUp = 0;
    double droppedMs = 0;
    double medianLatency = 0;
    double maxLatency = 0;
    int finalExtraDelay = 0;
};

// arrivals: times (ms) at which one 20 ms packet of decoded PCM arrives.
PlaybackFigures replay(const std::vector<int> &arrivals, int endMs)
{
    // The device as AudioOutput opens it: a 20,480-byte buffer, 20 ms periods,
    // drained at the sample rate once something was written.
    constexpr int kDeviceBuffer = 2 * 10240;
    constexpr int kPeriod = kFrameBytes;
    constexpr int kWarmUpMs = 1000;
    PlaybackBuffer buffer;
    buffer.start(0, 0);
    PlaybackFigures figures;
    // Bytes the simulated device holds but has not played yet. feedDevice adds to it and the drain
    // step at the top of the loop takes from it.
    double deviceFill = 0;
    bool deviceRunning = false;
    // Set from the first missed millisecond until a full one is played again, so that one gap
    // counts as one underrun.
    bool starving = false;
    qint64 written = 0;
    qint64 toDevice = 0;
    std::vector<double> latencies;
    size_t next = 0;
    // Offers the buffer the device's free space: with 7680 bytes unplayed, 20480 - 7680 = 12800.
    // The model relies on play() handing out no more than that. The device counts as running from
    // the first piece on, so the silence before playback starts is no underrun.
    const auto feedDevice = [&] {
        const QList<QByteArray> pieces = buffer.play(kDeviceBuffer - int(deviceFill), kPeriod);
        for (const QByteArray &piece : pieces) {
            deviceFill += piece.size();
            toDevice += piece.size();
            deviceRunning = true;
        }
    };
    // One step is one millisecond, and the order matters: the device drains first, so a packet
    // arriving in this step cannot rescue the millisecond already due. Arrivals come next, then
    // the timer, and the latency is sampled last, when the fill levels are settled.
    for (int now = 0; now < endMs; ++now) {
        // The device plays one millisecond.
        if (deviceRunning) {
            if (deviceFill >= kBytesPerMs) {
                deviceFill -= kBytesPerMs;
                starving = false;
            } else {
                // Less than one millisecond of audio is left: the rest is discarded and the whole
                // millisecond counts as silent.
                deviceFill = 0;
                if (!starving) {
                    ++figures.underruns;
                    if (now >= kWarmUpMs)
                        ++figures.underrunsAfterWarmUp;
                }
                starving = true;
                if (now >= kWarmUpMs)
                    figures.silentMsAfterWarmUp += 1;
            }
        }
        // Packets arriving now: written, then played at once (as write() does).
        while (next < arrivals.size() && arrivals[next] <= now) {
            // Only the number of bytes matters to the figures, so the content is filler. The
            // arrival is stamped with the simulated clock, which keeps the result independent of
            // the speed of the machine.
            buffer.write(QByteArray(kFrameBytes, '\1'), now);
            written += kFrameBytes;
            ++next;
            // Inside the loop on purpose: a burst of five packets makes five write-and-play rounds
            // within the same millisecond, not one play after five writes.
            feedDevice();
        }
        // The 10 ms play timer and the backlog check.
        if (now % 10 == 0) {
            // The device is fed before the check, so verify() sees only the backlog the device had
            // no room for.
            feedDevice();
            buffer.verify();
        }
        // The latency of audio arriving now is everything queued ahead of it, in the buffer and in
        // the device: 7680 + 11520 bytes are 19200 / 192 = 100 ms.
        if (deviceRunning && now >= kWarmUpMs)
            latencies.push_back((buffer.pendingBytes() + deviceFill) / kBytesPerMs);
    }
    // What was written but neither reached the device nor still waits must have been dropped:
    // 38400 written, 30720 passed on and 3840 pending leave 3840 bytes, or 20 ms.
    figures.droppedMs = (written - toDevice - buffer.pendingBytes()) / kBytesPerMs;
    if (!latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        // With an even number of samples this is the upper of the two middle values.
        figures.medianLatency = latencies[latencies.size() / 2];
        figures.maxLatency = latencies.back();
    }
    figures.finalExtraDelay = buffer.timeToBuffer();
    return figures;
}

void benchPlayback()
{
    constexpr int kEndMs = 30000;
    QRandomGenerator random(7);
    std::vector<int> steady, jittered, bursty, halfRate;
    for (int t = 0; t < kEndMs; t += 20)
        steady.push_back(t);
    // The running maximum keeps the arrivals sorted, which replay() needs because it stops at the
    // first packet that is not yet due. A packet of t = 0 that is 50 ms late arrives at 50; the
    // one of t = 20, 5 ms late, would arrive at 25 and is moved to 50 as well.
    int last = 0;
    for (int t = 0; t < kEndMs; t += 20) {
        // Up to 60 ms late, never overtaking the previous packet.
        last = std::max(last, t + int(random.bounded(60)));
        jittered.push_back(last);
    }
    // Five packets of 20 ms at 90, 190, 290 and so on: the mean rate equals real time, and only
    // the spacing strains the buffer.
    for (int t = 0; t < kEndMs; t += 100) {
        for (int i = 0; i < 5; ++i)
            bursty.push_back(t + 90);
    }
    // 750 packets bring 15 s of audio for 30 s of clock, so gaps are unavoidable here whatever the
    // buffering does; this case shows how they are spread and what latency remains.
    for (int t = 0; t < kEndMs; t += 40)
        halfRate.push_back(t);

    std::printf("Playback, 30 s on a simulated clock (adaptive start, 10 ms play timer)\n");
    std::printf("  %-32s %9s %11s %10s %10s %12s %10s %11s\n", "arrivals", "underruns", "after 1 s",
                "silent ms", "dropped ms", "latency med", "lat. max", "extra delay");
    const struct
    {
        const char *name;
        const std::vector<int> &arrivals;
    } cases[] = {{"steady, 20 ms", steady},
                 {"jittered, 0-60 ms late", jittered},
                 {"bursty, 5 packets per 100 ms", bursty},
                 {"half rate, 20 ms per 40 ms", halfRate}};
    for (const auto &c : cases) {
        const PlaybackFigures f = replay(c.arrivals, kEndMs);
        std::printf("  %-32s %9d %11d %10.0f %10.0f %9.0f ms %7.0f ms %8d ms\n", c.name, f.underruns,
                    f.underrunsAfterWarmUp, f.silentMsAfterWarmUp, f.droppedMs, f.medianLatency, f.maxLatency,
                    f.finalExtraDelay);
    }
    std::printf("\n");
}

// ---- 3. Memory per session -----------------------------------------------

// A device that takes every write and keeps nothing, so that the resident
// memory shows the session and not a record of what it played.
class DiscardingDevice : public QIODevice
{
public:
    using QIODevice::QIODevice;
    bool isSequential() const override { return true; }

protected:
    // The device is opened for writing only; -1 says there is nothing to read.
    qint64 readData(char *, qint64) override { return -1; }
    // Reporting the full size makes each write look complete, so the caller has no remainder to
    // keep and offer again.
    qint64 writeData(const char *, qint64 size) override { return size; }
};

// Takes the place of a sound card's stream: it hands out a discarding device and reports the same
// free space at each query, so playback is never held back by a full device and no PCM piles up in
// the session being measured.
class DiscardingPlayback : public AudioPlaybackStream
{
public:
    using AudioPlaybackStream::AudioPlaybackStream;
    void setBufferSize(int) override { }
    QIODevice *start() override
    {
        // The stream is the parent, so the device is deleted along with it. It must be open before
        // it is returned, since QIODevice refuses writes to a closed device.
        auto *device = new DiscardingDevice(this);
        device->open(QIODevice::WriteOnly);
        return device;
    }
    int bytesFree() const override { return 2 * 10240; }
    int periodSize() const override { return kFrameBytes; }
};

// Replaces only the playback side; the microphones still come from the synthetic backend, through
// which talk() feeds them.
class BenchAudioBackend : public SyntheticAudioBackend
{
public:
    AudioPlaybackStream *createPlayback(const AudioDevice &, const AudioFormat &, QObject *parent) override
    {
        return new DiscardingPlayback(parent);
    }
};

// Runs the event loop until done() holds, or returns false once timeoutMs has passed. The
// condition is tested before the clock, so one already true succeeds at once. With a condition
// that is never true it serves as a pause in which events still get handled.
template<class Done> bool waitFor(Done done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Lets objects released with deleteLater() really go before memory is read. Without a running
// exec(), processEvents() does not carry out deferred deletions, so they are sent explicitly.
// Twenty rounds with 5 ms of sleep each take at least 100 ms, enough for deletions that post
// further ones and for other threads to wind down.
void settle()
{
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// One call: two media sessions whose signalling is carried directly.
struct Call
{
    // The connections capture this, so a Call must stay at its address: it is built on the stack
    // or held by a unique_ptr, never moved. What one end signals through callSDP goes straight
    // into the other's handlePeerMessage, in place of a server.
    Call(AudioInput *callerMic, AudioInput *calleeMic, QJsonObject *ice)
        : caller(callerMic, ice)
        , callee(calleeMic, ice)
    {
        QObject::connect(&caller, &Calls::WebRTC::callSDP, &callee,
                         [this](const QString &id, const QString &data, const QString &) {
                             callee.handlePeerMessage(id, data);
                         });
        QObject::connect(&callee, &Calls::WebRTC::callSDP, &caller,
                         [this](const QString &id, const QString &data, const QString &) {
                             caller.handlePeerMessage(id, data);
                         });
        QObject::connect(&caller, &Calls::WebRTC::connectionEstablished, [this] { ++up; });
        QObject::connect(&callee, &Calls::WebRTC::connectionEstablished, [this] { ++up; });
        QObject::connect(caller.decoder(), &OpusDecoderFacade::decoded, &caller,
                         [this](const QByteArray &pcm) { heard += pcm.size(); });
        QObject::connect(callee.decoder(), &OpusDecoderFacade::decoded, &callee,
                         [this](const QByteArray &pcm) { heard += pcm.size(); });
    }

    Calls::WebRTC caller;
    Calls::WebRTC callee;
    // Counts both ends together, so a call is taken as connected at 2.
    int up = 0;
    // PCM bytes decoded at both ends together; the table therefore divides by two to get the
    // seconds per direction.
    qint64 heard = 0;
};

// One bare engine connection pair, driven through the facade.
struct EnginePair
{
    // Offer and answer both leave through the answerReply signal; which one it is follows from the
    // sender. A candidate may turn up before the other side has its remote description, so
    // candidates are queued and flush() delivers them once the flag for that side is set.
    explicit EnginePair(QJsonObject *ice)
        : offerer(ice, 2)
        , answerer(ice, 2)
    {
        QObject::connect(&offerer, &PionFacade::answerReply, &answerer, [this](const QString &offer) {
            answerer.answer(offer);
            answererHasRemote = true;
            flush();
        });
        QObject::connect(&answerer, &PionFacade::answerReply, &offerer, [this](const QString &answer) {
            offerer.setAnswer(answer);
            offererHasRemote = true;
            flush();
        });
        QObject::connect(&offerer, &PionFacade::iceCandidate, &offerer, [this](const QString &candidate) {
            toAnswerer.append(candidate);
            flush();
        });
        QObject::connect(&answerer, &PionFacade::iceCandidate, &answerer, [this](const QString &candidate) {
            toOfferer.append(candidate);
            flush();
        });
        QObject::connect(&offerer, &PionFacade::stateChanged, [this](int state) { up += state == 3; });
        QObject::connect(&answerer, &PionFacade::stateChanged, [this](int state) { up += state == 3; });
    }
    void flush()
    {
        if (answererHasRemote) {
            // The list is emptied before the loop runs, so a candidate that arrives during
            // addIceCandidate() lands in a fresh list: it is neither lost nor delivered twice, and
            // the list being walked does not change.
            for (const QString &candidate : std::exchange(toAnswerer, {}))
                answerer.addIceCandidate(candidate);
        }
        if (offererHasRemote) {
            for (const QString &candidate : std::exchange(toOfferer, {}))
                offerer.addIceCandidate(candidate);
        }
    }

    PionFacade offerer;
    PionFacade answerer;
    QStringList toAnswerer;
    QStringList toOfferer;
    bool answererHasRemote = false;
    bool offererHasRemote = false;
    int up = 0;
};

// One pair of microphones is shared by all calls of the run and has to outlive them, as each Call
// gets plain pointers to it.
struct Microphones
{
    explicit Microphones(AudioBackend *devices)
        : caller(nullptr, devices)
        , callee(nullptr, devices)
    {
        // The names must match those set on the backend in main() and those used with feed().
        caller.setAudioInput(QStringLiteral("caller-mic"));
        callee.setAudioInput(QStringLiteral("callee-mic"));
    }
    AudioInput caller;
    AudioInput callee;
};

// Feeds one second of audio to both microphones in 20 ms steps of wall time.
void talk(SyntheticAudioBackend &devices, const QByteArray &second)
{
    // The deadlines count from the start, not from the previous frame, so delays do not add up: if
    // frame 0 is done only at 23 ms, frame 1 still ends at 40. The 50 frames take one second,
    // during which events keep being handled.
    QElapsedTimer clock;
    clock.start();
    for (int frame = 0; frame < 50; ++frame) {
        const QByteArray piece = second.mid(frame * kFrameBytes, kFrameBytes);
        devices.feed(QStringLiteral("caller-mic"), piece);
        devices.feed(QStringLiteral("callee-mic"), piece);
        while (clock.elapsed() < (frame + 1) * 20) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
    }
}

void benchSessions(BenchAudioBackend &devices, int cycles)
{
    // With no ICE servers listed, only the machine's own addresses can serve as candidates, so the
    // connections need no outside server. The object is passed on by pointer and outlives the
    // calls and pairs made below.
    QJsonObject ice {{"iceServers", QJsonArray()}};
    const QByteArray second = callAudio(50, 3);
    Microphones microphones(&devices);

    std::printf("Memory per media session (engine linked: %s; both ends of each call in this process)\n",
                qEnvironmentVariableIsSet("QUORVEL_RTC_LOOPBACK_ONLY") ? "kept on 127.0.0.1" : "any address");
    // A first call warms up the engine's runtime, Opus and Qt's thread pools.
    {
        Call warmUp(&microphones.caller, &microphones.callee, &ice);
        warmUp.caller.callUser(QStringLiteral("warm-up"));
        waitFor([&] { return warmUp.up >= 2; }, 20000);
        talk(devices, second);
    }
    // The warm-up call must be gone before the first baseline is read, or its release would lower
    // the growth of the first row.
    settle();

    std::printf("  %6s %9s %12s %14s %12s %10s\n", "calls", "sessions", "connect ms", "heard s/call",
                "RSS growth", "per session");
    for (int calls : {1, 10, 50}) {
        // Read anew for each row, because memory freed by the previous row may stay resident and
        // would otherwise be charged to this one.
        const double before = residentMiB();
        std::vector<std::unique_ptr<Call>> open;
        QElapsedTimer clock;
        clock.start();
        // All calls are started before any is waited for, so the connect time runs from the first
        // creation until the last call is up, not per call.
        for (int i = 0; i < calls; ++i) {
            open.push_back(std::make_unique<Call>(&microphones.caller, &microphones.callee, &ice));
            open.back()->caller.callUser(QStringLiteral("invite-%1").arg(i));
        }
        const bool connected = waitFor(
            [&] {
                return std::all_of(open.begin(), open.end(), [](const auto &call) { return call->up >= 2; });
            },
            60000);
        // Taken before talk(), which would add its full second.
        const qint64 connectMs = clock.elapsed();
        talk(devices, second);
        waitFor([] { return false; }, 300); // last packets in flight
        qint64 heard = 0;
        for (const auto &call : open)
            heard += call->heard;
        // Read while the calls are still open and after audio has flowed, so memory the codecs and
        // playback take on first use is included.
        const double grown = residentMiB() - before;
        // Heard seconds, worked through: 10 calls have 20 ends; if each decodes 192,000 bytes,
        // that is 3,840,000 / 192 / 1000 = 20 s, and / 10 / 2 gives 1.00. Growth is divided by the
        // sessions, two per call.
        std::printf("  %6d %9d %12lld %14.2f %9.1f MiB %6.2f MiB%s\n", calls, 2 * calls, connectMs,
                    heard / kBytesPerMs / 1000.0 / calls / 2, grown, grown / (2 * calls),
                    connected ? "" : "  (not every call connected)");
        // The sessions go before the microphones they share are told that the call is over;
        // settle() then clears what was only scheduled for deletion, ahead of the next baseline.
        open.clear();
        microphones.caller.finishCall();
        microphones.callee.finishCall();
        settle();
    }

    const double start = residentMiB();
    std::printf("  %d create/connect/destroy cycles of one call, resident memory after:", cycles);
    int failed = 0;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        {
            Call call(&microphones.caller, &microphones.callee, &ice);
            call.caller.callUser(QStringLiteral("cycle-%1").arg(cycle));
            // A cycle that does not connect within 20 s is counted and still torn down like the
            // others, so the number of cycles behind the memory figures stays the same.
            if (!waitFor([&] { return call.up >= 2; }, 20000))
                ++failed;
            // Five frames, 100 ms of audio, handed over at once without pacing: enough to send
            // some audio through the session without waiting in real time.
            devices.feed(QStringLiteral("caller-mic"), second.left(5 * kFrameBytes));
            devices.feed(QStringLiteral("callee-mic"), second.left(5 * kFrameBytes));
            QCoreApplication::processEvents();
        }
        microphones.caller.finishCall();
        microphones.callee.finishCall();
        // Deferred deletions would pile up over the cycles and look like growth. A full settle()
        // here would cost at least 100 ms per cycle, so it runs once after the loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Prints about four times: 200 cycles report at 50, 100, 150 and 200. Below four cycles
        // the quarter is 0, and the fallback of 1 avoids a division by zero and reports each
        // cycle.
        if (cycle % (cycles / 4 ? cycles / 4 : 1) == 0)
            std::printf(" %d: %+.1f MiB", cycle, residentMiB() - start);
    }
    settle();
    std::printf(" (settled %+.1f MiB)%s\n", residentMiB() - start,
                failed ? qPrintable(QStringLiteral(", %1 did not connect").arg(failed)) : "");

    std::printf("  bare engine connections (facade only, no codec or playback):\n");
    std::printf("  %6s %12s %12s %14s\n", "pairs", "connect ms", "RSS growth", "per connection");
    for (int pairs : {1, 10, 50}) {
        const double before = residentMiB();
        std::vector<std::unique_ptr<EnginePair>> open;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < pairs; ++i) {
            open.push_back(std::make_unique<EnginePair>(&ice));
            open.back()->offerer.offer();
        }
        const bool connected = waitFor(
            [&] {
                return std::all_of(open.begin(), open.end(), [](const auto &pair) { return pair->up >= 2; });
            },
            60000);
        const qint64 connectMs = clock.elapsed();
        // The same 300 ms pause as for the calls, so both tables read memory a like time after
        // connecting, but no audio is sent here.
        waitFor([] { return false; }, 300);
        const double grown = residentMiB() - before;
        std::printf("  %6d %12lld %9.1f MiB %10.2f MiB%s\n", pairs, connectMs, grown, grown / (2 * pairs),
                    connected ? "" : "  (not every pair connected)");
        open.clear();
        settle();
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // Settings of this run stay in a temporary folder; the engine stays on 127.0.0.1.
    QTemporaryDir home;
    // The environment is set before QApplication is constructed, as Qt picks its platform plugin
    // then. The folder is declared first, so it outlives the application and is removed last.
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("QUORVEL_RTC_LOOPBACK_ONLY", "1");
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Only info and debug messages are muted, to keep the tables readable; warnings still show.
    QLoggingCategory::setFilterRules(QStringLiteral("quorvel.*.info=false\nquorvel.*.debug=false"));
    int cycles = 200;
    const QStringList arguments = app.arguments();
    const int at = arguments.indexOf(QStringLiteral("--cycles"));
    // Without a value after --cycles the default of 200 stays. A value that is no number converts
    // to 0 and is raised to 1.
    if (at > 0 && at + 1 < arguments.size())
        cycles = std::max(1, arguments.at(at + 1).toInt());

    benchCodec();
    benchPlayback();

    // Installed before any session exists, and uninstalled before this local object is destroyed,
    // so that no installed backend outlives its object. The codec and playback parts need no
    // device and run before it.
    BenchAudioBackend devices;
    devices.setDevices(AudioMode::Input, {"caller-mic", "callee-mic"});
    devices.setDevices(AudioMode::Output, {"speaker"});
    AudioBackend::install(&devices);
    benchSessions(devices, cycles);
    AudioBackend::install(nullptr);
    // The figures are for reading: a missed goal or a failed connection does not change the exit
    // code.
    return 0;
}
