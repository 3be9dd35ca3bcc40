#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/singer_rotation_plans.h"
#include "core/api/fenk_api.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace fenk::qtquick {

fenk::core::RotationPlan FenkQtQuickOperatorState::nextRotationPlan() const
{
    if (!m_core)
        return {};
    QSet<int> withSongs;
    const int queueCount = fenk_queue_count(m_core);
    for (int i = 0; i < queueCount; ++i)
        withSongs.insert(fenk_queue_singer_id(m_core, i));

    const int singerCount = fenk_singer_count(m_core);
    std::vector<fenk::core::RotationCandidate> candidates;
    candidates.reserve(static_cast<std::size_t>(singerCount));
    for (int i = 0; i < singerCount; ++i) {
        const int id = fenk_singer_id(m_core, i);
        candidates.push_back({id, withSongs.contains(id),
                              static_cast<std::uint32_t>(rotationStateCode(m_singerShell.singerStates.value(id)))});
    }
    const QString playback = QString::fromUtf8(fenk_playback_status(m_core));
    const bool onStage = playback == QLatin1String("playing") || playback == QLatin1String("paused");
    return fenk::core::planRotation(candidates, onStage ? fenk_current_singer_id(m_core) : 0);
}

int FenkQtQuickOperatorState::nextEligibleSingerId() const
{
    return nextRotationPlan().nextEligibleSingerId;
}

int FenkQtQuickOperatorState::topReadySingerId() const
{
    if (!m_core)
        return 0;
    for (const QVariant& value : m_event.singerRows) {
        const QVariantMap row = value.toMap();
        if (row.value(QStringLiteral("state")).toString() != QLatin1String("Ready"))
            continue;
        if (row.value(QStringLiteral("queueCount")).toInt() < 1 && !row.value(QStringLiteral("activeCurrent")).toBool())
            continue;
        const int id = row.value(QStringLiteral("id")).toInt();
        if (id > 0)
            return id;
        break;
    }

    // The rows may lag the core: ask the core and the queue rows directly.
    QSet<int> withSongs;
    for (const QVariant& value : m_event.queueRows) {
        const int id = value.toMap().value(QStringLiteral("singerId")).toInt();
        if (id > 0)
            withSongs.insert(id);
    }
    const int staged = currentPerformanceStaged() ? fenk_current_singer_id(m_core) : 0;
    const int singerCount = fenk_singer_count(m_core);
    for (int i = 0; i < singerCount; ++i) {
        const int id = fenk_singer_id(m_core, i);
        if (id <= 0 || m_singerShell.singerStates.value(id, QStringLiteral("Ready")) != QLatin1String("Ready"))
            continue;
        if (withSongs.contains(id) || id == staged)
            return id;
    }
    return 0;
}

int FenkQtQuickOperatorState::singerRotationInsertionIndex(int existingCount, bool fair) const
{
    if (!m_core)
        return existingCount;
    std::vector<int> performances;
    if (fair && existingCount > 0) {
        QHash<int, int> bySinger;
        for (const QVariant& value : m_event.historyRows) {
            const int id = value.toMap().value(QStringLiteral("singerId")).toInt();
            if (id > 0)
                ++bySinger[id];
        }
        const int known = std::min(existingCount, fenk_singer_count(m_core));
        for (int i = 0; i < known; ++i)
            performances.push_back(bySinger.value(fenk_singer_id(m_core, i)));
    }
    return plannedSingerRotationInsertionIndex(existingCount, fenk_singer_count(m_core), performances, fair);
}

} // namespace fenk::qtquick
