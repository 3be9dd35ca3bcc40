#include "platform/qt-quick/audio_worker.h"

#include "platform/qt-quick/session_trace.h"

#include "core/media/equalizer_processor.h"
#include "core/primitives/extended_admission.h"
#include "core/primitives/walk_admission.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <exception>
#include <span>
#include <stdexcept>

namespace fenk::qtquick {

namespace {

constexpr int kMeterBands = 15;
constexpr qint64 kMeterIntervalMs = 49;
constexpr qint64 kSnapshotIntervalMs = 250;
constexpr int kPumpIntervalMs = 5;
// The consumed prefix of the pending bytes is removed only past this size
// (or half the buffer), so the bytes are not moved on every write.
constexpr std::int64_t kCompactThresholdBytes = 65'535;
constexpr std::int64_t kMaxAppendBytes = 9'223'372'036'854'775'804LL;

QVariantList zeroLevels()
{
    QVariantList levels;
    levels.reserve(kMeterBands);
    for (int i = 0; i < kMeterBands; ++i)
        levels.append(0.0);
    return levels;
}

bool smokeMutedFromEnvironment()
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("FENK_SMOKE_AUDIO_MUTED", &ok);
    return ok && value == 1;
}

// The worker touches no file: a trace event is written by the GUI thread.
void queueSessionTrace(const QString& event, const QJsonObject& details)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    QMetaObject::invokeMethod(application, [event, details] { recordSessionTrace(event, details); },
                              Qt::QueuedConnection);
}

double millisecondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

FenkQtQuickAudioWorker::FenkQtQuickAudioWorker(std::shared_ptr<AudioHandoff> handoff, QObject* parent,
                                               std::shared_ptr<AudioOutputBackend> backend,
                                               std::shared_ptr<DeckPlayout> playout)
    : QObject(parent),
      m_handoff(std::move(handoff)),
      m_backend(backend ? std::move(backend) : systemAudioOutputBackend()),
      m_playout(std::move(playout)),
      m_gains(zeroLevels()),
      m_meterLevels(zeroLevels()),
      m_pumpTimer(this),
      m_smokeOutputMuted(smokeMutedFromEnvironment())
{
    m_meterTimer.start();
    m_snapshotTimer.start();
    m_pumpTimer.setInterval(kPumpIntervalMs);
    m_pumpTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_pumpTimer, &QTimer::timeout, this, &FenkQtQuickAudioWorker::pump);
}

FenkQtQuickAudioWorker::~FenkQtQuickAudioWorker()
{
    disconnect();
    releaseAudioResources();
}

bool FenkQtQuickAudioWorker::handoffCurrent()
{
    std::lock_guard lock(m_handoff->mutex);
    return !m_handoff->closed && m_handoff->generation == m_generation;
}

