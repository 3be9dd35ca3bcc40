#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/remote_singer_names.h"
#include "platform/qt-quick/session_trace.h"
#include "platform/qt-quick/singer_rotation_plans.h"
#include "core/api/fenk_api.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace fenk::qtquick {
namespace {

const QString kHistoryUnavailable = QStringLiteral("Session Timeline History is unavailable");
const QString kRemovedSingerQueues = QStringLiteral("removedSingerQueues");
// The core keeps at most four duet partners per queue entry.
constexpr std::size_t kMaxPartners = 4;

int singerRowCount(const FenkEventProjectionState& event)
{
    return static_cast<int>(event.singerRows.size());
}

int singerIndexWithKey(fenk_core* core, const QString& key, int excludedId)
{
    const int count = fenk_singer_count(core);
    for (int i = 0; i < count; ++i) {
        if (fenk_singer_id(core, i) != excludedId && remoteSingerNameKey(QString::fromUtf8(fenk_singer_name(core, i))) == key)
            return i;
    }
    return -1;
}

// A saved partner in tonight's rotation. Singer ids, like song ids, hold only
// inside one running core: the saved id counts only while it still names a
// singer of the saved name; otherwise the name finds the partner.
int restoredPartnerId(fenk_core* core, const QJsonObject& partner, int singerId)
{
    const int savedId = partner.value(QLatin1String("singerId")).toInt();
    if (savedId <= 0 || savedId == singerId)
        return 0;
    const QString key = remoteSingerNameKey(partner.value(QLatin1String("singer")).toString());
    const int count = fenk_singer_count(core);
    for (int i = 0; i < count; ++i) {
        if (fenk_singer_id(core, i) == savedId &&
            (key.isEmpty() || remoteSingerNameKey(QString::fromUtf8(fenk_singer_name(core, i))) == key))
            return savedId;
    }
    if (key.isEmpty())
        return 0;
    const int index = singerIndexWithKey(core, key, singerId);
    return index >= 0 ? fenk_singer_id(core, index) : 0;
}

// One queue entry of a singer being deleted, as the venue keeps it for the
// singer's return. The path is what finds the song again on another night.
QJsonObject removedQueueElement(fenk_core* core, int queueIndex)
{
    QJsonArray partners;
    for (int slot = 0; slot < static_cast<int>(kMaxPartners); ++slot) {
        const int partnerId = fenk_queue_partner_id(core, queueIndex, slot);
        if (partnerId <= 0)
            continue;
        partners.append(QJsonObject{
            {QStringLiteral("singerId"), partnerId},
            {QStringLiteral("singer"), QString::fromUtf8(fenk_queue_partner_name(core, queueIndex, slot))},
        });
    }
    return QJsonObject{
        {QStringLiteral("singerId"), fenk_queue_singer_id(core, queueIndex)},
        {QStringLiteral("songId"), fenk_queue_song_id(core, queueIndex)},
        {QStringLiteral("path"), QString::fromUtf8(fenk_queue_path(core, queueIndex))},
        {QStringLiteral("singer"), QString::fromUtf8(fenk_queue_singer(core, queueIndex))},
        {QStringLiteral("partners"), partners},
    };
}

} // namespace

QStringList FenkQtQuickOperatorState::singers() const
{
    return m_event.singers;
}

QStringList FenkQtQuickOperatorState::queue() const
{
    return m_event.queue;
}

QStringList FenkQtQuickOperatorState::history() const
{
    return m_event.history;
}

QVariantList FenkQtQuickOperatorState::singerRows() const
{
    return m_event.singerRows;
}

QVariantList FenkQtQuickOperatorState::queueRows() const
{
    return m_event.queueRows;
}

QVariantList FenkQtQuickOperatorState::selectedSingerQueueRows() const
{
    return m_event.selectedSingerQueueRows;
}

QVariantList FenkQtQuickOperatorState::historyRows() const
{
    return m_event.historyRows;
}

bool FenkQtQuickOperatorState::historyDialogVisible() const
{
    return m_event.historyDialogVisible;
}

int FenkQtQuickOperatorState::selectedSingerIndex() const
{
    return m_event.selectedSingerIndex;
}

int FenkQtQuickOperatorState::undoCount() const
{
    return m_event.undoCount;
}

int FenkQtQuickOperatorState::redoCount() const
{
    return m_event.redoCount;
}

