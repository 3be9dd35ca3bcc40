#include "platform/qt-quick/operator_state.h"

namespace fenk::qtquick {

bool FenkQtQuickOperatorState::moveSingerToBottomWhenLive() const
{
    return m_rotationSettings.moveSingerToBottomWhenLive;
}

void FenkQtQuickOperatorState::setMoveSingerToBottomWhenLive(bool value)
{
    forwardToFeature(FenkOperatorFeature::Settings, "setMoveSingerToBottomWhenLive", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::singerRotationInsertMode() const
{
    return m_rotationSettings.singerRotationInsertMode;
}

void FenkQtQuickOperatorState::setSingerRotationInsertMode(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Settings, "setSingerRotationInsertMode", {QVariant::fromValue(value)});
}

bool FenkQtQuickOperatorState::queueRemovesLoadedSongs() const
{
    return m_rotationSettings.queueRemovesLoadedSongs;
}

void FenkQtQuickOperatorState::setQueueRemovesLoadedSongs(bool value)
{
    forwardToFeature(FenkOperatorFeature::Settings, "setQueueRemovesLoadedSongs", {QVariant::fromValue(value)});
}

double FenkQtQuickOperatorState::rotationQueueDurationSeconds() const
{
    return m_rotationSettings.rotationQueueDurationSeconds;
}

bool FenkQtQuickOperatorState::safetyMode() const
{
    return m_rotationSettings.safetyMode;
}

void FenkQtQuickOperatorState::setSafetyMode(bool value)
{
    forwardToFeature(FenkOperatorFeature::Settings, "setSafetyMode", {QVariant::fromValue(value)});
}

bool FenkQtQuickOperatorState::autoOpenSongPickerAfterSingerAdd() const
{
    return m_rotationSettings.autoOpenSongPickerAfterSingerAdd;
}

void FenkQtQuickOperatorState::setAutoOpenSongPickerAfterSingerAdd(bool value)
{
    forwardToFeature(FenkOperatorFeature::Settings, "setAutoOpenSongPickerAfterSingerAdd", {QVariant::fromValue(value)});
}

bool FenkQtQuickOperatorState::closeSongPickerAfterQueue() const
{
    return m_rotationSettings.closeSongPickerAfterQueue;
}

void FenkQtQuickOperatorState::setCloseSongPickerAfterQueue(bool value)
{
    forwardToFeature(FenkOperatorFeature::Settings, "setCloseSongPickerAfterQueue", {QVariant::fromValue(value)});
}

bool FenkQtQuickOperatorState::titleCaseSingerNames() const
{
    return m_rotationSettings.titleCaseSingerNames;
}

void FenkQtQuickOperatorState::setTitleCaseSingerNames(bool value)
{
    forwardToFeature(FenkOperatorFeature::Settings, "setTitleCaseSingerNames", {QVariant::fromValue(value)});
}

} // namespace fenk::qtquick