void FenkQtQuickAudioWorker::consumeHandoff()
{
    const auto now = std::chrono::steady_clock::now();
    AudioHandoff::Controls controls;
    std::uint64_t copiedGeneration = 0;
    bool controlsTaken = false;
    bool resetTaken = false;
    bool overflowTaken = false;
    bool finishRequested = false;
    std::chrono::steady_clock::time_point postedAt;
    std::uint64_t controlSequence = 0;
    std::uint64_t meterRevision = 0;
    std::uint64_t coalesced = 0;
    QAudioBuffer block;
    double blockWaitMs = 0;
    std::int64_t remainingBlocks = 0;
    std::int64_t remainingBytes = 0;
    std::int64_t remainingMicroseconds = 0;
    {
        std::lock_guard lock(m_handoff->mutex);
        AudioHandoff& h = *m_handoff;
        controls = h.controls;
        copiedGeneration = h.generation;
        controlsTaken = std::exchange(h.controlsPending, false);
        resetTaken = std::exchange(h.resetPending, false);
        overflowTaken = std::exchange(h.overflowPending, false);
        postedAt = h.controlsPostedAt;
        controlSequence = h.controlSequence;
        meterRevision = h.meterRevision;
        coalesced = h.coalescedControls;
        if (!h.queue.empty()) {
            QueuedBuffer& oldest = h.queue.front();
            block = std::move(oldest.buffer);
            blockWaitMs = millisecondsBetween(oldest.enqueuedAt, now);
            h.queue.pop_front();
            h.queuedBytes -= block.byteCount();
            h.queuedDurationMicroseconds -= block.duration();
        } else if (h.finishPending) {
            h.finishPending = false;
            finishRequested = true;
        }
        remainingBlocks = static_cast<std::int64_t>(h.queue.size());
        remainingBytes = h.queuedBytes;
        remainingMicroseconds = h.queuedDurationMicroseconds;
    }
    const double controlDelayMs = millisecondsBetween(postedAt, now);

    if (resetTaken || copiedGeneration != m_generation) {
        m_generation = copiedGeneration;
        reset();
        m_maxControlQueueDelayMs = 0;
        m_maxIngressAgeMs = 0;
    }

    m_ingressBuffers = remainingBlocks;
    m_ingressBytes = remainingBytes;
    m_ingressDurationMicroseconds = remainingMicroseconds;
    m_ingressAgeMs = block.isValid() ? blockWaitMs : 0;
    m_maxIngressAgeMs = std::max(m_maxIngressAgeMs, m_ingressAgeMs);
    m_coalescedControls = coalesced;

    bool spectralSwitched = false;
    if (controlsTaken || resetTaken) {
        spectralSwitched = controls.spectralMeterEnabled != m_spectralMeterEnabled;
        m_appliedControlSequence = controlSequence;
        m_meterRevision = meterRevision;
        if (m_spectralMeterEnabled && !controls.spectralMeterEnabled) {
            for (QVariant& level : m_meterLevels)
                level = 0.0;
            emit meterSnapshotChanged(m_meterLevels, m_peakAmplitude, m_generation, m_meterRevision);
        }
        m_spectralMeterEnabled = controls.spectralMeterEnabled;
        m_effects = controls.effects;
        m_keySemitones = controls.keySemitones;
        m_tempo = controls.tempo;
        for (int i = 0; i < kMeterBands; ++i)
            m_gains[i] = controls.gains[static_cast<std::size_t>(i)];
        applyControls();
        setEffects(m_effects);
        setVolume(controls.volume);
        setTransportState(controls.transportState);
        m_awaitingControlOutput = true;
        m_controlQueueDelayMs = controlDelayMs;
        m_maxControlQueueDelayMs = std::max(m_maxControlQueueDelayMs, controlDelayMs);
        m_controlPostedAt = postedAt;
    }

    if (handoffCurrent()) {
        if (overflowTaken)
            reportRouteError(QStringLiteral("Decoded audio queue exceeded its bounded capacity; playback stopped"));
        else if (block.isValid())
            processBuffer(block);
        else if (finishRequested)
            finishStream();
    }

    publishBufferSnapshot(spectralSwitched);

    // The next call is posted after the mutex is released, so the hold
    // never includes Qt's posting; the copy of the small functor does not
    // allocate.
    std::function<void()> wake;
    {
        std::lock_guard lock(m_handoff->mutex);
        AudioHandoff& h = *m_handoff;
        if (h.closed) {
            h.wakePending = false;
        } else if (h.resetPending || h.controlsPending || h.overflowPending || h.finishPending || !h.queue.empty()) {
            h.wakePending = true;
            wake = h.wake;
        } else {
            h.wakePending = false;
        }
    }
    if (wake)
        wake();
}

