#include "platform/qt-quick/operator_state.h"

namespace fenk::qtquick {

bool FenkQtQuickOperatorState::moveSingerToBottomWhenLive() const
{
    return m_rotationSettings.moveSingerToBottomWhenLive;
}

QString FenkQtQuickOperatorState::singerRotationInsertMode() const
{
    return m_rotationSettings.singerRotationInsertMode;
}

bool FenkQtQuickOperatorState::queueRemovesLoadedSongs() const
{
    return m_rotationSettings.queueRemovesLoadedSongs;
}

double FenkQtQuickOperatorState::rotationQueueDurationSeconds() const
{
    return m_rotationSettings.rotationQueueDurationSeconds;
}

bool FenkQtQuickOperatorState::safetyMode() const
{
    return m_rotationSettings.safetyMode;
}

bool FenkQtQuickOperatorState::autoOpenSongPickerAfterSingerAdd() const
{
    return m_rotationSettings.autoOpenSongPickerAfterSingerAdd;
}

bool FenkQtQuickOperatorState::closeSongPickerAfterQueue() const
{
    return m_rotationSettings.closeSongPickerAfterQueue;
}

bool FenkQtQuickOperatorState::titleCaseSingerNames() const
{
    return m_rotationSettings.titleCaseSingerNames;
}

} // namespace fenk::qtquick
