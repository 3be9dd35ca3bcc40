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

int FenkQtQuickOperatorState::playbackKeySemitones() const
{
    return m_transport.playbackKeySemitones;
}

bool FenkQtQuickOperatorState::audiencePerformanceActive() const
{
    return m_transport.audiencePerformanceActive;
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

int FenkQtQuickOperatorState::introFadeSeconds() const
{
    return m_transport.introFadeSeconds;
}

int FenkQtQuickOperatorState::outroFadeSeconds() const
{
    return m_transport.outroFadeSeconds;
}

} // namespace fenk::qtquick