void FenkQtQuickAudioWorker::processBuffer(const QAudioBuffer& block)
{
    if (m_finishing || m_stoppedOrIdle)
        return;
    if (!handoffCurrent())
        return;
    if (!block.isValid() || block.frameCount() <= 0)
        return;
    try {
        if (!ensureSink(block.format()))
            return;
        m_hadBuffers = true;

        std::span<const float> samples;
        const QAudioFormat::SampleFormat format = block.format().sampleFormat();
        const auto sampleCount = static_cast<std::size_t>(block.sampleCount());
        if (format == QAudioFormat::Float) {
            samples = {block.constData<float>(), sampleCount};
        } else {
            m_conversionBuffer.resize(sampleCount);
            fenk::core::PcmIntegerFormat integerFormat;
            switch (format) {
            case QAudioFormat::UInt8:
                integerFormat = fenk::core::PcmIntegerFormat::UnsignedInt8;
                break;
            case QAudioFormat::Int16:
                integerFormat = fenk::core::PcmIntegerFormat::SignedInt16;
                break;
            case QAudioFormat::Int32:
                integerFormat = fenk::core::PcmIntegerFormat::SignedInt32;
                break;
            default:
                throw std::runtime_error("Unsupported audio sample format");
            }
            const std::span<const std::uint8_t> bytes(block.constData<std::uint8_t>(),
                                                      static_cast<std::size_t>(block.byteCount()));
            if (!fenk::core::convertIntegerPcm(bytes, integerFormat, m_conversionBuffer))
                throw std::runtime_error("Invalid integer audio buffer geometry");
            samples = m_conversionBuffer;
        }

        pump();
        m_pipeline.processInto(samples, m_processedBuffer);

        if (!handoffCurrent())
            return;
        if (m_awaitingControlOutput && !m_processedBuffer.empty()) {
            m_awaitingControlOutput = false;
            m_controlToNextProcessedBlockMs =
                millisecondsBetween(m_controlPostedAt, std::chrono::steady_clock::now());
        }
        append(m_processedBuffer);
        if (block.startTime() >= 0) {
            const double owedMicroseconds =
                m_pipeline.bufferedFrames() * m_tempo * 1'000'000.0 / m_sinkFormat.sampleRate();
            m_checkpointMediaMicroseconds =
                std::max<std::int64_t>(0, block.startTime() + block.duration() -
                                              static_cast<std::int64_t>(owedMicroseconds));
            m_checkpointTempo = m_tempo;
        }
        pump();
        publishBufferSnapshot(false);
    } catch (const std::exception& error) {
        reset();
        reportRouteError(QString::fromUtf8(error.what()));
    }
}

bool FenkQtQuickAudioWorker::ensureSink(const QAudioFormat& format)
{
    QAudioFormat wanted = format;
    wanted.setSampleFormat(QAudioFormat::Float);
    const bool chosen = !m_outputDeviceId.isEmpty();
    const AudioOutputEndpoint endpoint = m_backend->findOutput(m_outputDeviceId.toUtf8());
    const QByteArray wantedId = chosen ? m_outputDeviceId.toUtf8() : endpoint.id;

    if (m_sink && m_sinkFormat.sampleRate() == wanted.sampleRate() &&
        m_sinkFormat.sampleFormat() == wanted.sampleFormat() &&
        m_sinkFormat.channelCount() == wanted.channelCount() && m_sinkDeviceId == wantedId)
        return true;

    reset();
    if (!endpoint.found) {
        queueSessionTrace(QStringLiteral("hardware.audio.missing"),
                          {{QStringLiteral("route"), chosen ? QStringLiteral("selectedAudioOutput")
                                                            : QStringLiteral("defaultAudioOutput")}});
        reportRouteError(chosen ? QStringLiteral("Selected audio output device is unavailable")
                                : QStringLiteral("No audio output device is available"));
        return false;
    }
    if (!m_backend->isFormatSupported(endpoint, wanted)) {
        queueSessionTrace(QStringLiteral("hardware.audio.unsupported"),
                          {{QStringLiteral("device"), endpoint.description},
                           {QStringLiteral("sampleRate"), wanted.sampleRate()},
                           {QStringLiteral("channels"), wanted.channelCount()},
                           {QStringLiteral("sampleFormat"), static_cast<int>(wanted.sampleFormat())}});
        reportRouteError(QStringLiteral("The audio device does not support this sample rate/channel layout"));
        return false;
    }
    m_pipeline.configure(static_cast<std::uint32_t>(wanted.sampleRate()),
                         static_cast<std::uint32_t>(wanted.channelCount()));
    applyControls();
    setEffects(m_effects);
    m_sinkFormat = wanted;
    m_sinkDeviceId = wantedId;
    m_sink = m_backend->createSink(endpoint, wanted);
    m_sink->setBufferSize(wanted.bytesForDuration(kSinkBufferMicroseconds));
    m_sink->stateChanged = [this](QAudio::State state) { onSinkStateChanged(state); };
    m_sink->setVolume(m_smokeOutputMuted ? 0.0 : m_volume);
    // Room for 2 s of pending audio plus a consumed prefix that is not yet
    // compacted away, so appending never allocates while the stream plays.
    m_pendingBytes.reserve(2 * bytesForMicroseconds(kPendingMicroseconds) + kCompactThresholdBytes + 1);
    m_pushDevice = m_sink->start();
    if (!m_pushDevice) {
        reset();
        reportRouteError(QStringLiteral("Could not open processed audio output"));
        return false;
    }
    if (m_paused)
        m_sink->suspend();
    m_pumpTimer.start();
    publishBufferSnapshot(true);
    return true;
}