bool FenkQtQuickOperatorState::requireEventReadyForSingerMutation()
{
    if (m_shutdownPrepared->load() || !m_core)
        return false;
    if (m_recoveryWriter && !m_recoveryWriter->ownsLock()) {
        m_recovery.recoveryProtected = true;
        m_recovery.recoveryStatus = m_recoveryWriter->lockError();
        m_status.status = m_recovery.recoveryStatus;
        emit recoveryStateChanged();
        publishControlState();
        return false;
    }
    if (m_eventGuard.bulkAddInProgress) {
        m_status.status = QStringLiteral("Checking imported media...");
        emit changed();
        return false;
    }
    // The operator is building tonight's event by hand: the saved one that
    // is still being restored would overwrite it, so it gives way.
    if (m_eventGuard.restoreInProgress) {
        const QString skipped = QStringLiteral("Session restore skipped; keeping current event");
        m_eventGuard.restoreInProgress = false;
        m_recovery.recoveryProtected = false;
        m_recovery.recoveryStatus = skipped;
        m_status.status = skipped;
        emit recoveryStateChanged();
        showToast(skipped);
    }
    return true;
}

QJsonObject FenkQtQuickOperatorState::activeDJVenueSavedState() const
{
    const QString profileId = m_profiles.selectedDJProfileId;
    const QString venueId = forwardToFeature(FenkOperatorFeature::Profiles, "activeDJVenueId").toString();
    if (profileId.isEmpty() || venueId.isEmpty())
        return {};
    const QJsonArray profiles = forwardToFeature(FenkOperatorFeature::Profiles, "storedDJProfiles").toJsonArray();
    for (const QJsonValue& profile : profiles) {
        if (profile.toObject().value(QLatin1String("id")).toString() != profileId)
            continue;
        for (const QJsonValue& venue : profile.toObject().value(QLatin1String("venues")).toArray()) {
            if (venue.toObject().value(QLatin1String("id")).toString() == venueId)
                return forwardToFeature(FenkOperatorFeature::Profiles, "djVenueRepository",
                                        {QVariant(venue.toObject())})
                    .toJsonObject();
        }
        break;
    }
    return {};
}

void FenkQtQuickOperatorState::storeRemovedSingerQueues(const QJsonObject& removedSingerQueues)
{
    QJsonObject state = forwardToFeature(FenkOperatorFeature::Profiles, "currentDJVenueState").toJsonObject();
    state.insert(kRemovedSingerQueues, removedSingerQueues);
    forwardToFeature(FenkOperatorFeature::Profiles, "storeActiveDJVenueRepository", {QVariant(state)});
    saveQtSettings();
}

bool FenkQtQuickOperatorState::addSinger(const QString& name)
{
    recordSessionTrace(QStringLiteral("singer.add.request"), {{QStringLiteral("count"), singerRowCount(m_event)}});
    if (!requireEventReadyForSingerMutation())
        return false;
    const QString singerName = plannedSingerName(name, m_rotationSettings.titleCaseSingerNames);
    if (singerName.isEmpty())
        return false;

    const QString folded = singerName.toCaseFolded();
    const int singerCount = fenk_singer_count(m_core);
    for (int i = 0; i < singerCount; ++i) {
        const QString existing = QString::fromUtf8(fenk_singer_name(m_core, i)).simplified();
        if (existing.toCaseFolded() != folded)
            continue;
        restoreSelectedSingerById(fenk_singer_id(m_core, i));
        m_status.status = QStringLiteral("%1 is already in the singer rotation").arg(existing);
        refresh();
        recordSessionTrace(QStringLiteral("singer.add.result"),
                           {{QStringLiteral("ok"), false},
                            {QStringLiteral("duplicate"), true},
                            {QStringLiteral("count"), singerRowCount(m_event)},
                            {QStringLiteral("selected"), m_event.selectedSingerIndex}});
        return false;
    }

    if (!beginOperatorHistoryAction()) {
        m_status.status = kHistoryUnavailable;
        showToast(kHistoryUnavailable);
        emit changed();
        return false;
    }
    bool added = false;
    const int id = fenk_add_singer(m_core, singerName.toUtf8().constData());
    if (id < 1) {
        cancelOperatorHistoryAction();
        m_status.status = QStringLiteral("Could not add singer");
        showToast(m_status.status);
    } else {
        m_event.singerArrivalMs.insert(id, QDateTime::currentMSecsSinceEpoch());
        const int before = fenk_singer_count(m_core) - 1;
        const QString& mode = m_rotationSettings.singerRotationInsertMode;
        int position = before;
        if (mode == QLatin1String("half"))
            position = singerRotationInsertionIndex(before, false);
        else if (mode == QLatin1String("fair"))
            position = singerRotationInsertionIndex(before, true);
        if (position >= 0 && position < before) {
            const int beforeId = fenk_singer_id(m_core, position);
            if (beforeId > 0)
                fenk_move_singer_before(m_core, id, beforeId);
        }
        restoreSelectedSingerById(id);
        commitOperatorHistoryAction(operatorHistoryLabel(OperatorHistoryOperation::AddSinger));
        forwardToFeature(FenkOperatorFeature::RemoteRequests, "ensureRemoteSingerClaim",
                         {singerName, QString(), QStringLiteral("dj")});
        m_status.status = QStringLiteral("Added singer %1").arg(singerName);
        added = true;
    }
    refreshRotationProjection();
    recordSessionTrace(QStringLiteral("singer.add.result"), {{QStringLiteral("ok"), added},
                                                             {QStringLiteral("count"), singerRowCount(m_event)},
                                                             {QStringLiteral("selected"), m_event.selectedSingerIndex}});
    if (added && m_rotationSettings.autoOpenSongPickerAfterSingerAdd)
        emit songSearchRequested();
    return added;
}

