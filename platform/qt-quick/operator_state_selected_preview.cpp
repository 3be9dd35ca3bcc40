#include "platform/qt-quick/operator_state.h"

namespace fenk::qtquick {

bool FenkQtQuickOperatorState::selectedSingerHasQueuedSong() const
{
    return m_selectedPreview.selectedSingerHasQueuedSong;
}

bool FenkQtQuickOperatorState::selectedSingerReadyForPlayback() const
{
    return m_selectedPreview.selectedSingerReadyForPlayback;
}

QString FenkQtQuickOperatorState::selectedSingerPreviewTitle() const
{
    return m_selectedPreview.selectedSingerPreviewTitle;
}

QString FenkQtQuickOperatorState::selectedSingerPreviewSinger() const
{
    return m_selectedPreview.selectedSingerPreviewSinger;
}

QString FenkQtQuickOperatorState::selectedSingerPreviewCdgPath() const
{
    return m_selectedPreview.selectedSingerPreviewCdgPath;
}

double FenkQtQuickOperatorState::selectedSingerPreviewDurationMilliseconds() const
{
    return m_selectedPreview.selectedSingerPreviewDurationMilliseconds;
}

} // namespace fenk::qtquick
