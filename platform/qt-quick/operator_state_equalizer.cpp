#include "platform/qt-quick/operator_state.h"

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
    forwardToFeature(FenkOperatorFeature::Playback, "setFillerDeckAEqualizerVisible", {QVariant::fromValue(value)});
}

bool FenkQtQuickOperatorState::fillerDeckBEqualizerVisible() const
{
    return m_equalizer.fillerDeckBEqualizerVisible;
}

void FenkQtQuickOperatorState::setFillerDeckBEqualizerVisible(bool value)
{
    forwardToFeature(FenkOperatorFeature::Playback, "setFillerDeckBEqualizerVisible", {QVariant::fromValue(value)});
}

bool FenkQtQuickOperatorState::showFillerDeckEqualizer() const
{
    return m_equalizer.showFillerDeckEqualizer;
}

void FenkQtQuickOperatorState::setShowFillerDeckEqualizer(bool value)
{
    forwardToFeature(FenkOperatorFeature::Playback, "setShowFillerDeckEqualizer", {QVariant::fromValue(value)});
}

bool FenkQtQuickOperatorState::equalizerBandsLocked() const
{
    return m_equalizer.equalizerBandsLocked;
}

void FenkQtQuickOperatorState::setEqualizerBandsLocked(bool value)
{
    forwardToFeature(FenkOperatorFeature::Playback, "setEqualizerBandsLocked", {QVariant::fromValue(value)});
}

bool FenkQtQuickOperatorState::mainEqualizerRouteEnabled() const
{
    return m_equalizer.mainEqualizerRouteEnabled;
}

bool FenkQtQuickOperatorState::fillerEqualizerRouteEnabled() const
{
    return m_equalizer.fillerEqualizerRouteEnabled;
}

bool FenkQtQuickOperatorState::equalizerProfilesPersist() const
{
    return m_equalizer.equalizerProfilesPersist;
}

void FenkQtQuickOperatorState::setEqualizerProfilesPersist(bool value)
{
    forwardToFeature(FenkOperatorFeature::Playback, "setEqualizerProfilesPersist", {QVariant::fromValue(value)});
}

bool FenkQtQuickOperatorState::equalizerResetOnProfileChange() const
{
    return m_equalizer.equalizerResetOnProfileChange;
}

void FenkQtQuickOperatorState::setEqualizerResetOnProfileChange(bool value)
{
    forwardToFeature(FenkOperatorFeature::Playback, "setEqualizerResetOnProfileChange", {QVariant::fromValue(value)});
}

void FenkQtQuickOperatorState::setEqualizerBandGain(int index, double gainDb)
{
    forwardToFeature(FenkOperatorFeature::Playback, "setEqualizerBandGain", {QVariant::fromValue(index), QVariant::fromValue(gainDb)});
}

void FenkQtQuickOperatorState::setFillerDeckEqualizerBandGain(bool deckB, int index, double gainDb)
{
    forwardToFeature(FenkOperatorFeature::Playback, "setFillerDeckEqualizerBandGain", {QVariant::fromValue(deckB), QVariant::fromValue(index), QVariant::fromValue(gainDb)});
}

void FenkQtQuickOperatorState::resetFillerDeckEqualizer(bool deckB)
{
    forwardToFeature(FenkOperatorFeature::Playback, "resetFillerDeckEqualizer", {QVariant::fromValue(deckB)});
}

void FenkQtQuickOperatorState::resetEqualizer()
{
    forwardToFeature(FenkOperatorFeature::Playback, "resetEqualizer");
}

void FenkQtQuickOperatorState::saveCurrentEqualizerAsSingerDefault()
{
    forwardToFeature(FenkOperatorFeature::Playback, "saveCurrentEqualizerAsSingerDefault");
}

void FenkQtQuickOperatorState::loadSingerDefaultEqualizer()
{
    forwardToFeature(FenkOperatorFeature::Playback, "loadSingerDefaultEqualizer");
}

void FenkQtQuickOperatorState::resetSingerDefaultEqualizer()
{
    forwardToFeature(FenkOperatorFeature::Playback, "resetSingerDefaultEqualizer");
}

void FenkQtQuickOperatorState::tapEffectsTempo()
{
    forwardToFeature(FenkOperatorFeature::Playback, "tapEffectsTempo");
}

void FenkQtQuickOperatorState::startEffectsTapOverride()
{
    forwardToFeature(FenkOperatorFeature::Playback, "startEffectsTapOverride");
}

void FenkQtQuickOperatorState::resetEffectsTapTempo()
{
    forwardToFeature(FenkOperatorFeature::Playback, "resetEffectsTapTempo");
}

void FenkQtQuickOperatorState::armEffectPattern(const QString& effect)
{
    forwardToFeature(FenkOperatorFeature::Playback, "armEffectPattern", {QVariant::fromValue(effect)});
}

void FenkQtQuickOperatorState::finishArmedEffectPattern()
{
    forwardToFeature(FenkOperatorFeature::Playback, "finishArmedEffectPattern");
}

void FenkQtQuickOperatorState::tapArmedEffectPattern()
{
    forwardToFeature(FenkOperatorFeature::Playback, "tapArmedEffectPattern");
}

void FenkQtQuickOperatorState::clearEffectPattern()
{
    forwardToFeature(FenkOperatorFeature::Playback, "clearEffectPattern");
}

void FenkQtQuickOperatorState::resetEffects()
{
    forwardToFeature(FenkOperatorFeature::Playback, "resetEffects");
}

void FenkQtQuickOperatorState::setMainAudioRouteVolume(double volume)
{
    forwardToFeature(FenkOperatorFeature::Playback, "setMainAudioRouteVolume", {QVariant::fromValue(volume)});
}

void FenkQtQuickOperatorState::setFillerAudioRouteVolume(bool deckA, double volume)
{
    forwardToFeature(FenkOperatorFeature::Playback, "setFillerAudioRouteVolume", {QVariant::fromValue(deckA), QVariant::fromValue(volume)});
}

void FenkQtQuickOperatorState::setAudioOutputDeviceId(const QString& deviceId)
{
    forwardToFeature(FenkOperatorFeature::Playback, "setAudioOutputDeviceId", {QVariant::fromValue(deviceId)});
}

void FenkQtQuickOperatorState::refreshAudioOutputDevices()
{
    forwardToFeature(FenkOperatorFeature::Playback, "refreshAudioOutputDevices");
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
    forwardToFeature(FenkOperatorFeature::Playback, "saveActiveEqualizerProfile");
    m_equalizer.fillerRouteEnabled = false;
    forwardToFeature(FenkOperatorFeature::Playback, "forgetActiveEqualizerProfile");
    forwardToFeature(FenkOperatorFeature::Playback, "activateEqualizerProfile");
    forwardToFeature(FenkOperatorFeature::Playback, "applyEqualizerRouting");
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
            forwardToFeature(FenkOperatorFeature::Playback, "updateEffectsBeatFromMeters",
                             {QVariant(levels), peakLevel, QStringLiteral("Deck A")});
        m_equalizer.fillerDeckAEqualizerMeterLevels = levels;
        break;
    case FenkMeterDeck::FillerDeckB:
        if (fillerDeckStatusIsAudible(m_filler.fillerDeckBStatus))
            forwardToFeature(FenkOperatorFeature::Playback, "updateEffectsBeatFromMeters",
                             {QVariant(levels), peakLevel, QStringLiteral("Deck B")});
        m_equalizer.fillerDeckBEqualizerMeterLevels = levels;
        break;
    }
    if (!m_meterCoalescingTimer->isActive())
        m_meterCoalescingTimer->start();
}

} // namespace fenk::qtquick