void FenkQtQuickAudioWorker::append(const std::vector<float>& samples)
{
    if (samples.empty())
        return;
    if (samples.size() > static_cast<std::size_t>(kMaxAppendBytes) / sizeof(float))
        throw std::length_error("Audio buffer is too large");
    const auto incoming = static_cast<std::int64_t>(samples.size() * sizeof(float));
    compactPendingBuffer();
    if (pendingReadableBytes() + incoming <= bytesForMicroseconds(kPendingMicroseconds)) {
        m_pendingBytes.append(reinterpret_cast<const char*>(samples.data()), static_cast<qsizetype>(incoming));
        m_streamAppendedFrames += incoming / std::max<std::int64_t>(1, frameBytes());
        updateMeter(samples);
        publishBufferSnapshot(false);
        return;
    }
    queueSessionTrace(QStringLiteral("audio.backlog"),
                      {{QStringLiteral("paused"), m_paused},
                       {QStringLiteral("finishing"), m_finishing},
                       {QStringLiteral("pendingBytes"), static_cast<qint64>(pendingReadableBytes())},
                       {QStringLiteral("incomingBytes"), static_cast<qint64>(incoming)},
                       {QStringLiteral("sinkState"), m_sink ? static_cast<int>(m_sink->state()) : -1},
                       {QStringLiteral("pumpActive"), m_pumpTimer.isActive()},
                       {QStringLiteral("freeBytes"), m_sink ? static_cast<qint64>(m_sink->bytesFree()) : -1},
                       {QStringLiteral("rate"), m_sinkFormat.sampleRate()},
                       {QStringLiteral("elapsedUs"), -1},
                       {QStringLiteral("processedUs"), -1}});
    throw std::runtime_error("Audio output fell behind; playback stopped to avoid losing samples");
}

void FenkQtQuickAudioWorker::pump()
{
    if (!m_sink || !m_pushDevice || m_paused || m_stoppedOrIdle)
        return;
    if (!handoffCurrent())
        return;
    if (m_sink->error() != QAudio::NoError) {
        reset();
        reportRouteError(QStringLiteral("Audio output device disconnected or failed"));
        return;
    }
    const std::int64_t n = std::min<std::int64_t>(pendingReadableBytes(), m_sink->bytesFree());
    if (n <= 0) {
        publishPlayout();
        drainCheck();
        return;
    }
    const qint64 written = m_pushDevice->write(m_pendingBytes.constData() + m_pendingReadOffset, n);
    if (written < 0) {
        reset();
        reportRouteError(QStringLiteral("Failed to write processed audio"));
        return;
    }
    m_pendingReadOffset += written;
    if (m_pendingReadOffset >= m_pendingBytes.size()) {
        // Keeps the capacity reserved when the sink opened.
        m_pendingBytes.resize(0);
        m_pendingReadOffset = 0;
    } else {
        compactPendingBuffer();
    }
    const std::int64_t bytesPerFrame = frameBytes();
    if (bytesPerFrame > 0) {
        m_renderedFrames.fetch_add(static_cast<std::uint64_t>(written / bytesPerFrame), std::memory_order_relaxed);
        m_streamWrittenFrames += written / bytesPerFrame;
    }
    publishPlayout();
    publishBufferSnapshot(false);
    drainCheck();
}

