#include "platform/qt-quick/operator_state.h"

namespace fenk::qtquick {

QString FenkQtQuickOperatorState::currentSinger() const
{
    return m_transport.currentSinger;
}

QString FenkQtQuickOperatorState::currentTitle() const
{
    return m_transport.currentTitle;
}

QString FenkQtQuickOperatorState::currentArtist() const
{
    return m_transport.currentArtist;
}

QString FenkQtQuickOperatorState::currentPath() const
{
    return m_transport.currentPath;
}

QString FenkQtQuickOperatorState::currentCdgPath() const
{
    return m_transport.currentCdgPath;
}

QString FenkQtQuickOperatorState::playbackStatus() const
{
    return m_transport.playbackStatus;
}

double FenkQtQuickOperatorState::playbackPositionMilliseconds() const
{
    return m_transport.playbackPositionMilliseconds;
}

double FenkQtQuickOperatorState::playbackDurationMilliseconds() const
{
    return m_transport.playbackDurationMilliseconds;
}

double FenkQtQuickOperatorState::playbackTempo() const
{
    return m_transport.playbackTempo;
}

void FenkQtQuickOperatorState::setPlaybackTempo(double value)
{
    forwardToFeature(FenkOperatorFeature::Playback, "setPlaybackTempo", {QVariant::fromValue(value)});
}

int FenkQtQuickOperatorState::playbackKeySemitones() const
{
    return m_transport.playbackKeySemitones;
}

void FenkQtQuickOperatorState::setPlaybackKeySemitones(int value)
{
    forwardToFeature(FenkOperatorFeature::Playback, "setPlaybackKeySemitones", {QVariant::fromValue(value)});
}

bool FenkQtQuickOperatorState::audiencePerformanceActive() const
{
    return m_transport.audiencePerformanceActive;
}

QString FenkQtQuickOperatorState::primaryPlaybackButtonTitle() const
{
    return m_transport.primaryPlaybackButtonTitle;
}

QString FenkQtQuickOperatorState::primaryPlaybackConfirmationText() const
{
    return m_transport.primaryPlaybackConfirmationText;
}

QString FenkQtQuickOperatorState::cdgFrameDataUrl() const
{
    return m_transport.cdgFrameDataUrl;
}

double FenkQtQuickOperatorState::presentationPositionMilliseconds() const
{
    return m_transport.presentationPositionMilliseconds;
}

bool FenkQtQuickOperatorState::crossfadeEnabled() const
{
    return m_transport.crossfadeEnabled;
}

void FenkQtQuickOperatorState::setCrossfadeEnabled(bool value)
{
    forwardToFeature(FenkOperatorFeature::Playback, "setCrossfadeEnabled", {QVariant::fromValue(value)});
}

int FenkQtQuickOperatorState::introFadeSeconds() const
{
    return m_transport.introFadeSeconds;
}

void FenkQtQuickOperatorState::setIntroFadeSeconds(int value)
{
    forwardToFeature(FenkOperatorFeature::Playback, "setIntroFadeSeconds", {QVariant::fromValue(value)});
}

int FenkQtQuickOperatorState::outroFadeSeconds() const
{
    return m_transport.outroFadeSeconds;
}

void FenkQtQuickOperatorState::setOutroFadeSeconds(int value)
{
    forwardToFeature(FenkOperatorFeature::Playback, "setOutroFadeSeconds", {QVariant::fromValue(value)});
}

void FenkQtQuickOperatorState::activateQueueEntry(int index)
{
    forwardToFeature(FenkOperatorFeature::Playback, "activateQueueEntry", {QVariant::fromValue(index)});
}

void FenkQtQuickOperatorState::playQueueEntryNow(int index)
{
    forwardToFeature(FenkOperatorFeature::Playback, "playQueueEntryNow", {QVariant::fromValue(index)});
}

void FenkQtQuickOperatorState::playPause()
{
    forwardToFeature(FenkOperatorFeature::Playback, "playPause");
}

void FenkQtQuickOperatorState::activatePrimaryPlaybackControl()
{
    forwardToFeature(FenkOperatorFeature::Playback, "activatePrimaryPlaybackControl");
}

void FenkQtQuickOperatorState::confirmPrimaryPlaybackAction()
{
    forwardToFeature(FenkOperatorFeature::Playback, "confirmPrimaryPlaybackAction");
}

void FenkQtQuickOperatorState::cancelPrimaryPlaybackAction()
{
    forwardToFeature(FenkOperatorFeature::Playback, "cancelPrimaryPlaybackAction");
}

void FenkQtQuickOperatorState::confirmQueueActivation()
{
    forwardToFeature(FenkOperatorFeature::Playback, "confirmQueueActivation");
}

void FenkQtQuickOperatorState::cancelQueueActivation()
{
    forwardToFeature(FenkOperatorFeature::Playback, "cancelQueueActivation");
}

void FenkQtQuickOperatorState::stopPlayback()
{
    forwardToFeature(FenkOperatorFeature::Playback, "stopPlayback");
}

void FenkQtQuickOperatorState::finishCurrentPlayback()
{
    forwardToFeature(FenkOperatorFeature::Playback, "finishCurrentPlayback");
}

void FenkQtQuickOperatorState::updatePlaybackProgress(double positionMilliseconds, double durationMilliseconds)
{
    forwardToFeature(FenkOperatorFeature::Playback, "updatePlaybackProgress", {QVariant::fromValue(positionMilliseconds), QVariant::fromValue(durationMilliseconds)});
}

void FenkQtQuickOperatorState::seekPlayback(double positionMilliseconds)
{
    forwardToFeature(FenkOperatorFeature::Playback, "seekPlayback", {QVariant::fromValue(positionMilliseconds)});
}

void FenkQtQuickOperatorState::requestPlaybackSeek(double positionMilliseconds, bool finalPosition)
{
    forwardToFeature(FenkOperatorFeature::Playback, "requestPlaybackSeek", {QVariant::fromValue(positionMilliseconds), QVariant::fromValue(finalPosition)});
}

void FenkQtQuickOperatorState::jogPlayback(double seconds)
{
    forwardToFeature(FenkOperatorFeature::Playback, "jogPlayback", {QVariant::fromValue(seconds)});
}

void FenkQtQuickOperatorState::resetPlaybackAdjustments()
{
    forwardToFeature(FenkOperatorFeature::Playback, "resetPlaybackAdjustments");
}

void FenkQtQuickOperatorState::reportPlaybackError(const QString& message)
{
    forwardToFeature(FenkOperatorFeature::Playback, "reportPlaybackError", {QVariant::fromValue(message)});
}

void FenkQtQuickOperatorState::nextPerformance()
{
    forwardToFeature(FenkOperatorFeature::Playback, "nextPerformance");
}

void FenkQtQuickOperatorState::previousPerformance()
{
    forwardToFeature(FenkOperatorFeature::Playback, "previousPerformance");
}

} // namespace fenk::qtquick