int FenkQtQuickOperatorState::restorableSingerQueueCount(const QString& name)
{
    const QString key = remoteSingerNameKey(name);
    if (key.isEmpty())
        return 0;
    const QJsonObject saved = activeDJVenueSavedState().value(kRemovedSingerQueues).toObject();
    return static_cast<int>(saved.value(key).toObject().value(QLatin1String("queue")).toArray().size());
}

void FenkQtQuickOperatorState::addSingerWithRestore(const QString& name, bool restoreQueuedSongs)
{
    const QString key = remoteSingerNameKey(name);
    const QJsonObject venueState = key.isEmpty() ? QJsonObject() : activeDJVenueSavedState();
    QJsonObject removed = venueState.value(kRemovedSingerQueues).toObject();
    const QJsonObject entry = removed.value(key).toObject();

    // The song picker would cover the restore's result.
    const bool openPicker = m_rotationSettings.autoOpenSongPickerAfterSingerAdd;
    if (restoreQueuedSongs)
        m_rotationSettings.autoOpenSongPickerAfterSingerAdd = false;
    const bool added = addSinger(name);
    m_rotationSettings.autoOpenSongPickerAfterSingerAdd = openPicker;
    if (!added)
        return;

    // The entry is consumed whether or not its songs come back.
    QJsonObject storedState = venueState;
    if (!key.isEmpty() && removed.contains(key)) {
        removed.remove(key);
        storedState = forwardToFeature(FenkOperatorFeature::Profiles, "currentDJVenueState").toJsonObject();
        storedState.insert(kRemovedSingerQueues, removed);
    }
    if (!restoreQueuedSongs || entry.isEmpty()) {
        // Declining the restore discards the saved songs.
        if (!storedState.isEmpty()) {
            forwardToFeature(FenkOperatorFeature::Profiles, "storeActiveDJVenueRepository", {QVariant(storedState)});
            saveQtSettings();
        }
        return;
    }

    const int singerIndex = singerIndexWithKey(m_core, key, 0);
    const int singerId = singerIndex >= 0 ? fenk_singer_id(m_core, singerIndex) : 0;
    if (singerId <= 0)
        return;

    // The saved songs stay saved when nothing can be restored as one action.
    if (!beginOperatorHistoryAction()) {
        m_status.status = kHistoryUnavailable;
        emit changed();
        refreshRotationProjection();
        return;
    }
    int restored = 0;
    for (const QJsonValue& value : entry.value(QLatin1String("queue")).toArray()) {
        const QJsonObject element = value.toObject();
        // Song ids are numbered afresh by every process and change when a
        // file leaves the library and returns: only the path finds the song
        // on another night.
        const QString path = element.value(QLatin1String("path")).toString();
        const int songId = path.isEmpty() ? 0 : fenk_song_id_for_path(m_core, path.toUtf8().constData());
        if (songId <= 0)
            continue;
        const int queueId = fenk_enqueue_for_singer(m_core, songId, singerId);
        if (queueId <= 0)
            continue;
        std::vector<int> partners;
        for (const QJsonValue& partner : element.value(QLatin1String("partners")).toArray()) {
            const int partnerId = restoredPartnerId(m_core, partner.toObject(), singerId);
            if (partnerId > 0 && std::find(partners.begin(), partners.end(), partnerId) == partners.end())
                partners.push_back(partnerId);
            if (partners.size() == kMaxPartners)
                break;
        }
        if (!partners.empty())
            fenk_set_queued_entry_partners(m_core, queueId, partners.data(), static_cast<int>(partners.size()));
        m_singerShell.queueEntryTimes.insert(queueId, QDateTime::currentMSecsSinceEpoch());
        ++restored;
    }
    if (restored < 1)
        cancelOperatorHistoryAction();
    else
        commitOperatorHistoryAction(operatorHistoryLabel(OperatorHistoryOperation::RestoreSingerQueue));
    storeRemovedSingerQueues(removed);
    const QString savedName = entry.contains(QLatin1String("name")) ? entry.value(QLatin1String("name")).toString() : name;
    m_status.status =
        QStringLiteral("Restored %1 queued song%2 for %3").arg(restored).arg(pluralSuffix(restored), savedName);
    refreshRotationProjection();
}

