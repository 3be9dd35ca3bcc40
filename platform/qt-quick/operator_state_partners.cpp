#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/operator_state_queue_plans.h"
#include "core/api/fenk_api.h"

#include <vector>

namespace fenk::qtquick {

namespace {

enum PartnerEntryKind { QueueEntry = 0, CurrentEntry = 1, HistoryEntry = 2 };

} // namespace

QVariantMap FenkQtQuickOperatorState::performancePartnerProjection(int kind, int index) const
{
    QVariantList partners;
    QStringList performers;
    if (m_core) {
        const char* singer = kind == QueueEntry     ? fenk_queue_singer(m_core, index)
                             : kind == CurrentEntry ? fenk_current_singer(m_core)
                                                    : fenk_history_singer(m_core, index);
        const QString singerName = textOrEmpty(singer);
        if (!singerName.isEmpty())
            performers.append(singerName);
        for (int slot = 0; slot < 4; ++slot) {
            const int id = kind == QueueEntry     ? fenk_queue_partner_id(m_core, index, slot)
                           : kind == CurrentEntry ? fenk_current_partner_id(m_core, slot)
                                                  : fenk_history_partner_id(m_core, index, slot);
            // Queued and current entries keep their filled slots first; a
            // history entry also keeps partners deleted since, by name alone.
            if (id == 0 && kind != HistoryEntry)
                break;
            const QString name = textOrEmpty(kind == QueueEntry     ? fenk_queue_partner_name(m_core, index, slot)
                                             : kind == CurrentEntry ? fenk_current_partner_name(m_core, slot)
                                                                    : fenk_history_partner_name(m_core, index, slot));
            if (id == 0 && name.isEmpty())
                break;
            partners.append(QVariantMap{{QStringLiteral("singerId"), id}, {QStringLiteral("singer"), name}});
            performers.append(name);
        }
    }
    return QVariantMap{{QStringLiteral("partners"), partners},
                       {QStringLiteral("performers"), performers.join(QStringLiteral(" & "))}};
}

QVariantMap FenkQtQuickOperatorState::queuedPerformancePartners(int queueId)
{
    const int index = queueIndexForId(queueId);
    if (index < 0)
        return QVariantMap{{QStringLiteral("valid"), false}};

    QVariantMap answer = performancePartnerProjection(QueueEntry, index);
    const int primaryId = fenk_queue_singer_id(m_core, index);
    answer.insert(QStringLiteral("valid"), true);
    answer.insert(QStringLiteral("primaryId"), primaryId);
    answer.insert(QStringLiteral("primary"), textOrEmpty(fenk_queue_singer(m_core, index)));

    QList<int> ids;
    QStringList names;
    const int singerCount = fenk_singer_count(m_core);
    for (int i = 0; i < singerCount; ++i) {
        const int id = fenk_singer_id(m_core, i);
        if (id == primaryId)
            continue;
        ids.append(id);
        names.append(textOrEmpty(fenk_singer_name(m_core, i)));
    }
    const QStringList labels = plannedPartnerChoiceLabels(ids, names);
    QVariantList choices;
    choices.reserve(ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i) {
        choices.append(QVariantMap{{QStringLiteral("id"), ids.at(i)},
                                   {QStringLiteral("name"), names.at(i)},
                                   {QStringLiteral("label"), labels.at(i)}});
    }
    answer.insert(QStringLiteral("choices"), choices);
    return answer;
}

bool FenkQtQuickOperatorState::setQueuedPerformancePartners(int queueId, const QVariantList& singerIds)
{
    if (!requireLibraryReadyForEventMutation())
        return false;
    if (singerIds.size() > 4 || queueIndexForId(queueId) < 0)
        return false;
    const std::optional<QList<int>> ids = plannedPartnerIds(singerIds);
    if (!ids)
        return false;

    if (!beginOperatorHistoryAction())
        return false;
    const std::vector<int> partnerIds(ids->begin(), ids->end());
    const bool accepted = fenk_set_queued_entry_partners(m_core, queueId, partnerIds.empty() ? nullptr : partnerIds.data(),
                                                         static_cast<int>(partnerIds.size())) == 1;
    if (accepted) {
        commitOperatorHistoryAction(operatorHistoryLabel(OperatorHistoryOperation::ChangePerformancePartners));
        m_status.status = QStringLiteral("Performance partners updated");
    } else {
        cancelOperatorHistoryAction();
    }
    refreshRotationProjection();
    return accepted;
}

QStringList FenkQtQuickOperatorState::currentPerformanceSingers() const
{
    QStringList singers;
    if (!m_core)
        return singers;
    const QString singer = textOrEmpty(fenk_current_singer(m_core));
    if (!singer.isEmpty())
        singers.append(singer);
    const QVariantList partners = performancePartnerProjection(CurrentEntry, 0).value(QStringLiteral("partners")).toList();
    for (const QVariant& partner : partners)
        singers.append(partner.toMap().value(QStringLiteral("singer")).toString());
    return singers;
}

} // namespace fenk::qtquick