void FenkQtQuickAudioWorker::drainCheck()
{
    if (!m_finishing || pendingReadableBytes() > 0 || !m_sink || m_sink->state() != QAudio::IdleState)
        return;
    reset();
    emit drained(m_generation);
}

void FenkQtQuickAudioWorker::onSinkStateChanged(QAudio::State state)
{
    if (state == QAudio::IdleState && !m_finishing && m_hadBuffers)
        ++m_idleTransitions;
    publishBufferSnapshot(true);
}

void FenkQtQuickAudioWorker::finishStream()
{
    if (m_finishing || m_stoppedOrIdle)
        return;
    if (!handoffCurrent())
        return;
    if (!m_hadBuffers) {
        reportRouteError(QStringLiteral("No decoded audio received from the media file."));
        return;
    }
    try {
        m_pipeline.finishInto(m_processedBuffer);
        append(m_processedBuffer);
        m_finishing = true;
        pump();
    } catch (const std::exception& error) {
        reset();
        reportRouteError(QString::fromUtf8(error.what()));
    }
}

void FenkQtQuickAudioWorker::reset()
{
    releaseAudioResources();
    publishBufferSnapshot(true);
    emit meterSnapshotChanged(m_meterLevels, m_peakAmplitude, m_generation, m_meterRevision);
}

void FenkQtQuickAudioWorker::releaseAudioResources()
{
    m_pumpTimer.stop();
    if (m_sink) {
        m_sink->stateChanged = nullptr;
        m_sink->stop();
        m_sink.reset();
    }
    m_sinkFormat = QAudioFormat();
    m_pushDevice = nullptr;
    m_sinkDeviceId.clear();
    m_pendingBytes.clear();
    m_pendingReadOffset = 0;
    m_pipeline.reset();
    m_finishing = false;
    m_hadBuffers = false;
    m_idleTransitions = 0;
    m_peakAmplitude = 0;
    m_windowPeak = 0;
    for (QVariant& level : m_meterLevels)
        level = 0.0;
    m_streamAppendedFrames = 0;
    m_streamWrittenFrames = 0;
    m_checkpointMediaMicroseconds = -1;
    if (m_playout) {
        m_playout->positionMicroseconds.store(-1);
        m_playout->workerPendingMicroseconds.store(0);
        m_playout->notifyDecoder();
    }
}

void FenkQtQuickAudioWorker::applyControls()
{
    std::array<double, 20> gains{};
    for (int i = 0; i < kMeterBands; ++i)
        gains[static_cast<std::size_t>(i)] = m_gains[i].toDouble();
    m_pipeline.setControls(m_tempo, m_keySemitones, gains);
}

void FenkQtQuickAudioWorker::setEffects(const fenk::audio::EffectsControls& effects)
{
    m_effects = effects;
    m_pipeline.setEffects(effects);
}

void FenkQtQuickAudioWorker::setVolume(double volume)
{
    m_volume = !std::isfinite(volume) || volume < 0 ? 0.0 : std::min(volume, 1.0);
    if (m_sink)
        m_sink->setVolume(m_smokeOutputMuted ? 0.0 : static_cast<double>(static_cast<float>(m_volume)));
}

void FenkQtQuickAudioWorker::setTempoAndKey(double tempo, int keySemitones)
{
    m_tempo = std::isfinite(tempo) ? std::clamp(tempo, 0.5, 1.5) : 1.0;
    m_keySemitones = std::clamp(keySemitones, -6, 6);
    applyControls();
}

void FenkQtQuickAudioWorker::setGains(const QVariantList& gains)
{
    for (int i = 0; i < kMeterBands; ++i)
        m_gains[i] = fenk::core::detail::admittedEqControl(0, i < gains.size() ? gains[i].toDouble() : 0.0, 0.0);
    applyControls();
}

