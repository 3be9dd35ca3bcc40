#pragma once

#include "platform/qt-quick/audio_handoff.h"
#include "platform/qt-quick/audio_output_backend.h"
#include "platform/qt-quick/deck_decoder.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>

namespace fenk::qtquick {

class FenkQtQuickAudioWorker;

// The GUI-thread side of one deck's processed audio route. It owns the deck's
// decoder (the buffer tap), the handoff shared with the output worker, and
// the worker's "Fenk audio output" thread. Controls go into the handoff; the
// worker's reports come back queued and are passed on only when they belong
// to the current stream generation.
//
// GUI thread only, except `renderedFrames()` (any thread, non-blocking).
class FenkQtQuickAudioProcessor : public QObject {
    Q_OBJECT
    Q_PROPERTY(double peakAmplitude READ peakAmplitude NOTIFY meterLevelsChanged)
    Q_PROPERTY(qulonglong renderedFrames READ renderedFrames NOTIFY meterLevelsChanged)
    Q_PROPERTY(QVariantMap bufferSnapshot READ bufferSnapshot NOTIFY bufferSnapshotChanged)

public:
    // `backend` (empty: the system's outputs) is where the worker finds its
    // output device.
    explicit FenkQtQuickAudioProcessor(QObject* parent = nullptr,
                                       std::shared_ptr<AudioOutputBackend> backend = {});
    ~FenkQtQuickAudioProcessor() override;

    FenkDeckDecoder* bufferOutput() const { return m_bufferOutput; }
    qulonglong renderedFrames() const;
    double peakAmplitude() const { return m_peakAmplitude; }
    QVariantMap bufferSnapshot() const { return m_bufferSnapshot; }
    QVariantList meterLevels() const { return m_meterLevels; }

    void setTempoAndKey(double tempo, int keySemitones);
    Q_INVOKABLE void setVolume(double volume);
    void setGains(const QVariantList& gains);
    void setEffects(const fenk::audio::EffectsControls& effects);
    Q_INVOKABLE void setSpectralMeterEnabled(bool enabled);
    Q_INVOKABLE void setTransportState(const QString& state);
    Q_INVOKABLE void reset();
    Q_INVOKABLE void finishStream();
    // Whether the decoder's end of the media finishes the stream by itself
    // (the default, for every deck); the main window turns it off and
    // finishes the main deck's stream only while the performance plays.
    Q_INVOKABLE void setFinishesStreamAtEndOfMedia(bool finishes) { m_finishesStreamAtEndOfMedia = finishes; }
    bool finishesStreamAtEndOfMedia() const { return m_finishesStreamAtEndOfMedia; }
    Q_INVOKABLE void setOutputDeviceId(const QString& deviceId);
    void clearMeters(bool keepPeak);

signals:
    void meterLevelsChanged();
    void bufferSnapshotChanged();
    void routeError(QString message);
    void drained();

private:
    friend struct AudioProcessorTestAccess;

    // Any thread that emits decoded blocks; holds its own share of the handoff.
    static void admit(const std::shared_ptr<AudioHandoff>& handoff, const QAudioBuffer& buffer);
    // With the handoff's mutex held. Each returns the worker's wake when one
    // is due (else an empty function); the caller runs it after releasing
    // the mutex, so no hold includes Qt's posting of the queued call.
    [[nodiscard]] static std::function<void()> post(AudioHandoff& handoff);
    [[nodiscard]] static std::function<void()> wakeWorker(AudioHandoff& handoff);
    static void dropQueue(AudioHandoff& handoff);
    template <typename Change>
    void updateControls(Change change);
    bool reportCurrent(std::uint64_t generation, std::uint64_t meterRevision, bool checkRevision);

    void onRouteError(const QString& message, qulonglong generation);
    void onDrained(qulonglong generation);
    void onBufferSnapshot(const QVariantMap& snapshot);
    void onMeterSnapshot(const QVariantList& levels, double peakAmplitude, qulonglong generation,
                         qulonglong meterRevision);

    FenkDeckDecoder* m_bufferOutput = nullptr;
    QThread m_outputThread;
    std::shared_ptr<AudioHandoff> m_handoff;
    FenkQtQuickAudioWorker* m_worker = nullptr;
    QVariantList m_meterLevels;
    QVariantMap m_bufferSnapshot;
    double m_peakAmplitude = 0;
    bool m_spectralMeterEnabled = true;
    bool m_finishesStreamAtEndOfMedia = true;
    QString m_transportState;
    QMetaObject::Connection m_admission;
};

} // namespace fenk::qtquick
