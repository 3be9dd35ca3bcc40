#pragma once

#include "platform/qt-quick/audio_handoff.h"
#include "platform/qt-quick/audio_output_backend.h"
#include "platform/qt-quick/audio_pipeline.h"

#include <QAudioBuffer>
#include <QAudioFormat>
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace fenk::qtquick {

// Turns one deck's decoded PCM into sound on the deck's own "Fenk audio
// output" thread: takes blocks and controls out of the handoff, converts
// integer PCM to float, runs the deck's pipeline, keeps the processed bytes
// pending (at most 2 s) and feeds a push-mode output with a 60 ms buffer
// every 5 ms. Every report carries the stream generation so the processor
// can drop reports of a stream reset since.
//
// Everything runs on the worker's thread except `renderedFrames()` (any
// thread, non-blocking).
class FenkQtQuickAudioWorker : public QObject {
    Q_OBJECT
    Q_PROPERTY(double peakAmplitude READ peakAmplitude NOTIFY meterLevelsChanged)
    Q_PROPERTY(qulonglong renderedFrames READ renderedFrames NOTIFY meterLevelsChanged)
    Q_PROPERTY(QVariantMap bufferSnapshot READ bufferSnapshot NOTIFY bufferSnapshotChanged)

public:
    static constexpr std::int64_t kSinkBufferMicroseconds = 60'000;
    static constexpr std::int64_t kPendingMicroseconds = 2'000'000;

    // `backend` (empty: the system's outputs) and `playout` (empty: nobody
    // paces on this deck) are the worker's seams to the device and decoder.
    FenkQtQuickAudioWorker(std::shared_ptr<AudioHandoff> handoff, QObject* parent = nullptr,
                           std::shared_ptr<AudioOutputBackend> backend = {},
                           std::shared_ptr<DeckPlayout> playout = {});
    ~FenkQtQuickAudioWorker() override;

    Q_INVOKABLE void consumeHandoff();
    void processBuffer(const QAudioBuffer& block);
    bool ensureSink(const QAudioFormat& format);
    void append(const std::vector<float>& samples);
    void pump();

    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void setOutputDeviceId(const QString& deviceId);
    Q_INVOKABLE void reset();
    Q_INVOKABLE void setTransportState(const QString& state);
    Q_INVOKABLE void finishStream();

    void releaseAudioResources();
    void applyControls();
    void setEffects(const fenk::audio::EffectsControls& effects);
    void setTempoAndKey(double tempo, int keySemitones);
    void setGains(const QVariantList& gains);
    std::int64_t pendingReadableBytes() const;
    void compactPendingBuffer();
    void reportRouteError(const QString& message);

    void updateMeter(const std::vector<float>& samples);
    void clearMeters();
    void publishBufferSnapshot(bool force);

    double peakAmplitude() const { return m_peakAmplitude; }
    qulonglong renderedFrames() const { return m_renderedFrames.load(std::memory_order_relaxed); }
    QVariantMap bufferSnapshot() const { return m_lastSnapshot; }
    QVariantList meterLevels() const { return m_meterLevels; }

signals:
    void meterLevelsChanged();
    void meterSnapshotChanged(QVariantList levels, double peakAmplitude, qulonglong generation,
                              qulonglong meterRevision);
    void bufferSnapshotChanged(QVariantMap snapshot);
    void routeError(QString message, qulonglong generation);
    void drained(qulonglong generation);

private:
    friend struct AudioWorkerTestAccess;

    bool handoffCurrent();
    void onSinkStateChanged(QAudio::State state);
    void drainCheck();
    void publishPlayout();
    std::int64_t bytesForMicroseconds(std::int64_t microseconds) const;
    std::int64_t frameBytes() const;

    std::shared_ptr<AudioHandoff> m_handoff;
    std::shared_ptr<AudioOutputBackend> m_backend;
    std::shared_ptr<DeckPlayout> m_playout;
    std::uint64_t m_generation = 1;
    std::uint64_t m_appliedControlSequence = 0;
    std::uint64_t m_meterRevision = 0;
    std::uint64_t m_coalescedControls = 0;
    std::int64_t m_ingressBuffers = 0;
    std::int64_t m_ingressBytes = 0;
    std::int64_t m_ingressDurationMicroseconds = 0;
    double m_ingressAgeMs = 0;
    double m_maxIngressAgeMs = 0;
    double m_controlQueueDelayMs = 0;
    double m_maxControlQueueDelayMs = 0;
    double m_controlToNextProcessedBlockMs = 0;
    std::chrono::steady_clock::time_point m_controlPostedAt;
    bool m_awaitingControlOutput = false;
    bool m_spectralMeterEnabled = true;
    bool m_metersLive = true;
    std::unique_ptr<AudioOutputSink> m_sink;
    QIODevice* m_pushDevice = nullptr;
    QAudioFormat m_sinkFormat;
    QString m_outputDeviceId;
    QByteArray m_sinkDeviceId;
    QVariantList m_gains;
    QVariantList m_meterLevels;
    QElapsedTimer m_meterTimer;
    QElapsedTimer m_snapshotTimer;
    QTimer m_pumpTimer;
    fenk::audio::Pipeline m_pipeline;
    std::vector<float> m_conversionBuffer;
    std::vector<float> m_processedBuffer;
    std::vector<double> m_meterScratch;
    QByteArray m_pendingBytes;
    std::int64_t m_pendingReadOffset = 0;
    QVariantMap m_lastSnapshot;
    bool m_finishing = false;
    bool m_paused = false;
    bool m_stoppedOrIdle = false;
    bool m_hadBuffers = false;
    std::uint64_t m_idleTransitions = 0;
    double m_peakAmplitude = 0;
    double m_windowPeak = 0;
    double m_volume = 1.0;
    double m_tempo = 1.0;
    bool m_smokeOutputMuted = false;
    std::int32_t m_keySemitones = 0;
    fenk::audio::EffectsControls m_effects;
    std::atomic<std::uint64_t> m_renderedFrames{0};

    // The clock: frames of this stream appended and written, and the media
    // time of the last appended frame, so the time now heard is the last
    // checkpoint minus what is still pending or in the device.
    std::int64_t m_streamAppendedFrames = 0;
    std::int64_t m_streamWrittenFrames = 0;
    std::int64_t m_checkpointMediaMicroseconds = -1;
    double m_checkpointTempo = 1.0;
};

} // namespace fenk::qtquick