void FenkQtQuickAudioWorker::setOutputDeviceId(const QString& deviceId)
{
    const QString trimmed = deviceId.trimmed();
    if (trimmed == m_outputDeviceId)
        return;
    m_outputDeviceId = trimmed;
    reset();
}

void FenkQtQuickAudioWorker::setTransportState(const QString& state)
{
    m_stoppedOrIdle = state == QLatin1String("stopped") || state == QLatin1String("idle");
    m_metersLive = !(state == QLatin1String("paused") || m_stoppedOrIdle);
    if (!m_metersLive)
        clearMeters();
    if (m_stoppedOrIdle) {
        m_paused = false;
        reset();
        return;
    }
    const bool paused = state == QLatin1String("paused");
    if (paused == m_paused)
        return;
    m_paused = paused;
    if (m_sink) {
        if (paused)
            m_sink->suspend();
        else
            m_sink->resume();
    }
}

std::int64_t FenkQtQuickAudioWorker::pendingReadableBytes() const
{
    return std::max<std::int64_t>(0, m_pendingBytes.size() - m_pendingReadOffset);
}

void FenkQtQuickAudioWorker::compactPendingBuffer()
{
    if (m_pendingReadOffset < 1)
        return;
    if (m_pendingReadOffset >= m_pendingBytes.size()) {
        m_pendingBytes.resize(0);
        m_pendingReadOffset = 0;
        return;
    }
    if (m_pendingReadOffset > kCompactThresholdBytes || m_pendingReadOffset * 2 >= m_pendingBytes.size()) {
        m_pendingBytes.remove(0, static_cast<qsizetype>(m_pendingReadOffset));
        m_pendingReadOffset = 0;
    }
}

void FenkQtQuickAudioWorker::reportRouteError(const QString& message)
{
    emit routeError(message, m_generation);
}

std::int64_t FenkQtQuickAudioWorker::frameBytes() const
{
    return static_cast<std::int64_t>(m_sinkFormat.channelCount()) * m_sinkFormat.bytesPerSample();
}

std::int64_t FenkQtQuickAudioWorker::bytesForMicroseconds(std::int64_t microseconds) const
{
    return m_sinkFormat.bytesForDuration(microseconds);
}

void FenkQtQuickAudioWorker::publishPlayout()
{
    if (!m_playout || !m_sink || m_sinkFormat.sampleRate() <= 0)
        return;
    const std::int64_t bytesPerFrame = frameBytes();
    if (bytesPerFrame <= 0)
        return;
    const std::int64_t deviceBytes = std::max<qsizetype>(0, m_sink->bufferSize() - m_sink->bytesFree());
    const std::int64_t deviceFrames = deviceBytes / bytesPerFrame;
    const std::int64_t unheardFrames = pendingReadableBytes() / bytesPerFrame + deviceFrames;
    const double microsecondsPerFrame = 1'000'000.0 / m_sinkFormat.sampleRate();
    m_playout->workerPendingMicroseconds.store(
        static_cast<std::int64_t>(static_cast<double>(unheardFrames) * microsecondsPerFrame * m_tempo));
    if (m_checkpointMediaMicroseconds >= 0) {
        const std::int64_t heardFrames = m_streamWrittenFrames - deviceFrames;
        const double behind = static_cast<double>(m_streamAppendedFrames - heardFrames) * microsecondsPerFrame *
                              m_checkpointTempo;
        m_playout->positionMicroseconds.store(
            std::max<std::int64_t>(0, m_checkpointMediaMicroseconds - static_cast<std::int64_t>(behind)));
    }
    m_playout->notifyDecoder();
}