void FenkQtQuickOperatorState::renameSinger(int index, const QString& name)
{
    if (!requireEventReadyForSingerMutation() || index < 0 || index >= fenk_singer_count(m_core))
        return;
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    if (!beginOperatorHistoryActionOrReport())
        return;
    if (fenk_update_singer(m_core, fenk_singer_id(m_core, index), trimmed.toUtf8().constData()) == 0) {
        cancelOperatorHistoryAction();
        m_status.status = QStringLiteral("Could not rename singer");
    } else {
        commitOperatorHistoryAction(operatorHistoryLabel(OperatorHistoryOperation::RenameSinger));
        m_status.status = QStringLiteral("Renamed singer");
    }
    refreshRotationProjection();
}

void FenkQtQuickOperatorState::deleteSinger(int index)
{
    if (!requireEventReadyForSingerMutation() || index < 0 || index >= fenk_singer_count(m_core))
        return;
    const int singerId = fenk_singer_id(m_core, index);
    const QString singerName = QString::fromUtf8(fenk_singer_name(m_core, index)).simplified();
    const int currentSingerId = fenk_current_singer_id(m_core);

    QList<int> entryIds;
    QJsonArray savedQueue;
    const int queueCount = fenk_queue_count(m_core);
    for (int i = 0; i < queueCount; ++i) {
        if (fenk_queue_singer_id(m_core, i) != singerId)
            continue;
        entryIds.append(fenk_queue_id(m_core, i));
        savedQueue.append(removedQueueElement(m_core, i));
    }

    if (!beginOperatorHistoryActionOrReport())
        return;
    if (fenk_delete_singer(m_core, singerId) == 0) {
        cancelOperatorHistoryAction();
        m_status.status = QStringLiteral("Could not delete singer");
        refreshRotationProjection();
        return;
    }
    m_singerShell.singerStates.remove(singerId);
    m_event.singerArrivalMs.remove(singerId);
    // The refresh would move a selection past the end onto the new last
    // singer; doing it before the commit records what the operator sees, so
    // that a redo selects the same singer.
    m_event.selectedSingerIndex = std::min(m_event.selectedSingerIndex, fenk_singer_count(m_core) - 1);
    for (const int entryId : entryIds)
        m_singerShell.queueEntryTimes.remove(entryId);
    if (singerId == currentSingerId) {
        // The core dropped the loaded performance with its singer.
        m_audience.audiencePlaybackProgress = 0.0;
        m_transport.playbackPositionMilliseconds = 0.0;
        m_transport.playbackDurationMilliseconds = 0.0;
        resetLoadedPerformance();
    }
    commitOperatorHistoryAction(operatorHistoryLabel(OperatorHistoryOperation::DeleteSinger));

    QJsonObject removed = activeDJVenueSavedState().value(kRemovedSingerQueues).toObject();
    const QString key = remoteSingerNameKey(singerName);
    if (!key.isEmpty() && !savedQueue.isEmpty()) {
        removed.insert(key, QJsonObject{
                                {QStringLiteral("name"), singerName},
                                {QStringLiteral("queue"), savedQueue},
                                {QStringLiteral("removedAt"),
                                 QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                            });
    }
    storeRemovedSingerQueues(removed);
    m_status.status = QStringLiteral("Deleted singer");
    refreshRotationProjection();
}

void FenkQtQuickOperatorState::moveSinger(int index, int direction)
{
    if (!requireEventReadyForSingerMutation())
        return;
    applySingerMove(plannedSingerStepMove(index, direction, fenk_singer_count(m_core)), index);
}

void FenkQtQuickOperatorState::moveSingerBefore(int sourceIndex, int targetIndex)
{
    if (!requireEventReadyForSingerMutation())
        return;
    applySingerMove(plannedSingerMoveBefore(sourceIndex, targetIndex, fenk_singer_count(m_core)), sourceIndex);
}

void FenkQtQuickOperatorState::applySingerMove(const FenkSingerMovePlan& plan, int index)
{
    if (!plan.moves)
        return;
    const int singerId = fenk_singer_id(m_core, index);
    const int beforeId = plan.beforeIndex < fenk_singer_count(m_core) ? fenk_singer_id(m_core, plan.beforeIndex) : 0;
    const int selectedId = m_event.selectedSingerIndex >= 0 ? fenk_singer_id(m_core, m_event.selectedSingerIndex) : 0;
    if (!beginOperatorHistoryActionOrReport())
        return;
    if (fenk_move_singer_before(m_core, singerId, beforeId) == 0) {
        cancelOperatorHistoryAction();
        m_status.status = QStringLiteral("Could not move singer");
    } else {
        restoreSelectedSingerById(selectedId);
        commitOperatorHistoryAction(operatorHistoryLabel(OperatorHistoryOperation::MoveSinger));
        m_status.status = QStringLiteral("Moved singer");
    }
    restoreSelectedSingerById(selectedId);
    refreshRotationProjection();
}

void FenkQtQuickOperatorState::updateSingerState(int index, const QString& state)
{
    if (!requireEventReadyForSingerMutation() || index < 0 || index >= fenk_singer_count(m_core))
        return;
    const QString next = plannedSingerState(state);
    const int singerId = fenk_singer_id(m_core, index);
    if (m_singerShell.singerStates.value(singerId, QStringLiteral("Ready")) == next) {
        m_status.status = QStringLiteral("Singer is already marked %1").arg(next.toLower());
        emit changed();
        return;
    }
    if (!beginOperatorHistoryActionOrReport())
        return;
    m_singerShell.singerStates.insert(singerId, next);
    commitOperatorHistoryAction(operatorHistoryLabel(OperatorHistoryOperation::SetSingerState));
    m_status.status =
        QStringLiteral("%1 marked %2").arg(QString::fromUtf8(fenk_singer_name(m_core, index)), next.toLower());
    saveQtSettings();
    refreshRotationProjection();
}

void FenkQtQuickOperatorState::clearSingerQueue(int index)
{
    if (!requireEventReadyForSingerMutation() || index < 0 || index >= fenk_singer_count(m_core))
        return;
    const int singerId = fenk_singer_id(m_core, index);
    QList<int> entryIds;
    const int queueCount = fenk_queue_count(m_core);
    for (int i = 0; i < queueCount; ++i) {
        if (fenk_queue_singer_id(m_core, i) == singerId)
            entryIds.append(fenk_queue_id(m_core, i));
    }
    if (entryIds.isEmpty()) {
        m_status.status = QStringLiteral("Singer has no queued songs");
        emit changed();
        return;
    }
    if (!beginOperatorHistoryActionOrReport())
        return;
    int cleared = 0;
    for (const int entryId : entryIds) {
        if (fenk_remove_queued_entry(m_core, entryId) == 1) {
            m_singerShell.queueEntryTimes.remove(entryId);
            ++cleared;
        }
    }
    if (cleared < 1)
        cancelOperatorHistoryAction();
    else
        commitOperatorHistoryAction(operatorHistoryLabel(OperatorHistoryOperation::ClearSingerQueue));
    m_status.status = QStringLiteral("Cleared %1 queued song%2").arg(cleared).arg(pluralSuffix(cleared));
    refreshRotationProjection();
}

} // namespace fenk::qtquick
