#include "platform/qt-quick/audio_processor.h"
#include "platform/qt-quick/audio_worker.h"

#include "platform/qt-quick/tests/audio_processor_test_access.h"
#include "platform/qt-quick/tests/fake_audio_output.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

namespace fenk::qtquick {

struct AudioWorkerTestAccess {
    static std::uint64_t idleTransitions(const FenkQtQuickAudioWorker& worker) { return worker.m_idleTransitions; }
    static bool sinkOpen(const FenkQtQuickAudioWorker& worker) { return worker.m_sink != nullptr; }
    static std::int64_t pendingBytes(const FenkQtQuickAudioWorker& worker) { return worker.pendingReadableBytes(); }
    // The meters read the format of the open device; these tests set it
    // without one.
    static void setSinkFormat(FenkQtQuickAudioWorker& worker, const QAudioFormat& format)
    {
        worker.m_sinkFormat = format;
    }
    static QVariantList& meterLevels(FenkQtQuickAudioWorker& worker) { return worker.m_meterLevels; }
    static void setSpectralMeterEnabled(FenkQtQuickAudioWorker& worker, bool enabled)
    {
        worker.m_spectralMeterEnabled = enabled;
    }
    static void setIdleTransitions(FenkQtQuickAudioWorker& worker, std::uint64_t count)
    {
        worker.m_idleTransitions = count;
    }
};

namespace {

using testing::FakeOutputBackend;
using testing::FakeOutputRecord;

constexpr double kPi = 3.14159265358979323846;

QAudioFormat formatOf(int rate, int channels, QAudioFormat::SampleFormat sampleFormat)
{
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleFormat(sampleFormat);
    return format;
}

// A 440 Hz sine block at half scale; `index` continues the phase.
QAudioBuffer sineBlock(int rate, int channels, int frames, QAudioFormat::SampleFormat sampleFormat = QAudioFormat::Float,
                       int index = 0)
{
    const QAudioFormat format = formatOf(rate, channels, sampleFormat);
    QByteArray bytes(static_cast<qsizetype>(frames) * channels * format.bytesPerSample(), Qt::Uninitialized);
    for (int frame = 0; frame < frames; ++frame) {
        const double value = 0.5 * std::sin(2 * kPi * 440.0 * (index * frames + frame) / rate);
        for (int channel = 0; channel < channels; ++channel) {
            const int sample = frame * channels + channel;
            switch (sampleFormat) {
            case QAudioFormat::UInt8:
                reinterpret_cast<quint8*>(bytes.data())[sample] = static_cast<quint8>(std::lround(128 + value * 127));
                break;
            case QAudioFormat::Int16:
                reinterpret_cast<qint16*>(bytes.data())[sample] = static_cast<qint16>(std::lround(value * 32767));
                break;
            default:
                reinterpret_cast<float*>(bytes.data())[sample] = static_cast<float>(value);
            }
        }
    }
    return QAudioBuffer(bytes, format, static_cast<qint64>(index) * frames * 1'000'000 / rate);
}

// One deck's worker driven by hand on the test thread: the test queues
// blocks as the admission would, calls consumeHandoff and pump itself and
// plays the fake device, so nothing depends on timers.
struct Deck {
    std::shared_ptr<FakeOutputRecord> record = std::make_shared<FakeOutputRecord>();
    std::shared_ptr<AudioHandoff> handoff = std::make_shared<AudioHandoff>();
    std::shared_ptr<DeckPlayout> playout = std::make_shared<DeckPlayout>();
    std::unique_ptr<FenkQtQuickAudioWorker> worker;
    QStringList errors;
    int drained = 0;
    bool sinkOpenAtDrain = true;
    int wakes = 0;

    Deck()
    {
        handoff->wake = [this] { ++wakes; };
        worker = std::make_unique<FenkQtQuickAudioWorker>(handoff, nullptr,
                                                          std::make_shared<FakeOutputBackend>(record), playout);
        QObject::connect(worker.get(), &FenkQtQuickAudioWorker::routeError, worker.get(),
                         [this](const QString& message, qulonglong) { errors << message; });
        QObject::connect(worker.get(), &FenkQtQuickAudioWorker::drained, worker.get(), [this](qulonglong) {
            ++drained;
            sinkOpenAtDrain = AudioWorkerTestAccess::sinkOpen(*worker);
        });
    }