void FenkQtQuickAudioWorker::updateMeter(const std::vector<float>& samples)
{
    if (!m_metersLive)
        return;
    for (const float sample : samples) {
        const double magnitude = std::abs(static_cast<double>(sample));
        if (magnitude > m_windowPeak)
            m_windowPeak = magnitude;
    }
    if (m_meterTimer.elapsed() <= kMeterIntervalMs)
        return;
    m_peakAmplitude = std::max(0.7 * m_peakAmplitude, m_windowPeak);
    m_windowPeak = 0;
    if (!m_spectralMeterEnabled) {
        m_meterTimer.restart();
        emit meterSnapshotChanged(m_meterLevels, m_peakAmplitude, m_generation, m_meterRevision);
        return;
    }
    const std::int64_t channels = m_sinkFormat.channelCount();
    if (channels < 1)
        return;
    const std::int64_t frames = static_cast<std::int64_t>(samples.size()) / channels;
    if (frames < 1)
        return;
    const int sampleRate = m_sinkFormat.sampleRate();
    const std::int64_t window =
        sampleRate < 1 ? frames
                       : std::min<std::int64_t>(frames, std::max<std::int64_t>(1, sampleRate * 50LL / 1000));
    m_meterScratch.resize(static_cast<std::size_t>(window));
    const std::int64_t first = frames - window;
    for (std::int64_t frame = 0; frame < window; ++frame) {
        double sum = 0;
        for (std::int64_t channel = 0; channel < channels; ++channel)
            sum += samples[static_cast<std::size_t>((first + frame) * channels + channel)];
        m_meterScratch[static_cast<std::size_t>(frame)] = sum / static_cast<double>(channels);
    }
    const double rate = fenk::core::detail::admittedEqControl(3, sampleRate, 0.0);
    for (int band = 0; band < kMeterBands; ++band) {
        const double frequency = fenk::core::detail::admittedEqControl(
            5, fenk::core::equalizerBandFrequenciesHz[static_cast<std::size_t>(band)], rate);
        const double coefficient = 2.0 * std::cos(2.0 * M_PI * frequency / rate);
        double previous = 0;
        double beforePrevious = 0;
        for (const double x : m_meterScratch) {
            const double current = x + coefficient * previous - beforePrevious;
            beforePrevious = previous;
            previous = current;
        }
        double power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
        double level = 0;
        if (power > 0 && window > 0) {
            const double squared = static_cast<double>(window) * static_cast<double>(window);
            if (squared > 1)
                power /= squared;
            if (power >= 1e-12)
                level = std::clamp((10.0 * std::log10(power) + 72.0) / 72.0, 0.0, 1.0);
        }
        double last = m_meterLevels[band].toDouble();
        last = std::isfinite(last) ? std::clamp(last, 0.0, 1.0) : 0.0;
        m_meterLevels[band] = level > last ? 0.2 * last + 0.8 * level : 0.72 * last + 0.28 * level;
    }
    m_meterTimer.restart();
    emit meterSnapshotChanged(m_meterLevels, m_peakAmplitude, m_generation, m_meterRevision);
}

void FenkQtQuickAudioWorker::clearMeters()
{
    bool wasLit = m_peakAmplitude != 0;
    for (QVariant& level : m_meterLevels) {
        if (level.toDouble() != 0)
            wasLit = true;
        level = 0.0;
    }
    m_peakAmplitude = 0;
    m_windowPeak = 0;
    if (wasLit)
        emit meterSnapshotChanged(m_meterLevels, 0.0, m_generation, m_meterRevision);
}

