#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/media_preparation.h"
#include "platform/qt-quick/playback_preparation_work.h"

#include <QBuffer>

#include <algorithm>

namespace fenk::qtquick {

void FenkQtQuickOperatorState::resetAuthoredPlaybackBounds()
{
    m_archivePlayback.authoredPlaybackStartMilliseconds = 0.0;
    m_archivePlayback.authoredPlaybackEndMilliseconds = -1.0;
}

double FenkQtQuickOperatorState::boundedPlaybackPosition(double positionMilliseconds) const
{
    const double start = m_archivePlayback.authoredPlaybackStartMilliseconds;
    const double end = m_archivePlayback.authoredPlaybackEndMilliseconds;
    if (end >= start)
        return std::clamp(positionMilliseconds, start, end);
    return std::max(start, positionMilliseconds);
}

bool FenkQtQuickOperatorState::finishAtAuthoredPlaybackEnd(double positionMilliseconds)
{
    const double end = m_archivePlayback.authoredPlaybackEndMilliseconds;
    if (end < 0.0 || positionMilliseconds < end || m_transport.playbackStatus != QLatin1String("playing"))
        return false;
    finishCurrentPlayback();
    return true;
}

bool FenkQtQuickOperatorState::supportsUltraStarImport(const QString& path) const
{
    return fenk::qtquick::supportsUltraStarImport(path);
}

void FenkQtQuickOperatorState::prepareUltraStarPlayback(const QString& path)
{
    FenkMediaBufferState& m = m_mediaBuffers;
    m.activeMediaBufferPath.clear();
    m.activeMediaBytes.clear();
    emit currentMediaSourceChanged();

    m.activeMediaLoadingPath = path;
    const FenkMediaWorkQueue::CancelFlag flag = std::make_shared<std::atomic<bool>>(false);
    m.activeMediaCancel = flag;
    runActiveMediaWork(
        [path, flag] { return ultraStarPlaybackWork(path, flag); },
        [this, path, flag](const QVariantMap& result) {
            FenkMediaBufferState& m = m_mediaBuffers;
            if (m_shutdownPrepared->load() || flag->load() || m.activeMediaCancel != flag ||
                m_transport.currentPath != path)
                return;
            m.activeMediaCancel.reset();
            m.activeMediaLoadingPath.clear();
            if (result.contains(QStringLiteral("error"))) {
                rejectActiveMediaPreparation(result.value(QStringLiteral("error")).toString());
                return;
            }
            m_archivePlayback.authoredPlaybackStartMilliseconds =
                result.value(QStringLiteral("startMs"), 0.0).toDouble();
            m_archivePlayback.authoredPlaybackEndMilliseconds = result.value(QStringLiteral("endMs"), -1.0).toDouble();

            QBuffer* const previous = m.activeMediaBuffer;
            m.activeMediaBufferPath = path;
            m.activeMediaBytes = result.value(QStringLiteral("bytes")).toByteArray();
            auto* buffer = new QBuffer(this);
            buffer->setData(m.activeMediaBytes);
            buffer->open(QIODevice::ReadOnly);
            m.activeMediaBuffer = buffer;
            // A position from before the song (such as 0) moves to its authored start.
            m_transport.playbackPositionMilliseconds = boundedPlaybackPosition(m_transport.playbackPositionMilliseconds);
            emit currentMediaSourceChanged();
            // The player applies it once the new source is loaded.
            emit restorePlaybackPositionRequested(m_transport.playbackPositionMilliseconds);
            if (previous != nullptr)
                previous->deleteLater();
        },
        flag);
}

} // namespace fenk::qtquick
