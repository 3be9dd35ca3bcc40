#include "platform/qt-quick/operator_state.h"

namespace fenk::qtquick {

// The filler music group between the operator state and its two stores:
// plain copies, no signal, no save, no deck reloaded; the caller refreshes
// what depends on them.

FenkFillerSettingsState FenkQtQuickOperatorState::captureFillerSettings() const
{
    FenkFillerSettingsState s;
    s.tracks = m_filler.fillerTracks;
    s.deckAConsumedTracks = m_filler.deckAExcludedPaths;
    s.deckBConsumedTracks = m_filler.deckBExcludedPaths;
    s.playlistName = m_filler.fillerPlaylistName;
    for (auto it = m_filler.playlists.constBegin(); it != m_filler.playlists.constEnd(); ++it)
        s.playlists.insert(it.key(), it.value().toStringList());
    s.currentIndex = m_filler.fillerDeckAIndex;
    s.volume = m_filler.fillerVolume;
    s.crossfader = m_filler.fillerCrossfader;
    s.mode = m_filler.fillerMode;
    s.deckMode = m_filler.fillerDeckMode;
    s.shuffle = m_filler.fillerShuffle;
    s.deckAGain = m_filler.fillerDeckAGain;
    s.deckBGain = m_filler.fillerDeckBGain;
    s.fadeInSeconds = m_filler.fillerFadeInSeconds;
    s.fadeOutSeconds = m_filler.fillerFadeOutSeconds;
    s.autoTransitionSeconds = m_filler.fillerAutoTransitionSeconds;
    s.autoTransitionEnabled = m_filler.fillerAutoTransitionEnabled;
    s.deckAAutoFadeEnabled = m_filler.fillerDeckAAutoFadeEnabled;
    s.deckBAutoFadeEnabled = m_filler.fillerDeckBAutoFadeEnabled;
    s.trackBehavior = m_filler.fillerTrackBehavior;
    s.crossfaderCurve = m_filler.fillerCrossfaderCurve;
    s.showDeckEqualizer = m_equalizer.showFillerDeckEqualizer;
    s.deckAEqualizerVisible = m_equalizer.fillerDeckAEqualizerVisible;
    s.deckBEqualizerVisible = m_equalizer.fillerDeckBEqualizerVisible;
    s.deckAEqualizerGains = m_equalizer.fillerDeckAEqualizerGains;
    s.deckBEqualizerGains = m_equalizer.fillerDeckBEqualizerGains;
    return s;
}

void FenkQtQuickOperatorState::applyFillerSettings(const FenkFillerSettingsState& s)
{
    m_filler.deckAExcludedPaths = s.deckAConsumedTracks;
    m_filler.deckBExcludedPaths = s.deckBConsumedTracks;
    m_filler.fillerCrossfader = s.crossfader;
    m_filler.fillerDeckMode = s.deckMode;
    m_filler.fillerDeckAGain = s.deckAGain;
    m_filler.fillerDeckBGain = s.deckBGain;
    m_filler.fillerTrackBehavior = s.trackBehavior;
    // Everything the document carries too, except the gain lists: the
    // settings store keeps those with the playback group.
    FenkFillerSettingsState portable = s;
    portable.deckAEqualizerGains = m_equalizer.fillerDeckAEqualizerGains;
    portable.deckBEqualizerGains = m_equalizer.fillerDeckBEqualizerGains;
    applyPortableFillerSettings(portable);
}

void FenkQtQuickOperatorState::applyPortableFillerSettings(const FenkFillerSettingsState& s)
{
    m_filler.fillerTracks = s.tracks;
    m_filler.fillerPlaylistName = s.playlistName;
    QVariantMap playlists;
    for (auto it = s.playlists.constBegin(); it != s.playlists.constEnd(); ++it)
        playlists.insert(it.key(), it.value());
    m_filler.playlists = playlists;
    m_filler.fillerDeckAIndex = s.currentIndex;
    m_filler.fillerVolume = s.volume;
    m_filler.fillerMode = s.mode;
    m_filler.fillerShuffle = s.shuffle;
    m_filler.fillerFadeInSeconds = s.fadeInSeconds;
    m_filler.fillerFadeOutSeconds = s.fadeOutSeconds;
    m_filler.fillerAutoTransitionSeconds = s.autoTransitionSeconds;
    m_filler.fillerAutoTransitionEnabled = s.autoTransitionEnabled;
    m_filler.fillerDeckAAutoFadeEnabled = s.deckAAutoFadeEnabled;
    m_filler.fillerDeckBAutoFadeEnabled = s.deckBAutoFadeEnabled;
    m_filler.fillerCrossfaderCurve = s.crossfaderCurve;
    m_equalizer.showFillerDeckEqualizer = s.showDeckEqualizer;
    m_equalizer.fillerDeckAEqualizerVisible = s.deckAEqualizerVisible;
    m_equalizer.fillerDeckBEqualizerVisible = s.deckBEqualizerVisible;
    m_equalizer.fillerDeckAEqualizerGains = s.deckAEqualizerGains;
    m_equalizer.fillerDeckBEqualizerGains = s.deckBEqualizerGains;
}

} // namespace fenk::qtquick
