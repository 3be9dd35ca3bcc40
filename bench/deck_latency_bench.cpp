// Latency of one deck at 48 kHz stereo on a PulseAudio null sink (run it
// through platform/qt-quick/tests/run_with_null_sink.sh): SoundTouch's
// initial latency, the sink's buffer, the audio pending while playing, and
// 200 equalizer changes, each timed from the call to the first processed
// block after it (the worker's own figure) and to the first sample heard on
// the sink's monitor (recorded with parec; recording positions are put on
// the monotonic clock by the earliest arrival of the recorded bytes). A
// 1250 Hz tone plays while its band is switched between 0 and -12 dB, so
// the change shows as the level crossing -6 dB.

#include "platform/qt-quick/audio_processor.h"
#include "platform/qt-quick/tests/sine_wav.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRate = 48'000;
constexpr int kChangeCount = 200;
constexpr auto kChangeInterval = std::chrono::milliseconds(300);
constexpr double kToneHz = 1250;
constexpr int kToneBand = 8;
constexpr int kWindowFrames = 96; // 2 ms

void spin(std::chrono::milliseconds duration, const std::function<bool()>& done = {})
{
    const auto until = Clock::now() + duration;
    while (Clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (done && done())
            return;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double worst(const std::vector<double>& values)
{
    return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}

double msSince(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void BM_DeckControlLatencyOnNullSink(benchmark::State& state)
{
    if (qEnvironmentVariableIsEmpty("FENK_NULL_SINK")) {
        state.SkipWithError("needs the null sink of run_with_null_sink.sh");
        return;
    }
    for (auto _ : state) {
        QByteArray wav = fenk::qtquick::testing::sineWav(kChangeCount * 300 / 1000 + 20, kRate, 2, kToneHz, 8'000);
        QBuffer source(&wav);
        source.open(QIODevice::ReadOnly);
        fenk::qtquick::FenkQtQuickAudioProcessor deck;

        // The recording, each chunk stamped when it arrives.
        QProcess parec;
        QByteArray recorded;
        const Clock::time_point recordingStarted = Clock::now();
        double earliestOffsetMs = 1e300;
        QObject::connect(&parec, &QProcess::readyReadStandardOutput, &parec, [&] {
            recorded += parec.readAllStandardOutput();
            const double receivedMs = 1000.0 * static_cast<double>(recorded.size() / 8) / kRate;
            earliestOffsetMs = std::min(earliestOffsetMs, msSince(recordingStarted, Clock::now()) - receivedMs);
        });
        parec.start(QStringLiteral("parec"),
                    {QStringLiteral("--device=%1.monitor").arg(qEnvironmentVariable("FENK_NULL_SINK")),
                     QStringLiteral("--format=float32le"), QStringLiteral("--rate=48000"),
                     QStringLiteral("--channels=2"), QStringLiteral("--raw"), QStringLiteral("--latency-msec=10")});
        parec.waitForStarted(5'000);
        spin(std::chrono::milliseconds(300));

        deck.setTransportState(QStringLiteral("playing"));
        deck.bufferOutput()->setSource(&source, QUrl());
        deck.bufferOutput()->play();
        // PulseAudio may hold a new stream for over a second; start once
        // the deck plays steadily.
        spin(std::chrono::milliseconds(10'000), [&] { return deck.renderedFrames() > 2u * kRate; });

        std::vector<double> toBlockMs;
        std::vector<double> pendingMs;
        std::vector<double> deviceMs;
        std::vector<Clock::time_point> changedAt;
        qint64 lastSequence = -1;
        for (int change = 0; change < kChangeCount; ++change) {
            QVariantList gains;
            for (int band = 0; band < 15; ++band)
                gains.append(band == kToneBand && change % 2 == 0 ? -12.0 : 0.0);
            changedAt.push_back(Clock::now());
            deck.setGains(gains);
            spin(kChangeInterval);
            const QVariantMap snapshot = deck.bufferSnapshot();
            const qint64 sequence = snapshot.value(QStringLiteral("appliedControlSequence")).toLongLong();
            if (sequence != lastSequence && !snapshot.value(QStringLiteral("awaitingControlOutput")).toBool())
                toBlockMs.push_back(snapshot.value(QStringLiteral("controlToNextProcessedBlockMs")).toDouble());
            lastSequence = sequence;
            pendingMs.push_back(snapshot.value(QStringLiteral("pendingDurationMs")).toDouble());
            deviceMs.push_back(snapshot.value(QStringLiteral("deviceQueuedDurationMs")).toDouble());
        }
        const QVariantMap snapshot = deck.bufferSnapshot();
        spin(std::chrono::milliseconds(300));
        parec.terminate();
        parec.waitForFinished(5'000);
        recorded += parec.readAllStandardOutput();

        // The level of the left channel in 2 ms windows.
        const auto frames = static_cast<std::size_t>(recorded.size() / 8);
        std::vector<float> samples(frames * 2);
        std::memcpy(samples.data(), recorded.constData(), samples.size() * sizeof(float));
        std::vector<double> level(frames / kWindowFrames);
        for (std::size_t w = 0; w < level.size(); ++w) {
            double sum = 0;
            for (std::size_t i = 0; i < kWindowFrames; ++i) {
                const double s = samples[(w * kWindowFrames + i) * 2];
                sum += s * s;
            }
            level[w] = std::sqrt(sum / kWindowFrames);
        }
        std::vector<double> sorted = level;
        std::sort(sorted.begin(), sorted.end());
        const double loud = sorted.empty() ? 0 : sorted[sorted.size() * 95 / 100];
        const double threshold = loud * 0.5;

        std::vector<double> heardMs;
        int unheard = 0;
        for (int change = 0; change < kChangeCount; ++change) {
            const double postedMs = msSince(recordingStarted, changedAt[static_cast<std::size_t>(change)]);
            const bool down = change % 2 == 0;
            const double fromFrame = (postedMs - earliestOffsetMs) * kRate / 1000.0;
            bool found = false;
            for (auto w = static_cast<std::size_t>(std::max(0.0, fromFrame / kWindowFrames));
                 w < level.size() && static_cast<double>(w * kWindowFrames) < fromFrame + kRate; ++w) {
                if (down ? level[w] < threshold : level[w] > threshold) {
                    const double heardAtMs = earliestOffsetMs + 1000.0 * static_cast<double>(w * kWindowFrames) / kRate;
                    heardMs.push_back(heardAtMs - postedMs);
                    found = true;
                    break;
                }
            }
            unheard += found ? 0 : 1;
        }

        const double initialLatencyFrames = snapshot.value(QStringLiteral("processorInitialLatencyFrames")).toDouble();
        const double bufferBytes = snapshot.value(QStringLiteral("bufferBytes")).toDouble();
        state.counters["soundtouch_latency_ms"] = 1000.0 * initialLatencyFrames / kRate;
        state.counters["sink_buffer_ms"] = 1000.0 * bufferBytes / (kRate * 2 * sizeof(float));
        state.counters["pending_median_ms"] = median(pendingMs);
        state.counters["device_queued_median_ms"] = median(deviceMs);
        state.counters["to_block_median_ms"] = median(toBlockMs);
        state.counters["to_block_worst_ms"] = worst(toBlockMs);
        state.counters["heard_median_ms"] = median(heardMs);
        state.counters["heard_worst_ms"] = worst(heardMs);
        state.counters["unheard"] = unheard;
        state.counters["underruns"] = snapshot.value(QStringLiteral("idleTransitions")).toDouble();
        deck.setTransportState(QStringLiteral("stopped"));
    }
}
BENCHMARK(BM_DeckControlLatencyOnNullSink)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
