#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/session_trace.h"
#include "core/api/fenk_api.h"

namespace fenk::qtquick {

void FenkQtQuickOperatorState::setSelectedSingerIndex(int value)
{
    const int count = m_core ? fenk_singer_count(m_core) : 0;
    const int index = value < 0 || value >= count ? -1 : value;
    if (index == m_event.selectedSingerIndex)
        return;
    recordSessionTrace(QStringLiteral("singer.select"),
                       {{QStringLiteral("from"), m_event.selectedSingerIndex}, {QStringLiteral("to"), index}});
    m_event.selectedSingerIndex = index;
    rebuildSelectedSingerQueueRows();
    forwardToFeature(FenkOperatorFeature::EventEditing, "recalculateQueueDuration");
    emit changed();
}

int FenkQtQuickOperatorState::selectedSingerId() const
{
    const int index = m_event.selectedSingerIndex;
    if (!m_core || index < 0 || index >= fenk_singer_count(m_core))
        return 0;
    return fenk_singer_id(m_core, index);
}

QVariantMap FenkQtQuickOperatorState::selectedSingerPreviewRow() const
{
    for (const QVariant& value : m_event.selectedSingerQueueRows) {
        const QVariantMap row = value.toMap();
        if (row.value(QStringLiteral("playing")).toBool() || row.value(QStringLiteral("queueIndex"), -1).toInt() >= 0)
            return row;
    }
    return {};
}

bool FenkQtQuickOperatorState::selectedSingerHasQueuedSong() const
{
    return !selectedSingerPreviewRow().isEmpty();
}

bool FenkQtQuickOperatorState::selectedSingerReadyForPlayback() const
{
    const int singerId = selectedSingerId();
    if (singerId <= 0 || selectedSingerPreviewRow().isEmpty())
        return false;
    const QString& status = m_transport.playbackStatus;
    if (status == QLatin1String("playing") || status == QLatin1String("paused"))
        return singerId == fenk_current_singer_id(m_core);
    return singerId == topReadySingerId();
}

QString FenkQtQuickOperatorState::selectedSingerPreviewTitle() const
{
    return selectedSingerPreviewRow().value(QStringLiteral("title")).toString();
}

QString FenkQtQuickOperatorState::selectedSingerPreviewSinger() const
{
    return selectedSingerPreviewRow().value(QStringLiteral("singer")).toString();
}

QString FenkQtQuickOperatorState::selectedSingerPreviewCdgPath() const
{
    return selectedSingerPreviewRow().value(QStringLiteral("cdgPath")).toString();
}

double FenkQtQuickOperatorState::selectedSingerPreviewDurationMilliseconds() const
{
    const QVariantMap row = selectedSingerPreviewRow();
    const double own = row.value(QStringLiteral("durationMilliseconds")).toDouble();
    if (own > 0.0)
        return own;
    if (row.value(QStringLiteral("playing")).toBool()) {
        if (m_transport.playbackDurationMilliseconds > 0.0)
            return m_transport.playbackDurationMilliseconds;
        return static_cast<double>(m_queueProjection.queueDurationMs.value(m_transport.currentPath, 0));
    }
    if (row.isEmpty())
        return 0.0;
    return static_cast<double>(m_queueProjection.queueDurationMs.value(row.value(QStringLiteral("path")).toString(), 0));
}

} // namespace fenk::qtquick
