#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/audio_processor.h"
#include "platform/qt-quick/equalizer_plans.h"
#include "platform/qt-quick/filler_music.h"
#include "core/api/fenk_api.h"

#include <QTimer>

namespace fenk::qtquick {

bool FenkQtQuickOperatorState::equalizerVisible() const
{
    return m_equalizer.equalizerVisible;
}

QVariantList FenkQtQuickOperatorState::equalizerGains() const
{
    return m_equalizer.equalizerGains;
}

QVariantList FenkQtQuickOperatorState::fillerDeckAEqualizerMeterLevels() const
{
    return m_equalizer.fillerDeckAEqualizerMeterLevels;
}

QVariantList FenkQtQuickOperatorState::fillerDeckBEqualizerMeterLevels() const
{
    return m_equalizer.fillerDeckBEqualizerMeterLevels;
}

QVariantList FenkQtQuickOperatorState::fillerDeckAEqualizerGains() const
{
    return m_equalizer.fillerDeckAEqualizerGains;
}

QVariantList FenkQtQuickOperatorState::fillerDeckBEqualizerGains() const
{
    return m_equalizer.fillerDeckBEqualizerGains;
}

bool FenkQtQuickOperatorState::fillerDeckAEqualizerVisible() const
{
    return m_equalizer.fillerDeckAEqualizerVisible;
}

void FenkQtQuickOperatorState::setFillerDeckAEqualizerVisible(bool value)
{
    const FenkFillerBooleanChange change = plannedFillerBooleanChange(m_equalizer.fillerDeckAEqualizerVisible, value);
    if (!change.changes)
        return;
    m_equalizer.fillerDeckAEqualizerVisible = change.value;
    saveQtSettings();
    emit changed();
}

bool FenkQtQuickOperatorState::fillerDeckBEqualizerVisible() const
{
    return m_equalizer.fillerDeckBEqualizerVisible;
}

void FenkQtQuickOperatorState::setFillerDeckBEqualizerVisible(bool value)
{
    const FenkFillerBooleanChange change = plannedFillerBooleanChange(m_equalizer.fillerDeckBEqualizerVisible, value);
    if (!change.changes)
        return;
    m_equalizer.fillerDeckBEqualizerVisible = change.value;
    saveQtSettings();
    emit changed();
}

bool FenkQtQuickOperatorState::showFillerDeckEqualizer() const
{
    return m_equalizer.showFillerDeckEqualizer;
}

void FenkQtQuickOperatorState::setShowFillerDeckEqualizer(bool value)
{
    const FenkFillerDeckEqualizerVisibilityChange change =
        plannedFillerDeckEqualizerVisibilityChange(m_equalizer.showFillerDeckEqualizer, value);
    if (!change.changes)
        return;
    m_equalizer.showFillerDeckEqualizer = change.value;
    m_status.status = change.statusText;
    if (change.saveSettings)
        saveQtSettings();
    emit changed();
}

bool FenkQtQuickOperatorState::equalizerBandsLocked() const
{
    return m_equalizer.equalizerBandsLocked;
}

void FenkQtQuickOperatorState::setEqualizerBandsLocked(bool value)
{
    if (value == m_equalizer.equalizerBandsLocked)
        return;
    m_equalizer.equalizerBandsLocked = value;
    m_status.status = value ? QStringLiteral("Equalizer bands locked") : QStringLiteral("Equalizer bands unlocked");
    saveQtSettings();
    emit changed();
}

bool FenkQtQuickOperatorState::mainEqualizerRouteEnabled() const
{
    return equalizerGainsAudible(m_equalizer.equalizerGains);
}

bool FenkQtQuickOperatorState::fillerEqualizerRouteEnabled() const
{
    return equalizerGainsAudible(m_equalizer.fillerDeckAEqualizerGains) ||
           equalizerGainsAudible(m_equalizer.fillerDeckBEqualizerGains);
}

bool FenkQtQuickOperatorState::equalizerProfilesPersist() const
{
    return m_equalizer.equalizerProfilesPersist;
}

void FenkQtQuickOperatorState::setEqualizerBandGain(int index, double gainDb)
{
    const EqualizerBandGainPlan plan =
        plannedEqualizerBandGain(m_equalizer.equalizerGains, m_equalizer.equalizerBandsLocked, index, gainDb);
    if (!plan.changed)
        return;
    m_equalizer.equalizerGains = plan.gains;
    if (m_mainAudioProcessor)
        m_mainAudioProcessor->setGains(m_equalizer.equalizerGains);
    scheduleEqualizerProfileSave();
    scheduleFillerSettingsSave();
    m_status.status = plan.statusText;
    publishControlState();
}

void FenkQtQuickOperatorState::setFillerDeckEqualizerBandGain(bool deckB, int index, double gainDb)
{
    QVariantList& deckGains = deckB ? m_equalizer.fillerDeckBEqualizerGains : m_equalizer.fillerDeckAEqualizerGains;
    const FenkFillerDeckEqualizerPlan plan = plannedFillerDeckEqualizerBandGain(deckB, deckGains, index, gainDb);
    if (!plan.valid || !plan.changed)
        return;
    deckGains = plan.deckGains;
    if (FenkQtQuickAudioProcessor* processor = deckB ? m_fillerAudioProcessorB : m_fillerAudioProcessorA)
        processor->setGains(plan.processorGains);
    if (plan.saveSettings)
        scheduleFillerSettingsSave();
    m_status.status = plan.statusText;
    publishControlState();
}

void FenkQtQuickOperatorState::resetFillerDeckEqualizer(bool deckB)
{
    QVariantList& deckGains = deckB ? m_equalizer.fillerDeckBEqualizerGains : m_equalizer.fillerDeckAEqualizerGains;
    const FenkFillerDeckEqualizerPlan plan =
        plannedFillerDeckEqualizerReset(deckB, static_cast<int>(deckGains.size()));
    deckGains = plan.deckGains;
    if (FenkQtQuickAudioProcessor* processor = deckB ? m_fillerAudioProcessorB : m_fillerAudioProcessorA)
        processor->setGains(plan.processorGains);
    if (plan.saveSettings)
        scheduleFillerSettingsSave();
    m_status.status = plan.statusText;
    publishControlState();
}

void FenkQtQuickOperatorState::resetEqualizer()
{
    m_equalizer.equalizerGains = QVariantList(m_equalizer.equalizerGains.size(), 0.0);
    applyEqualizerRouting();
    scheduleEqualizerProfileSave();
    scheduleFillerSettingsSave();
    m_status.status = QStringLiteral("Equalizer reset to flat");
    publishControlState();
}

void FenkQtQuickOperatorState::showEqualizer()
{
    if (m_equalizer.equalizerVisible && !m_remoteRequests.remoteRequestsVisible)
        return;
    m_equalizer.equalizerVisible = true;
    m_remoteRequests.remoteRequestsVisible = false;
    m_status.status = QStringLiteral("15 band EQ visible");
    emit changed();
}

void FenkQtQuickOperatorState::applyEqualizerRouting()
{
    // A half-built route would let a deck play with gains meant for another.
    if (!m_mainAudioProcessor || !m_fillerAudioProcessorA || !m_fillerAudioProcessorB)
        return;
    m_mainAudioProcessor->setTempoAndKey(m_transport.playbackTempo, m_transport.playbackKeySemitones);
    m_mainAudioProcessor->setGains(m_equalizer.equalizerGains);
    m_fillerAudioProcessorA->setGains(softenedFillerEqualizerGains(m_equalizer.fillerDeckAEqualizerGains));
    m_fillerAudioProcessorB->setGains(softenedFillerEqualizerGains(m_equalizer.fillerDeckBEqualizerGains));
}

void FenkQtQuickOperatorState::setMainAudioRouteVolume(double volume)
{
    if (m_mainAudioProcessor)
        m_mainAudioProcessor->setVolume(volume);
}

void FenkQtQuickOperatorState::setFillerAudioRouteVolume(bool deckA, double volume)
{
    if (FenkQtQuickAudioProcessor* processor = deckA ? m_fillerAudioProcessorA : m_fillerAudioProcessorB)
        processor->setVolume(volume);
}

FenkAudioBufferDiagnosticsSnapshot FenkQtQuickOperatorState::audioBufferDiagnosticsSnapshot() const
{
    FenkAudioBufferDiagnosticsSnapshot snapshot;
    if (m_mainAudioProcessor)
        snapshot.main = m_mainAudioProcessor->bufferSnapshot();
    if (m_fillerAudioProcessorA)
        snapshot.deckA = m_fillerAudioProcessorA->bufferSnapshot();
    if (m_fillerAudioProcessorB)
        snapshot.deckB = m_fillerAudioProcessorB->bufferSnapshot();
    return snapshot;
}

QVariantList FenkQtQuickOperatorState::equalizerBandFrequencies() const
{
    QVariantList frequencies;
    const int bands = fenk_equalizer_band_count();
    for (int band = 0; band < bands; ++band)
        frequencies.append(fenk_equalizer_band_frequency(static_cast<size_t>(band)));
    return frequencies;
}

QVariantList FenkQtQuickOperatorState::equalizerMeterLevels() const
{
    // With the filler route on the meters follow what the equalizer shapes:
    // deck B while it is heard, deck A otherwise.
    if (!m_equalizer.fillerRouteEnabled)
        return m_equalizer.mainMeterLevels;
    if (fillerDeckStatusIsAudible(m_filler.fillerDeckBStatus))
        return m_equalizer.fillerDeckBEqualizerMeterLevels;
    return m_equalizer.fillerDeckAEqualizerMeterLevels;
}

bool FenkQtQuickOperatorState::equalizerAppliesToFiller() const
{
    return false;
}

void FenkQtQuickOperatorState::setEqualizerAppliesToFiller(bool)
{
    // Any write turns a profile's filler route off again; the value is ignored.
    if (!m_equalizer.fillerRouteEnabled)
        return;
    saveActiveEqualizerProfile();
    m_equalizer.fillerRouteEnabled = false;
    m_equalizer.activeEqualizerProfilePath.clear();
    m_equalizer.activeEqualizerProfileKind.clear();
    activateEqualizerProfile();
    applyEqualizerRouting();
    m_status.status = QStringLiteral("Equalizer routed to singer playback");
    saveQtSettings();
    emit changed();
}

void FenkQtQuickOperatorState::storeMeterLevels(FenkMeterDeck deck, const QVariantList& levels, double peakLevel)
{
    switch (deck) {
    case FenkMeterDeck::Main:
        m_equalizer.mainMeterLevels = levels;
        break;
    case FenkMeterDeck::FillerDeckA:
        if (fillerDeckStatusIsAudible(m_filler.fillerDeckAStatus))
            updateEffectsBeatFromMeters(levels, peakLevel, QStringLiteral("Deck A"));
        m_equalizer.fillerDeckAEqualizerMeterLevels = levels;
        break;
    case FenkMeterDeck::FillerDeckB:
        if (fillerDeckStatusIsAudible(m_filler.fillerDeckBStatus))
            updateEffectsBeatFromMeters(levels, peakLevel, QStringLiteral("Deck B"));
        m_equalizer.fillerDeckBEqualizerMeterLevels = levels;
        break;
    }
    if (!m_meterCoalescingTimer->isActive())
        m_meterCoalescingTimer->start();
}

} // namespace fenk::qtquick