void FenkQtQuickAudioWorker::publishBufferSnapshot(bool force)
{
    if (!force && m_snapshotTimer.elapsed() < kSnapshotIntervalMs)
        return;
    m_snapshotTimer.restart();
    const bool open = m_sink != nullptr;
    const std::int64_t bytesPerFrame = frameBytes();
    const std::int64_t bufferBytes = open ? m_sink->bufferSize() : 0;
    const std::int64_t bytesFree = open ? m_sink->bytesFree() : 0;
    const int sampleRate = open ? m_sinkFormat.sampleRate() : 0;
    const auto durationMs = [&](std::int64_t bytes) {
        return open ? static_cast<double>(m_sinkFormat.durationForBytes(static_cast<qint32>(bytes))) / 1000.0 : 0.0;
    };
    QVariantMap snapshot;
    snapshot.insert(QStringLiteral("smokeOutputMuted"), m_smokeOutputMuted);
    snapshot.insert(QStringLiteral("sinkVolume"), open ? m_sink->volume() : 0.0);
    snapshot.insert(QStringLiteral("pendingBytes"), static_cast<qint64>(pendingReadableBytes()));
    snapshot.insert(QStringLiteral("renderedFrames"), static_cast<qulonglong>(renderedFrames()));
    snapshot.insert(QStringLiteral("idleTransitions"), static_cast<qulonglong>(m_idleTransitions));
    snapshot.insert(QStringLiteral("paused"), m_paused);
    snapshot.insert(QStringLiteral("finishing"), m_finishing);
    snapshot.insert(QStringLiteral("hadBuffers"), m_hadBuffers);
    snapshot.insert(QStringLiteral("generation"), static_cast<qulonglong>(m_generation));
    snapshot.insert(QStringLiteral("ingressBuffers"), static_cast<qint64>(m_ingressBuffers));
    snapshot.insert(QStringLiteral("ingressBytes"), static_cast<qint64>(m_ingressBytes));
    snapshot.insert(QStringLiteral("ingressDurationMs"), static_cast<double>(m_ingressDurationMicroseconds) / 1000.0);
    snapshot.insert(QStringLiteral("ingressAgeMs"), m_ingressAgeMs);
    snapshot.insert(QStringLiteral("maxIngressAgeMs"), m_maxIngressAgeMs);
    snapshot.insert(QStringLiteral("controlQueueDelayMs"), m_controlQueueDelayMs);
    snapshot.insert(QStringLiteral("maxControlQueueDelayMs"), m_maxControlQueueDelayMs);
    snapshot.insert(QStringLiteral("controlToNextProcessedBlockMs"), m_controlToNextProcessedBlockMs);
    snapshot.insert(QStringLiteral("awaitingControlOutput"), m_awaitingControlOutput);
    snapshot.insert(QStringLiteral("appliedControlSequence"), static_cast<qulonglong>(m_appliedControlSequence));
    snapshot.insert(QStringLiteral("coalescedControls"), static_cast<qulonglong>(m_coalescedControls));
    snapshot.insert(QStringLiteral("processorBufferedFrames"), m_pipeline.bufferedFrames());
    snapshot.insert(QStringLiteral("processorInitialLatencyFrames"), m_pipeline.initialLatencyFrames());
    snapshot.insert(QStringLiteral("spectralMeterEnabled"), m_spectralMeterEnabled);
    snapshot.insert(QStringLiteral("sinkState"), open ? static_cast<int>(m_sink->state()) : -1);
    snapshot.insert(QStringLiteral("sinkError"), open ? static_cast<int>(m_sink->error()) : -1);
    snapshot.insert(QStringLiteral("bufferBytes"), static_cast<qint64>(bufferBytes));
    snapshot.insert(QStringLiteral("bytesFree"), static_cast<qint64>(bytesFree));
    snapshot.insert(QStringLiteral("bufferFrames"), static_cast<qint64>(bytesPerFrame > 0 ? bufferBytes / bytesPerFrame : 0));
    snapshot.insert(QStringLiteral("framesFree"), static_cast<qint64>(bytesPerFrame > 0 ? bytesFree / bytesPerFrame : 0));
    snapshot.insert(QStringLiteral("sampleRate"), sampleRate);
    snapshot.insert(QStringLiteral("channels"), open ? m_sinkFormat.channelCount() : 0);
    snapshot.insert(QStringLiteral("pendingDurationMs"), durationMs(pendingReadableBytes()));
    snapshot.insert(QStringLiteral("deviceQueuedDurationMs"), durationMs(std::max<std::int64_t>(0, bufferBytes - bytesFree)));
    snapshot.insert(QStringLiteral("processorBufferedDurationMs"),
                    open && sampleRate > 0 ? m_pipeline.bufferedFrames() * 1000.0 / sampleRate : 0.0);
    if (snapshot == m_lastSnapshot)
        return;
    m_lastSnapshot = snapshot;
    emit bufferSnapshotChanged(snapshot);
}

} // namespace fenk::qtquick