    void queue(const QAudioBuffer& block)
    {
        std::lock_guard lock(handoff->mutex);
        handoff->queue.push_back({block, std::chrono::steady_clock::now()});
        handoff->queuedBytes += block.byteCount();
        handoff->queuedDurationMicroseconds += block.duration();
    }
    void feed(const QAudioBuffer& block)
    {
        queue(block);
        worker->consumeHandoff();
    }
    void requestFinish()
    {
        {
            std::lock_guard lock(handoff->mutex);
            handoff->finishPending = true;
        }
        worker->consumeHandoff();
    }
    void newGeneration()
    {
        {
            std::lock_guard lock(handoff->mutex);
            ++handoff->generation;
            handoff->resetPending = true;
        }
        worker->consumeHandoff();
    }
    void setTransport(const QString& state)
    {
        {
            std::lock_guard lock(handoff->mutex);
            handoff->controls.transportState = state;
            handoff->controlsPending = true;
        }
        worker->consumeHandoff();
    }
    testing::FakeSink* sink()
    {
        std::lock_guard lock(record->mutex);
        return record->current;
    }
    // The device plays `frames`, then the worker tops it up.
    void playFor(int frames)
    {
        if (testing::FakeSink* current = sink())
            current->play(frames);
        worker->pump();
    }
    std::size_t heardSamples()
    {
        std::lock_guard lock(record->mutex);
        return record->heard.size();
    }
    // Plays until drained (or a bound on steps), 10 ms at a time.
    void playToDrain(int rate)
    {
        for (int step = 0; step < 2'000 && drained == 0; ++step)
            playFor(rate / 100);
    }
};

// The stages of the output worker against the fake device.
TEST(FenkQtQuickAudioWorker, OpensFeedsAndDrainsTheDevice)
{
    struct Case {
        const char* name;
        std::function<void(Deck&)> run;
    };
    const Case cases[] = {
        {"a 48 kHz float stream opens one sink with a 60 ms buffer and keeps it",
         [](Deck& deck) {
             for (int i = 0; i < 20; ++i) {
                 deck.feed(sineBlock(48'000, 2, 1'024, QAudioFormat::Float, i));
                 deck.playFor(1'024);
             }
             EXPECT_EQ(deck.record->sinksOpened, 1);
             EXPECT_EQ(deck.record->lastBufferSize, 48'000 * 2 * 4 * 60 / 1000);
             EXPECT_EQ(deck.record->lastFormat.sampleFormat(), QAudioFormat::Float);
             EXPECT_GT(deck.heardSamples(), 0u);
             EXPECT_TRUE(deck.errors.isEmpty());
         }},
        {"a change to 44.1 kHz mid-stream reopens the sink",
         [](Deck& deck) {
             deck.feed(sineBlock(48'000, 2, 1'024));
             deck.feed(sineBlock(48'000, 2, 1'024, QAudioFormat::Float, 1));
             deck.feed(sineBlock(44'100, 2, 1'024));
             EXPECT_EQ(deck.record->sinksOpened, 2);
             EXPECT_EQ(deck.record->lastFormat.sampleRate(), 44'100);
             EXPECT_EQ(deck.worker->bufferSnapshot().value(QStringLiteral("sampleRate")).toInt(), 44'100);
         }},
        {"an unplugged saved device refuses every block until it returns",
         [](Deck& deck) {
             deck.worker->setOutputDeviceId(QStringLiteral("usb-1"));
             for (int i = 0; i < 3; ++i)
                 deck.feed(sineBlock(48'000, 2, 1'024, QAudioFormat::Float, i));
             EXPECT_EQ(deck.errors, QStringList(3, QStringLiteral("Selected audio output device is unavailable")));
             EXPECT_EQ(deck.record->sinksOpened, 0);
             {
                 std::lock_guard lock(deck.record->mutex);
                 deck.record->outputs.push_back({QByteArrayLiteral("usb-1"), QStringLiteral("USB")});
             }
             deck.feed(sineBlock(48'000, 2, 1'024, QAudioFormat::Float, 3));
             EXPECT_EQ(deck.record->sinksOpened, 1);
             EXPECT_EQ(deck.record->lastDeviceId, QByteArrayLiteral("usb-1"));
         }},
        {"no output at all",
         [](Deck& deck) {
             deck.record->outputs.clear();
             deck.feed(sineBlock(48'000, 2, 1'024));
             EXPECT_EQ(deck.errors, QStringList{QStringLiteral("No audio output device is available")});
         }},
        {"a device refusing the rate",
         [](Deck& deck) {
             deck.record->refusedRates = {96'000};
             deck.feed(sineBlock(96'000, 2, 1'024));
             EXPECT_EQ(deck.errors,
                       QStringList{QStringLiteral("The audio device does not support this sample rate/channel layout")});
             EXPECT_EQ(deck.record->sinksOpened, 0);
         }},
        {"a sink that does not start",
         [](Deck& deck) {
             deck.record->failStart = true;
             deck.feed(sineBlock(48'000, 2, 1'024));
             EXPECT_EQ(deck.errors, QStringList{QStringLiteral("Could not open processed audio output")});
             EXPECT_FALSE(AudioWorkerTestAccess::sinkOpen(*deck.worker));
         }},
        {"a device failing while pumping",
         [](Deck& deck) {
             deck.feed(sineBlock(48'000, 2, 1'024));
             deck.sink()->fail();
             deck.worker->pump();
             EXPECT_EQ(deck.errors, QStringList{QStringLiteral("Audio output device disconnected or failed")});
             EXPECT_FALSE(AudioWorkerTestAccess::sinkOpen(*deck.worker));
         }},
        {"a write the device refuses",
         [](Deck& deck) {
             for (int i = 0; i < 8; ++i)
                 deck.feed(sineBlock(48'000, 2, 1'024, QAudioFormat::Float, i));
             deck.sink()->m_failWrites = true;
             deck.playFor(4'800);
             EXPECT_EQ(deck.errors, QStringList{QStringLiteral("Failed to write processed audio")});
         }},
        {"finishStream right after a reset, before any block",
         [](Deck& deck) {
             deck.newGeneration();
             deck.requestFinish();
             EXPECT_EQ(deck.errors, QStringList{QStringLiteral("No decoded audio received from the media file.")});
             EXPECT_EQ(deck.drained, 0);
         }},
        {"drained comes once, after everything was played and the worker reset",
         [](Deck& deck) {
             for (int i = 0; i < 47; ++i)
                 deck.feed(sineBlock(48'000, 2, 1'024, QAudioFormat::Float, i));
             deck.requestFinish();
             EXPECT_EQ(deck.drained, 0);
             deck.playToDrain(48'000);
             EXPECT_EQ(deck.drained, 1);
             EXPECT_FALSE(deck.sinkOpenAtDrain);
             // 47 × 1,024 frames in, everything out: SoundTouch's remainder
             // is flushed and nothing is left pending.
             EXPECT_NEAR(static_cast<double>(deck.heardSamples()) / 2, 47 * 1'024, 1'024);
             EXPECT_TRUE(deck.errors.isEmpty());
             for (int i = 0; i < 10; ++i)
                 deck.playFor(480);
             EXPECT_EQ(deck.drained, 1);
         }},
        {"pausing keeps pending audio, resuming plays it all, stopped releases",
         [](Deck& deck) {
             for (int i = 0; i < 20; ++i) {
                 deck.feed(sineBlock(48'000, 2, 1'024, QAudioFormat::Float, i));
                 deck.playFor(1'024);
             }
             deck.setTransport(QStringLiteral("paused"));
             EXPECT_EQ(deck.sink()->state(), QAudio::SuspendedState);
             const std::size_t heardAtPause = deck.heardSamples();
             for (int i = 20; i < 40; ++i)
                 deck.feed(sineBlock(48'000, 2, 1'024, QAudioFormat::Float, i));
             deck.playFor(48'000);
             EXPECT_EQ(deck.heardSamples(), heardAtPause);
             EXPECT_GT(AudioWorkerTestAccess::pendingBytes(*deck.worker), 0);
             deck.setTransport(QStringLiteral("playing"));
             deck.requestFinish();
             deck.playToDrain(48'000);
             EXPECT_EQ(deck.drained, 1);
             EXPECT_NEAR(static_cast<double>(deck.heardSamples()) / 2, 40 * 1'024, 1'024);
             EXPECT_EQ(deck.errors, QStringList{});
             deck.feed(sineBlock(48'000, 2, 1'024));
             deck.setTransport(QStringLiteral("stopped"));
             EXPECT_FALSE(AudioWorkerTestAccess::sinkOpen(*deck.worker));
             deck.feed(sineBlock(48'000, 2, 1'024, QAudioFormat::Float, 1));
             EXPECT_FALSE(AudioWorkerTestAccess::sinkOpen(*deck.worker));
         }},
        {"the same device id with spaces does not reset the stream",
         [](Deck& deck) {
             deck.worker->setOutputDeviceId(QStringLiteral("fake-0"));
             deck.feed(sineBlock(48'000, 2, 1'024));
             deck.worker->setOutputDeviceId(QStringLiteral("  fake-0 "));
             deck.feed(sineBlock(48'000, 2, 1'024, QAudioFormat::Float, 1));
             EXPECT_EQ(deck.record->sinksOpened, 1);
             EXPECT_TRUE(AudioWorkerTestAccess::sinkOpen(*deck.worker));
         }},
        {"an underrun while playing counts once; the idle of a drained stream does not",
         [](Deck& deck) {
             for (int i = 0; i < 10; ++i)
                 deck.feed(sineBlock(48'000, 2, 1'024, QAudioFormat::Float, i));
             // The device plays 10 ms at a time, topped up after each, until
             // nothing is left and it runs dry.
             for (int i = 0; i < 200; ++i)
                 deck.playFor(480);
             EXPECT_EQ(AudioWorkerTestAccess::idleTransitions(*deck.worker), 1u);
             for (int i = 10; i < 20; ++i)
                 deck.feed(sineBlock(48'000, 2, 1'024, QAudioFormat::Float, i));
             deck.requestFinish();
             std::uint64_t before = AudioWorkerTestAccess::idleTransitions(*deck.worker);
             for (int step = 0; step < 2'000 && deck.drained == 0; ++step) {
                 before = AudioWorkerTestAccess::idleTransitions(*deck.worker);
                 deck.playFor(480);
             }
             EXPECT_EQ(deck.drained, 1);
             EXPECT_EQ(before, 1u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Deck deck;
        c.run(deck);
    }
}

// Integer blocks sound exactly like the float blocks they convert to:
// unsigned 8-bit s becomes (s - 128) / 128, signed 16-bit s becomes s / 32768.
TEST(FenkQtQuickAudioWorker, IntegerBlocksSoundLikeTheirFloatConversion)
{
    struct Case {
        const char* name;
        QAudioFormat::SampleFormat format;
        double scale;
        double offset;
    };
    const Case cases[] = {
        {"unsigned 8-bit", QAudioFormat::UInt8, 1.0 / 128, -128},
        {"signed 16-bit", QAudioFormat::Int16, 1.0 / 32768, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Deck integer;
        Deck converted;
        for (int i = 0; i < 30; ++i) {
            const QAudioBuffer block = sineBlock(48'000, 2, 1'024, c.format, i);
            QByteArray floats(block.sampleCount() * 4, Qt::Uninitialized);
            for (int s = 0; s < block.sampleCount(); ++s) {
                const double raw = c.format == QAudioFormat::UInt8 ? block.constData<quint8>()[s]
                                                                   : block.constData<qint16>()[s];
                reinterpret_cast<float*>(floats.data())[s] = static_cast<float>((raw + c.offset) * c.scale);
            }
            integer.feed(block);
            converted.feed(QAudioBuffer(floats, formatOf(48'000, 2, QAudioFormat::Float), block.startTime()));
            integer.playFor(1'024);
            converted.playFor(1'024);
        }
        std::lock_guard a(integer.record->mutex);
        std::lock_guard b(converted.record->mutex);
        ASSERT_GT(integer.record->heard.size(), 10'000u);
        EXPECT_EQ(integer.record->heard, converted.record->heard);
    }
}

// FENK_SMOKE_AUDIO_MUTED=1 holds the device at volume 0 whatever the deck
// asks, while frames are still written.
TEST(FenkQtQuickAudioWorker, MutedOutputKeepsRenderingFrames)
{
    qputenv("FENK_SMOKE_AUDIO_MUTED", "1");
    Deck deck;
    qunsetenv("FENK_SMOKE_AUDIO_MUTED");
    deck.worker->setVolume(0.8);
    for (int i = 0; i < 20; ++i) {
        deck.feed(sineBlock(48'000, 2, 1'024, QAudioFormat::Float, i));
        deck.playFor(1'024);
    }
    deck.worker->setVolume(1.0);
    EXPECT_EQ(deck.record->volume, 0.0);
    EXPECT_GT(deck.worker->renderedFrames(), 10'000u);
    EXPECT_TRUE(deck.worker->bufferSnapshot().value(QStringLiteral("smokeOutputMuted")).toBool());
}

// The processor side: admission, controls and stream commands against the
// handoff, with the worker kept from running by a counting wake.
struct HeldProcessor {
    std::shared_ptr<FakeOutputRecord> record = std::make_shared<FakeOutputRecord>();
    FenkQtQuickAudioProcessor processor{nullptr, std::make_shared<FakeOutputBackend>(record)};
    std::shared_ptr<AudioHandoff> handoff = AudioProcessorTestAccess::handoff(processor);
    int wakes = 0;

    HeldProcessor()
    {
        std::lock_guard lock(handoff->mutex);
        handoff->wake = [this] { ++wakes; };
    }
    void admit(const QAudioBuffer& block) { emit processor.bufferOutput()->audioBufferReceived(block); }
    AudioHandoff::Controls controls()
    {
        std::lock_guard lock(handoff->mutex);
        return handoff->controls;
    }
    template <typename Field>
    Field read(Field AudioHandoff::*field)
    {
        std::lock_guard lock(handoff->mutex);
        return (*handoff).*field;
    }
    std::size_t queued()
    {
        std::lock_guard lock(handoff->mutex);
        return handoff->queue.size();
    }
};

QVariantList gainList(std::initializer_list<double> gains)
{
    QVariantList list;
    for (const double gain : gains)
        list.append(gain);
    return list;
}

TEST(FenkQtQuickAudioProcessor, AdmitsControlsAndBlocksIntoTheHandoff)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void(HeldProcessor&)> run;
    };
    const Case cases[] = {
        {"15 gains leave the last five at 0; NaN is 0; 20 dB is 12, -30 dB is -12",
         [nan](HeldProcessor& p) {
             p.processor.setGains(gainList({20, -30, nan, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}));
             const auto gains = p.controls().gains;
             EXPECT_EQ(gains[0], 12);
             EXPECT_EQ(gains[1], -12);
             EXPECT_EQ(gains[2], 0);
             EXPECT_EQ(gains[3], 3);
             EXPECT_EQ(gains[14], 5);
             for (std::size_t i = 15; i < 20; ++i)
                 EXPECT_EQ(gains[i], 0) << i;
         }},
        {"tempo NaN and key 9 store 1.0 and 6",
         [nan](HeldProcessor& p) {
             p.processor.setTempoAndKey(nan, 9);
             EXPECT_EQ(p.controls().tempo, 1.0);
             EXPECT_EQ(p.controls().keySemitones, 6);
         }},
        {"tempo 2 and key -9 store 1.5 and -6",
         [](HeldProcessor& p) {
             p.processor.setTempoAndKey(2.0, -9);
             EXPECT_EQ(p.controls().tempo, 1.5);
             EXPECT_EQ(p.controls().keySemitones, -6);
         }},
        {"volume -0.5 and NaN store 0; 3 stores 1",
         [nan](HeldProcessor& p) {
             p.processor.setVolume(-0.5);
             EXPECT_EQ(p.controls().volume, 0.0);
             p.processor.setVolume(3);
             EXPECT_EQ(p.controls().volume, 1.0);
             p.processor.setVolume(nan);
             EXPECT_EQ(p.controls().volume, 0.0);
         }},
        {"the same value twice posts once",
         [](HeldProcessor& p) {
             p.processor.setVolume(0.5);
             p.processor.setVolume(0.5);
             EXPECT_EQ(p.read(&AudioHandoff::controlSequence), 1u);
         }},
        {"two changes before the worker runs coalesce into one wake",
         [](HeldProcessor& p) {
             p.processor.setVolume(0.5);
             p.processor.setTempoAndKey(1.25, 2);
             EXPECT_EQ(p.read(&AudioHandoff::coalescedControls), 1u);
             EXPECT_EQ(p.read(&AudioHandoff::controlSequence), 2u);
             EXPECT_EQ(p.wakes, 1);
         }},
        {"finishStream twice does nothing the second time",
         [](HeldProcessor& p) {
             p.processor.finishStream();
             EXPECT_TRUE(p.read(&AudioHandoff::finishPending));
             EXPECT_EQ(p.wakes, 1);
             {
                 std::lock_guard lock(p.handoff->mutex);
                 p.handoff->finishPending = false;
                 p.handoff->wakePending = false;
             }
             p.processor.finishStream();
             EXPECT_FALSE(p.read(&AudioHandoff::finishPending));
             EXPECT_EQ(p.wakes, 1);
         }},
        {"finishStream after stopped does nothing",
         [](HeldProcessor& p) {
             p.processor.setTransportState(QStringLiteral("stopped"));
             p.processor.finishStream();
             EXPECT_FALSE(p.read(&AudioHandoff::finishPending));
         }},
        {"after finishStream blocks are dropped until a reset",
         [](HeldProcessor& p) {
             p.processor.finishStream();
             p.admit(sineBlock(48'000, 2, 1'024));
             EXPECT_EQ(p.queued(), 0u);
             p.processor.reset();
             p.admit(sineBlock(48'000, 2, 1'024));
             EXPECT_EQ(p.queued(), 1u);
         }},
        {"after finishStream a change to another running state accepts again",
         [](HeldProcessor& p) {
             p.processor.setTransportState(QStringLiteral("playing"));
             p.processor.finishStream();
             p.processor.setTransportState(QStringLiteral("paused"));
             p.admit(sineBlock(48'000, 2, 1'024));
             EXPECT_EQ(p.queued(), 1u);
         }},
        {"\"playing\" after \"stopped\" accepts without a reset",
         [](HeldProcessor& p) {
             p.processor.setTransportState(QStringLiteral("stopped"));
             p.admit(sineBlock(48'000, 2, 1'024));
             EXPECT_EQ(p.queued(), 0u);
             p.processor.setTransportState(QStringLiteral("playing"));
             p.admit(sineBlock(48'000, 2, 1'024));
             EXPECT_EQ(p.queued(), 1u);
         }},
        {"256 blocks are queued, the 257th stops the stream",
         [](HeldProcessor& p) {
             for (int i = 0; i < 256; ++i)
                 p.admit(sineBlock(48'000, 1, 64, QAudioFormat::Float, i));
             EXPECT_EQ(p.queued(), 256u);
             EXPECT_EQ(p.read(&AudioHandoff::generation), 1u);
             p.admit(sineBlock(48'000, 1, 64));
             EXPECT_EQ(p.queued(), 0u);
             EXPECT_EQ(p.read(&AudioHandoff::generation), 2u);
             EXPECT_TRUE(p.read(&AudioHandoff::overflowPending));
             EXPECT_FALSE(p.read(&AudioHandoff::accepting));
             EXPECT_EQ(p.read(&AudioHandoff::queuedBytes), 0);
             p.admit(sineBlock(48'000, 1, 64));
             EXPECT_EQ(p.queued(), 0u);
             EXPECT_EQ(p.read(&AudioHandoff::generation), 2u);
         }},
        {"a block past 2 s of queued audio stops the stream",
         [](HeldProcessor& p) {
             p.admit(sineBlock(8'000, 1, 8'000));
             p.admit(sineBlock(8'000, 1, 8'000));
             EXPECT_EQ(p.queued(), 2u);
             p.admit(sineBlock(8'000, 1, 1));
             EXPECT_EQ(p.queued(), 0u);
             EXPECT_TRUE(p.read(&AudioHandoff::overflowPending));
         }},
        {"a block past 16 MiB stops the stream",
         [](HeldProcessor& p) {
             // 16 channels at 384 kHz: 1.5 s is 36.9 MB, within 2 s.
             p.admit(sineBlock(384'000, 16, 384'000 * 3 / 4));
             EXPECT_EQ(p.queued(), 0u);
             EXPECT_TRUE(p.read(&AudioHandoff::overflowPending));
         }},
        {"a byte count not matching the frames stops the stream",
         [](HeldProcessor& p) {
             const QAudioFormat format = formatOf(48'000, 2, QAudioFormat::Float);
             // QAudioBuffer counts whole frames, so 8 bytes and 4 bytes
             // describe one frame of 8 bytes and half a frame.
             p.admit(QAudioBuffer(QByteArray(12, '\0'), format));
             EXPECT_EQ(p.queued(), 0u);
             EXPECT_TRUE(p.read(&AudioHandoff::overflowPending));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldProcessor p;
        c.run(p);
    }
}

// Reports of the worker reach the interface only for the current stream.
TEST(FenkQtQuickAudioProcessor, DropsStaleReports)
{
    struct Case {
        const char* name;
        std::function<void(HeldProcessor&, FenkQtQuickAudioWorker&)> run;
    };
    const Case cases[] = {
        {"a drained report from before a reset is dropped",
         [](HeldProcessor& p, FenkQtQuickAudioWorker& worker) {
             QSignalSpy drained(&p.processor, &FenkQtQuickAudioProcessor::drained);
             p.processor.reset();
             emit worker.drained(1);
             EXPECT_EQ(drained.count(), 0);
             emit worker.drained(2);
             EXPECT_EQ(drained.count(), 1);
         }},
        {"a meter report in flight when pausing is dropped and the levels stay 0",
         [](HeldProcessor& p, FenkQtQuickAudioWorker& worker) {
             p.processor.setTransportState(QStringLiteral("playing"));
             const auto revision = p.read(&AudioHandoff::meterRevision);
             QVariantList levels;
             for (int i = 0; i < 15; ++i)
                 levels.append(0.5);
             emit worker.meterSnapshotChanged(levels, 0.9, 1, revision);
             EXPECT_EQ(p.processor.peakAmplitude(), 0.9);
             p.processor.setTransportState(QStringLiteral("paused"));
             EXPECT_EQ(p.processor.peakAmplitude(), 0.0);
             emit worker.meterSnapshotChanged(levels, 0.9, 1, revision);
             emit worker.meterSnapshotChanged(levels, 0.9, 1, p.read(&AudioHandoff::meterRevision));
             EXPECT_EQ(p.processor.peakAmplitude(), 0.0);
             for (const QVariant& level : p.processor.meterLevels())
                 EXPECT_EQ(level.toDouble(), 0.0);
         }},
        {"a route error of an older generation is dropped",
         [](HeldProcessor& p, FenkQtQuickAudioWorker& worker) {
             QSignalSpy errors(&p.processor, &FenkQtQuickAudioProcessor::routeError);
             p.processor.setTransportState(QStringLiteral("stopped"));
             emit worker.routeError(QStringLiteral("old"), 1);
             emit worker.routeError(QStringLiteral("new"), 2);
             ASSERT_EQ(errors.count(), 1);
             EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("new"));
         }},
        {"a snapshot of an older generation is dropped",
         [](HeldProcessor& p, FenkQtQuickAudioWorker& worker) {
             p.processor.reset();
             emit worker.bufferSnapshotChanged({{QStringLiteral("generation"), 1}, {QStringLiteral("x"), 1}});
             EXPECT_TRUE(p.processor.bufferSnapshot().isEmpty());
             emit worker.bufferSnapshotChanged({{QStringLiteral("generation"), 2}, {QStringLiteral("x"), 2}});
             EXPECT_EQ(p.processor.bufferSnapshot().value(QStringLiteral("x")).toInt(), 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldProcessor p;
        c.run(p, *AudioProcessorTestAccess::worker(p.processor));
    }
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::milliseconds(10'000))
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// With the worker on its thread: an overflow gives exactly one route error,
// and a stream plays through to one drained.
TEST(FenkQtQuickAudioProcessor, RunsTheWorkerOnItsThread)
{
    {
        auto record = std::make_shared<FakeOutputRecord>();
        FenkQtQuickAudioProcessor processor(nullptr, std::make_shared<FakeOutputBackend>(record));
        QSignalSpy errors(&processor, &FenkQtQuickAudioProcessor::routeError);
        auto handoff = AudioProcessorTestAccess::handoff(processor);
        {
            // Hold the worker off while the queue fills.
            std::lock_guard lock(handoff->mutex);
            handoff->wakePending = true;
        }
        for (int i = 0; i < 257; ++i)
            emit processor.bufferOutput()->audioBufferReceived(sineBlock(48'000, 1, 64));
        {
            std::lock_guard lock(handoff->mutex);
            handoff->wakePending = false;
        }
        processor.setVolume(0.5);
        ASSERT_TRUE(waitUntil([&] { return errors.count() > 0; }));
        waitUntil([] { return false; }, std::chrono::milliseconds(100));
        ASSERT_EQ(errors.count(), 1);
        EXPECT_EQ(errors.at(0).at(0).toString(),
                  QStringLiteral("Decoded audio queue exceeded its bounded capacity; playback stopped"));
    }
    {
        auto record = std::make_shared<FakeOutputRecord>();
        FenkQtQuickAudioProcessor processor(nullptr, std::make_shared<FakeOutputBackend>(record));
        QSignalSpy drained(&processor, &FenkQtQuickAudioProcessor::drained);
        processor.setTransportState(QStringLiteral("playing"));
        for (int i = 0; i < 10; ++i)
            emit processor.bufferOutput()->audioBufferReceived(sineBlock(48'000, 2, 1'024, QAudioFormat::Float, i));
        processor.finishStream();
        // The fake device plays 10 ms whenever the test looks; the worker's
        // own 5 ms pump tops it up.
        // The sink lives and dies on the worker thread, so it is looked up there.
        ASSERT_TRUE(waitUntil([&] {
            QMetaObject::invokeMethod(AudioProcessorTestAccess::worker(processor), [record] {
                testing::FakeSink* sink = nullptr;
                {
                    std::lock_guard lock(record->mutex);
                    sink = record->current;
                }
                if (sink)
                    sink->play(480);
            });
            return drained.count() > 0;
        }));
        waitUntil([] { return false; }, std::chrono::milliseconds(100));
        EXPECT_EQ(drained.count(), 1);
        EXPECT_GT(processor.renderedFrames(), 9'000u);
    }
}

} // namespace
} // namespace fenk::qtquick

namespace fenk::qtquick {
namespace {

// The clock the decoder reports: the media time of the audio leaving the
// device, through the tempo, within 30 ms of what the device has played.
TEST(FenkQtQuickAudioWorker, ClockFollowsTheAudioHeard)
{
    for (const double tempo : {1.0, 1.25}) {
        SCOPED_TRACE(tempo);
        Deck deck;
        {
            std::lock_guard lock(deck.handoff->mutex);
            deck.handoff->controls.tempo = tempo;
            deck.handoff->controlsPending = true;
        }
        deck.worker->consumeHandoff();
        for (int i = 0; i < 200; ++i) {
            deck.feed(sineBlock(48'000, 2, 1'024, QAudioFormat::Float, i));
            deck.playFor(static_cast<int>(1'024 / tempo));
            if (i < 40)
                continue;
            const double heardMs = static_cast<double>(deck.heardSamples()) / 2 / 48.0 * tempo;
            ASSERT_NEAR(static_cast<double>(deck.playout->positionMicroseconds.load()) / 1000.0, heardMs, 30.0)
                << "block " << i;
        }
    }
}

// Interleaved samples of a sine at `amplitude`.
std::vector<float> toneSamples(int rate, int channels, int frames, double frequencyHz, double amplitude)
{
    std::vector<float> samples(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
    for (int frame = 0; frame < frames; ++frame) {
        const auto value = static_cast<float>(amplitude * std::sin(2 * kPi * frequencyHz * frame / rate));
        for (int channel = 0; channel < channels; ++channel)
            samples[static_cast<std::size_t>(frame * channels + channel)] = value;
    }
    return samples;
}

// The reports of one worker; each `report` waits out the 50 ms between two
// meter reports first.
struct MeterDeck {
    Deck deck;
    QSignalSpy spy{deck.worker.get(), &FenkQtQuickAudioWorker::meterSnapshotChanged};

    explicit MeterDeck(int rate) { AudioWorkerTestAccess::setSinkFormat(*deck.worker, formatOf(rate, 2, QAudioFormat::Float)); }
    // True when the block produced a report.
    bool report(const std::vector<float>& samples)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(55));
        const qsizetype before = spy.count();
        deck.worker->updateMeter(samples);
        return spy.count() == before + 1;
    }
    double level(int band) const { return spy.last().at(0).toList().at(band).toDouble(); }
    double peak() const { return spy.last().at(1).toDouble(); }
};

// A full-scale tone with a whole number of cycles in the 50 ms window: the
// Goertzel power is 1/4, the raw level (10 log10 0.25 + 72) / 72, and the
// first report rises to 0.8 of it.
const double kFullScaleFirstLevel = 0.8 * (10 * std::log10(0.25) + 72) / 72;

TEST(FenkQtQuickAudioWorker, MetersOfTheProcessedOutput)
{
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case kCases[] = {
        {"at 32 kHz the 16,000 Hz band listens at 14,720 Hz",
         [] {
             MeterDeck meters(32'000);
             ASSERT_TRUE(meters.report(toneSamples(32'000, 2, 1'600, 14'720, 1.0)));
             EXPECT_NEAR(meters.level(14), kFullScaleFirstLevel, 1e-3);
             EXPECT_LT(meters.level(8), 0.5);
         }},
        {"at 44.1 kHz the 16,000 Hz band keeps its frequency",
         [] {
             MeterDeck meters(44'100);
             ASSERT_TRUE(meters.report(toneSamples(44'100, 2, 2'205, 16'000, 1.0)));
             EXPECT_NEAR(meters.level(14), kFullScaleFirstLevel, 1e-3);
         }},
        {"at 44.1 kHz only the last 2,205 frames are analysed",
         [] {
             MeterDeck meters(44'100);
             std::vector<float> block = toneSamples(44'100, 2, 4'410, 1'250, 1.0);
             std::fill(block.begin() + 2 * 2'205, block.end(), 0.0f);
             ASSERT_TRUE(meters.report(block));
             for (int band = 0; band < 15; ++band)
                 EXPECT_EQ(meters.level(band), 0.0) << "band " << band;
             EXPECT_NEAR(meters.peak(), 1.0, 1e-4);
         }},
        {"a block of 1,000 frames is analysed whole",
         [] {
             MeterDeck meters(44'100);
             ASSERT_TRUE(meters.report(toneSamples(44'100, 2, 1'000, 2'000, 1.0)));
             EXPECT_GT(meters.level(9), 0.7);
         }},
        {"silence lets a full band fall 0.72, 0.5184, 0.373248",
         [] {
             MeterDeck meters(48'000);
             for (QVariant& level : AudioWorkerTestAccess::meterLevels(*meters.deck.worker))
                 level = 1.0;
             const std::vector<float> silence(2 * 1'024, 0.0f);
             for (const double want : {0.72, 0.5184, 0.373248}) {
                 ASSERT_TRUE(meters.report(silence));
                 EXPECT_NEAR(meters.level(0), want, 1e-12);
                 EXPECT_NEAR(meters.level(14), want, 1e-12);
             }
         }},
        {"the peak decays by 0.7 once the signal stops, and NaN is no peak",
         [] {
             MeterDeck meters(48'000);
             std::vector<float> click(2 * 1'024, 0.0f);
             click[10] = -1.0f;
             click[11] = std::numeric_limits<float>::quiet_NaN();
             ASSERT_TRUE(meters.report(click));
             EXPECT_EQ(meters.peak(), 1.0);
             const std::vector<float> silence(2 * 1'024, 0.0f);
             for (const double want : {0.7, 0.49}) {
                 ASSERT_TRUE(meters.report(silence));
                 EXPECT_NEAR(meters.peak(), want, 1e-12);
             }
         }},
        {"a second block within 50 ms makes no report but counts for the peak",
         [] {
             MeterDeck meters(48'000);
             ASSERT_TRUE(meters.report(toneSamples(48'000, 2, 1'024, 440, 0.25)));
             const qsizetype reports = meters.spy.count();
             std::vector<float> loud(2 * 1'024, 0.0f);
             loud[0] = 0.9f;
             meters.deck.worker->updateMeter(loud);
             EXPECT_EQ(meters.spy.count(), reports);
             ASSERT_TRUE(meters.report(std::vector<float>(2 * 1'024, 0.0f)));
             EXPECT_NEAR(meters.peak(), 0.9, 1e-6);
         }},
        {"with the spectrum meter off the peak is reported and the levels stay 0",
         [] {
             MeterDeck meters(48'000);
             AudioWorkerTestAccess::setSpectralMeterEnabled(*meters.deck.worker, false);
             ASSERT_TRUE(meters.report(toneSamples(48'000, 2, 2'400, 1'250, 1.0)));
             EXPECT_NEAR(meters.peak(), 1.0, 1e-4);
             for (int band = 0; band < 15; ++band)
                 EXPECT_EQ(meters.level(band), 0.0) << "band " << band;
         }},
        {"pausing clears the lit meters once and then reports nothing",
         [] {
             MeterDeck meters(48'000);
             ASSERT_TRUE(meters.report(toneSamples(48'000, 2, 2'400, 1'250, 1.0)));
             const qsizetype reports = meters.spy.count();
             meters.deck.setTransport(QStringLiteral("paused"));
             ASSERT_EQ(meters.spy.count(), reports + 1);
             EXPECT_EQ(meters.peak(), 0.0);
             for (int band = 0; band < 15; ++band)
                 EXPECT_EQ(meters.level(band), 0.0) << "band " << band;
             EXPECT_FALSE(meters.report(toneSamples(48'000, 2, 2'400, 1'250, 1.0)));
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        c.run();
    }
}

TEST(FenkQtQuickAudioWorker, BufferSnapshotPublication)
{
    struct Case {
        const char* name;
        std::function<void(Deck&, QSignalSpy&)> run;
    };
    const Case kCases[] = {
        {"two unforced calls 100 ms apart publish once",
         [](Deck& deck, QSignalSpy& published) {
             std::this_thread::sleep_for(std::chrono::milliseconds(260));
             deck.worker->publishBufferSnapshot(false);
             AudioWorkerTestAccess::setIdleTransitions(*deck.worker, 1);
             std::this_thread::sleep_for(std::chrono::milliseconds(100));
             deck.worker->publishBufferSnapshot(false);
             EXPECT_EQ(published.count(), 1);
         }},
        {"a forced call is emitted only when something changed",
         [](Deck& deck, QSignalSpy& published) {
             deck.worker->publishBufferSnapshot(true);
             deck.worker->publishBufferSnapshot(true);
             EXPECT_EQ(published.count(), 1);
             AudioWorkerTestAccess::setIdleTransitions(*deck.worker, 3);
             deck.worker->publishBufferSnapshot(true);
             ASSERT_EQ(published.count(), 2);
             EXPECT_EQ(published.last().at(0).toMap().value(QStringLiteral("idleTransitions")).toULongLong(), 3u);
         }},
        {"without a device the sink figures are -1 and 0",
         [](Deck& deck, QSignalSpy& published) {
             deck.worker->publishBufferSnapshot(true);
             ASSERT_EQ(published.count(), 1);
             const QVariantMap snapshot = published.last().at(0).toMap();
             EXPECT_EQ(snapshot.size(), 34);
             EXPECT_EQ(snapshot.value(QStringLiteral("sinkState")).toInt(), -1);
             EXPECT_EQ(snapshot.value(QStringLiteral("sinkError")).toInt(), -1);
             for (const char* key : {"sinkVolume", "bufferBytes", "bytesFree", "bufferFrames", "framesFree",
                                     "sampleRate", "channels", "pendingDurationMs", "deviceQueuedDurationMs",
                                     "processorBufferedDurationMs"})
                 EXPECT_EQ(snapshot.value(QString::fromLatin1(key)).toDouble(), 0.0) << key;
             EXPECT_EQ(snapshot.value(QStringLiteral("generation")).toULongLong(), 1u);
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Deck deck;
        QSignalSpy published(deck.worker.get(), &FenkQtQuickAudioWorker::bufferSnapshotChanged);
        c.run(deck, published);
    }
}

} // namespace
} // namespace fenk::qtquick
