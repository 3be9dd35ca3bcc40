#include "platform/qt-quick/audio_processor.h"

#include "platform/qt-quick/audio_worker.h"

#include "core/primitives/extended_admission.h"
#include "core/primitives/walk_admission.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>

namespace fenk::qtquick {

namespace {

constexpr int kMeterBands = 15;

bool stoppedOrIdle(const QString& state)
{
    return state == QLatin1String("stopped") || state == QLatin1String("idle");
}

bool quiet(const QString& state)
{
    return state == QLatin1String("paused") || stoppedOrIdle(state);
}

std::uint64_t bytesPerSampleOf(QAudioFormat::SampleFormat format)
{
    switch (format) {
    case QAudioFormat::UInt8:
        return 1;
    case QAudioFormat::Int16:
        return 2;
    case QAudioFormat::Int32:
    case QAudioFormat::Float:
        return 4;
    default:
        return 0;
    }
}

bool sameEffects(const fenk::audio::EffectsControls& a, const fenk::audio::EffectsControls& b)
{
    return a.echoMix == b.echoMix && a.echoDelayMilliseconds == b.echoDelayMilliseconds &&
           a.echoFeedback == b.echoFeedback && a.echoDamping == b.echoDamping && a.reverbMix == b.reverbMix &&
           a.reverbRoomSize == b.reverbRoomSize && a.reverbDamping == b.reverbDamping &&
           a.chorusMix == b.chorusMix && a.chorusRateHz == b.chorusRateHz &&
           a.chorusDepthMilliseconds == b.chorusDepthMilliseconds &&
           a.chorusDelayMilliseconds == b.chorusDelayMilliseconds;
}

bool sameControls(const AudioHandoff::Controls& a, const AudioHandoff::Controls& b)
{
    // Plain equality, so a NaN stored value always counts as changed.
    return std::equal(a.gains.begin(), a.gains.end(), b.gains.begin()) && sameEffects(a.effects, b.effects) &&
           a.volume == b.volume && a.tempo == b.tempo && a.keySemitones == b.keySemitones &&
           a.spectralMeterEnabled == b.spectralMeterEnabled && a.transportState == b.transportState;
}

} // namespace

FenkQtQuickAudioProcessor::FenkQtQuickAudioProcessor(QObject* parent,
                                                     std::shared_ptr<AudioOutputBackend> backend)
    : QObject(parent),
      m_bufferOutput(new FenkDeckDecoder(this)),
      m_handoff(std::make_shared<AudioHandoff>())
{
    m_worker = new FenkQtQuickAudioWorker(m_handoff, nullptr, std::move(backend), m_bufferOutput->playout());
    for (int i = 0; i < kMeterBands; ++i)
        m_meterLevels.append(0.0);
    m_outputThread.setObjectName(QStringLiteral("Fenk audio output"));
    m_worker->moveToThread(&m_outputThread);
    connect(&m_outputThread, &QThread::finished, m_worker, &QObject::deleteLater);
    {
        std::lock_guard lock(m_handoff->mutex);
        FenkQtQuickAudioWorker* worker = m_worker;
        m_handoff->wake = [worker] {
            QMetaObject::invokeMethod(worker, &FenkQtQuickAudioWorker::consumeHandoff, Qt::QueuedConnection);
        };
    }
    m_admission = connect(
        m_bufferOutput, &FenkDeckDecoder::audioBufferReceived, m_worker,
        [handoff = m_handoff](const QAudioBuffer& buffer) { admit(handoff, buffer); }, Qt::DirectConnection);
    connect(m_worker, &FenkQtQuickAudioWorker::routeError, this, &FenkQtQuickAudioProcessor::onRouteError);
    connect(m_worker, &FenkQtQuickAudioWorker::drained, this, &FenkQtQuickAudioProcessor::onDrained);
    connect(m_worker, &FenkQtQuickAudioWorker::bufferSnapshotChanged, this,
            &FenkQtQuickAudioProcessor::onBufferSnapshot);
    connect(m_worker, &FenkQtQuickAudioWorker::meterSnapshotChanged, this,
            &FenkQtQuickAudioProcessor::onMeterSnapshot);

    m_bufferOutput->setHandoff(m_handoff);
    // A seek starts a new stream generation before the decoder hands over any
    // block of the new position. The decoder holds its lock meanwhile, so the
    // meters are cleared afterwards.
    m_bufferOutput->setBeforeSeek([this, handoff = m_handoff] {
        std::function<void()> wake;
        {
            std::lock_guard lock(handoff->mutex);
            if (!handoff->closed) {
                ++handoff->generation;
                dropQueue(*handoff);
                handoff->resetPending = true;
                handoff->finishPending = false;
                handoff->overflowPending = false;
                handoff->accepting = !stoppedOrIdle(handoff->controls.transportState);
                wake = post(*handoff);
            }
        }
        if (wake)
            wake();
        QMetaObject::invokeMethod(this, [this] { clearMeters(false); }, Qt::QueuedConnection);
    });
    // The decoder reached the end of the media: the stream ends, unless
    // the owner finishes it itself (the main window, only while playing).
    connect(m_bufferOutput, &FenkDeckDecoder::endOfMedia, this, [this] {
        if (m_finishesStreamAtEndOfMedia)
            finishStream();
    }, Qt::QueuedConnection);

    m_outputThread.start(QThread::InheritPriority);
}

FenkQtQuickAudioProcessor::~FenkQtQuickAudioProcessor()
{
    disconnect(m_admission);
    m_bufferOutput->setBeforeSeek({});
    {
        std::lock_guard lock(m_handoff->mutex);
        m_handoff->closed = true;
        m_handoff->wake = {};
        dropQueue(*m_handoff);
    }
    // No decoder thread may emit into the route while it is taken apart.
    delete m_bufferOutput;
    m_bufferOutput = nullptr;
    QMetaObject::invokeMethod(m_worker, &FenkQtQuickAudioWorker::reset, Qt::BlockingQueuedConnection);
    m_outputThread.quit();
    m_outputThread.wait();
}

qulonglong FenkQtQuickAudioProcessor::renderedFrames() const
{
    return m_worker->renderedFrames();
}

std::function<void()> FenkQtQuickAudioProcessor::post(AudioHandoff& handoff)
{
    if (handoff.controlsPending)
        ++handoff.coalescedControls;
    ++handoff.controlSequence;
    handoff.controlsPending = true;
    handoff.controlsPostedAt = std::chrono::steady_clock::now();
    return wakeWorker(handoff);
}

// The wake is copied under the mutex (a small functor: no allocation), so a
// processor closing meanwhile cannot empty it under the caller.
std::function<void()> FenkQtQuickAudioProcessor::wakeWorker(AudioHandoff& handoff)
{
    if (handoff.wakePending)
        return {};
    handoff.wakePending = true;
    return handoff.wake;
}

void FenkQtQuickAudioProcessor::dropQueue(AudioHandoff& handoff)
{
    handoff.queue.clear();
    handoff.queuedBytes = 0;
    handoff.queuedDurationMicroseconds = 0;
}

void FenkQtQuickAudioProcessor::admit(const std::shared_ptr<AudioHandoff>& shared, const QAudioBuffer& buffer)
{
    if (!buffer.isValid() || buffer.frameCount() <= 0)
        return;
    AudioHandoff& handoff = *shared;
    std::unique_lock lock(handoff.mutex);
    if (handoff.closed || !handoff.accepting)
        return;
    const QAudioFormat format = buffer.format();
    const qint64 byteCount = buffer.byteCount();
    const qint64 duration = buffer.duration();
    fenk::core::PcmAdmission admission{};
    admission.sampleRate = static_cast<std::uint64_t>(std::max(0, format.sampleRate()));
    admission.channelCount = static_cast<std::uint64_t>(std::max(0, format.channelCount()));
    admission.bytesPerSample = bytesPerSampleOf(format.sampleFormat());
    admission.frameCount = static_cast<std::uint64_t>(buffer.frameCount());
    admission.byteCount = static_cast<std::uint64_t>(std::max<qint64>(0, byteCount));
    admission.queuedBytes = static_cast<std::uint64_t>(handoff.queuedBytes);
    admission.queuedMicroseconds = static_cast<std::uint64_t>(handoff.queuedDurationMicroseconds);
    admission.queuedBlocks = handoff.queue.size();
    admission.blockMicroseconds = static_cast<std::uint64_t>(std::max<qint64>(0, duration));
    admission.mode = 1;
    if (byteCount >= 0 && duration >= 0 && fenk::core::admitPcmBlock(admission)) {
        handoff.queue.push_back({buffer, std::chrono::steady_clock::now()});
        handoff.queuedBytes += byteCount;
        handoff.queuedDurationMicroseconds += duration;
        const std::function<void()> wake = wakeWorker(handoff);
        lock.unlock();
        if (wake)
            wake();
        return;
    }
    ++handoff.generation;
    dropQueue(handoff);
    handoff.resetPending = true;
    handoff.overflowPending = true;
    handoff.finishPending = false;
    handoff.accepting = false;
    const std::function<void()> wake = post(handoff);
    lock.unlock();
    if (wake)
        wake();
}

template <typename Change>
void FenkQtQuickAudioProcessor::updateControls(Change change)
{
    std::function<void()> wake;
    {
        std::lock_guard lock(m_handoff->mutex);
        if (m_handoff->closed)
            return;
        const AudioHandoff::Controls before = m_handoff->controls;
        change(m_handoff->controls);
        if (sameControls(before, m_handoff->controls))
            return;
        if (before.spectralMeterEnabled != m_handoff->controls.spectralMeterEnabled)
            ++m_handoff->meterRevision;
        wake = post(*m_handoff);
    }
    if (wake)
        wake();
}

void FenkQtQuickAudioProcessor::setTempoAndKey(double tempo, int keySemitones)
{
    updateControls([&](AudioHandoff::Controls& controls) {
        controls.tempo = std::isfinite(tempo) ? std::clamp(tempo, 0.5, 1.5) : 1.0;
        controls.keySemitones = std::clamp(keySemitones, -6, 6);
    });
}

void FenkQtQuickAudioProcessor::setVolume(double volume)
{
    updateControls([&](AudioHandoff::Controls& controls) {
        controls.volume = std::isfinite(volume) && volume >= 0 ? std::min(volume, 1.0) : 0.0;
    });
}

void FenkQtQuickAudioProcessor::setGains(const QVariantList& gains)
{
    updateControls([&](AudioHandoff::Controls& controls) {
        for (int i = 0; i < static_cast<int>(controls.gains.size()); ++i)
            controls.gains[static_cast<std::size_t>(i)] =
                fenk::core::detail::admittedEqControl(0, i < gains.size() ? gains[i].toDouble() : 0.0, 0.0);
    });
}

void FenkQtQuickAudioProcessor::setEffects(const fenk::audio::EffectsControls& effects)
{
    updateControls([&](AudioHandoff::Controls& controls) { controls.effects = effects; });
}

void FenkQtQuickAudioProcessor::setSpectralMeterEnabled(bool enabled)
{
    if (enabled == m_spectralMeterEnabled)
        return;
    m_spectralMeterEnabled = enabled;
    updateControls([&](AudioHandoff::Controls& controls) { controls.spectralMeterEnabled = enabled; });
    if (!enabled)
        clearMeters(true);
}

void FenkQtQuickAudioProcessor::setTransportState(const QString& state)
{
    if (state == m_transportState)
        return;
    m_transportState = state;
    std::function<void()> wake;
    {
        std::lock_guard lock(m_handoff->mutex);
        AudioHandoff& handoff = *m_handoff;
        if (!handoff.closed && handoff.controls.transportState != state) {
            handoff.controls.transportState = state;
            ++handoff.meterRevision;
            if (stoppedOrIdle(state)) {
                ++handoff.generation;
                dropQueue(handoff);
                handoff.resetPending = true;
                handoff.finishPending = false;
                handoff.overflowPending = false;
                handoff.accepting = false;
            } else {
                handoff.accepting = true;
            }
            wake = post(handoff);
        }
    }
    if (wake)
        wake();
    if (quiet(state))
        clearMeters(false);
}

void FenkQtQuickAudioProcessor::reset()
{
    std::function<void()> wake;
    {
        std::lock_guard lock(m_handoff->mutex);
        AudioHandoff& handoff = *m_handoff;
        if (!handoff.closed) {
            ++handoff.generation;
            dropQueue(handoff);
            handoff.resetPending = true;
            handoff.finishPending = false;
            handoff.overflowPending = false;
            handoff.accepting = !stoppedOrIdle(handoff.controls.transportState);
            wake = post(handoff);
        }
    }
    if (wake)
        wake();
    clearMeters(false);
}

void FenkQtQuickAudioProcessor::finishStream()
{
    std::function<void()> wake;
    {
        std::lock_guard lock(m_handoff->mutex);
        AudioHandoff& handoff = *m_handoff;
        if (handoff.closed || handoff.finishPending || !handoff.accepting)
            return;
        handoff.finishPending = true;
        handoff.accepting = false;
        wake = wakeWorker(handoff);
    }
    if (wake)
        wake();
}

void FenkQtQuickAudioProcessor::setOutputDeviceId(const QString& deviceId)
{
    QMetaObject::invokeMethod(m_worker, "setOutputDeviceId", Qt::QueuedConnection, Q_ARG(QString, deviceId));
}

void FenkQtQuickAudioProcessor::clearMeters(bool keepPeak)
{
    bool changed = !keepPeak && m_peakAmplitude != 0;
    for (QVariant& level : m_meterLevels) {
        if (level.toDouble() != 0)
            changed = true;
        level = 0.0;
    }
    if (!keepPeak)
        m_peakAmplitude = 0;
    if (changed)
        emit meterLevelsChanged();
}

bool FenkQtQuickAudioProcessor::reportCurrent(std::uint64_t generation, std::uint64_t meterRevision,
                                              bool checkRevision)
{
    std::lock_guard lock(m_handoff->mutex);
    return !m_handoff->closed && m_handoff->generation == generation &&
           (!checkRevision || m_handoff->meterRevision == meterRevision);
}

void FenkQtQuickAudioProcessor::onRouteError(const QString& message, qulonglong generation)
{
    if (reportCurrent(generation, 0, false))
        emit routeError(message);
}

void FenkQtQuickAudioProcessor::onDrained(qulonglong generation)
{
    if (reportCurrent(generation, 0, false))
        emit drained();
}

void FenkQtQuickAudioProcessor::onBufferSnapshot(const QVariantMap& snapshot)
{
    if (!reportCurrent(snapshot.value(QStringLiteral("generation")).toULongLong(), 0, false))
        return;
    m_bufferSnapshot = snapshot;
    emit bufferSnapshotChanged();
}

void FenkQtQuickAudioProcessor::onMeterSnapshot(const QVariantList& levels, double peakAmplitude,
                                                qulonglong generation, qulonglong meterRevision)
{
    if (!reportCurrent(generation, meterRevision, true) || quiet(m_transportState))
        return;
    m_meterLevels = levels;
    m_peakAmplitude = peakAmplitude;
    emit meterLevelsChanged();
}

} // namespace fenk::qtquick
