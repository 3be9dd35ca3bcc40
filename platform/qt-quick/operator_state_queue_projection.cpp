#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/operator_state_queue_plans.h"
#include "platform/qt-quick/remote_singer_names.h"
#include "core/api/fenk_api.h"

#include <algorithm>
#include <cmath>

namespace fenk::qtquick {

namespace {

QString orFallback(const QString& text, const QString& fallback)
{
    return text.isEmpty() ? fallback : text;
}

// A core text equals the bytes kept from the last build (null reads empty).
bool sameText(const std::string& kept, const char* text)
{
    return text ? kept == text : kept.empty();
}

std::string keptText(const char* text)
{
    return text ? std::string(text) : std::string();
}

} // namespace

double FenkQtQuickOperatorState::queuedAtOf(int entryId) const
{
    return static_cast<double>(m_singerShell.queueEntryTimes.value(entryId, 0));
}

QString FenkQtQuickOperatorState::queueIssueOf(const QString& path, const QString& cdgPath) const
{
    const QHash<QString, QString>& issues = m_queueProjection.queueMediaIssues;
    return issues.isEmpty() ? QString() : issues.value(path + QChar(u'\0') + cdgPath);
}

bool FenkQtQuickOperatorState::venueRegularOf(const QString& singerKey) const
{
    const QJsonObject& claims = m_queueProjection.remoteSingerClaims;
    return !claims.isEmpty() && claims.value(singerKey).toObject().value(QStringLiteral("venueRegular")).toBool();
}

bool FenkQtQuickOperatorState::queueRowStillCurrent(const FenkQueueRowCache& kept, int index) const
{
    if (kept.id != fenk_queue_id(m_core, index) || kept.singerId != fenk_queue_singer_id(m_core, index)
        || kept.songId != fenk_queue_song_id(m_core, index) || !sameText(kept.singer, fenk_queue_singer(m_core, index))
        || !sameText(kept.title, fenk_queue_title(m_core, index)) || !sameText(kept.artist, fenk_queue_artist(m_core, index))
        || !sameText(kept.provider, fenk_queue_provider(m_core, index))
        || !sameText(kept.path, fenk_queue_path(m_core, index))
        || !sameText(kept.cdgPath, fenk_queue_cdg_path(m_core, index)))
        return false;
    for (int slot = 0; slot < 4; ++slot) {
        const int id = fenk_queue_partner_id(m_core, index, slot);
        if (id != kept.partnerIds[static_cast<std::size_t>(slot)])
            return false;
        if (id == 0)
            break;
        if (!sameText(kept.partnerNames[static_cast<std::size_t>(slot)], fenk_queue_partner_name(m_core, index, slot)))
            return false;
    }
    return kept.queuedAt == queuedAtOf(kept.id) && kept.issue == queueIssueOf(kept.pathText, kept.cdgPathText)
           && kept.venueRegular == venueRegularOf(kept.singerKey);
}

FenkQueueRowCache FenkQtQuickOperatorState::buildQueueRow(int index) const
{
    FenkQueueRowCache entry;
    entry.id = fenk_queue_id(m_core, index);
    entry.singerId = fenk_queue_singer_id(m_core, index);
    entry.songId = fenk_queue_song_id(m_core, index);
    entry.singer = keptText(fenk_queue_singer(m_core, index));
    entry.title = keptText(fenk_queue_title(m_core, index));
    entry.artist = keptText(fenk_queue_artist(m_core, index));
    entry.provider = keptText(fenk_queue_provider(m_core, index));
    entry.path = keptText(fenk_queue_path(m_core, index));
    entry.cdgPath = keptText(fenk_queue_cdg_path(m_core, index));
    for (int slot = 0; slot < 4; ++slot) {
        const int id = fenk_queue_partner_id(m_core, index, slot);
        entry.partnerIds[static_cast<std::size_t>(slot)] = id;
        if (id == 0)
            break;
        entry.partnerNames[static_cast<std::size_t>(slot)] = keptText(fenk_queue_partner_name(m_core, index, slot));
    }

    const QString singer = QString::fromStdString(entry.singer);
    const QString title = QString::fromStdString(entry.title);
    const QString artist = QString::fromStdString(entry.artist);
    entry.pathText = QString::fromStdString(entry.path);
    entry.cdgPathText = QString::fromStdString(entry.cdgPath);
    entry.singerKey = remoteSingerNameKey(singer);
    entry.queuedAt = queuedAtOf(entry.id);
    entry.issue = queueIssueOf(entry.pathText, entry.cdgPathText);
    entry.venueRegular = venueRegularOf(entry.singerKey);
    entry.item = FenkAudienceQueueItem{entry.singerId, singer, title};
    entry.line = plannedQueueLine(index + 1, singer, title, artist);

    const QVariantMap partners = performancePartnerProjection(0, index);
    QVariantMap row;
    row.insert(QStringLiteral("number"), index + 1);
    row.insert(QStringLiteral("queueIndex"), index);
    row.insert(QStringLiteral("actionQueueIndex"), index);
    row.insert(QStringLiteral("id"), entry.id);
    row.insert(QStringLiteral("actionQueueId"), entry.id);
    row.insert(QStringLiteral("singerId"), entry.singerId);
    row.insert(QStringLiteral("songId"), entry.songId);
    row.insert(QStringLiteral("singerKey"), entry.singerKey);
    row.insert(QStringLiteral("venueRegular"), entry.venueRegular);
    row.insert(QStringLiteral("partners"), partners.value(QStringLiteral("partners")));
    row.insert(QStringLiteral("performers"), partners.value(QStringLiteral("performers")));
    row.insert(QStringLiteral("singer"), singer);
    row.insert(QStringLiteral("title"), orFallback(title, QStringLiteral("Untitled")));
    row.insert(QStringLiteral("artist"), orFallback(artist, QStringLiteral("Unknown artist")));
    row.insert(QStringLiteral("provider"), QString::fromStdString(entry.provider));
    row.insert(QStringLiteral("queuedAt"), entry.queuedAt);
    row.insert(QStringLiteral("path"), entry.pathText);
    row.insert(QStringLiteral("cdgPath"), entry.cdgPathText);
    row.insert(QStringLiteral("issue"), entry.issue);
    entry.row = row;
    return entry;
}

bool FenkQtQuickOperatorState::currentPerformanceStaged() const
{
    return m_core && fenk_current_song_id(m_core) > 0 && !m_transport.currentPath.isEmpty()
           && !m_queueProjection.currentPerformanceCompleted;
}

QHash<int, int> FenkQtQuickOperatorState::rebuildQueueProjection(QList<FenkAudienceQueueItem>& items)
{
    FenkQueueProjectionState& p = m_queueProjection;
    const int singerCount = m_core ? fenk_singer_count(m_core) : 0;
    const int queueCount = m_core ? fenk_queue_count(m_core) : 0;
    const quint64 revision = m_core ? fenk_queue_revision(m_core) : 0;

    // An unchanged queue costs one revision read and three comparisons.
    if (revision != 0 && revision == p.cachedQueueRevision && p.remoteSingerClaims == p.cachedRemoteSingerClaims
        && m_singerShell.queueEntryTimes == p.cachedQueuedAtMs && p.queueMediaIssues == p.cachedQueueMediaIssues) {
        items = p.cachedAudienceItems;
        return p.cachedQueuedCounts;
    }

    p.cachedQueueRevision = 0;
    m_event.queue.clear();
    m_event.queueRows.clear();
    QHash<int, int> counts;
    counts.reserve(std::min(singerCount, queueCount));
    m_event.queue.reserve(queueCount);
    m_event.queueRows.reserve(queueCount);

    // Rows are kept by position: an entry that moved is built again, one that
    // stayed where it was is reused as it is.
    std::vector<FenkQueueRowCache>& rowCache = p.rowCache;
    for (int i = 0; i < queueCount; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        if (at == rowCache.size())
            rowCache.push_back(buildQueueRow(i));
        else if (!queueRowStillCurrent(rowCache[at], i))
            rowCache[at] = buildQueueRow(i);
        const FenkQueueRowCache& entry = rowCache[at];
        items.append(entry.item);
        ++counts[entry.singerId];
        m_event.queue.append(entry.line);
        m_event.queueRows.append(entry.row);
    }
    rowCache.resize(static_cast<std::size_t>(queueCount));

    p.cachedAudienceItems = items;
    p.cachedQueuedCounts = counts;
    p.cachedQueueRevision = revision;
    p.cachedRemoteSingerClaims = p.remoteSingerClaims;
    p.cachedQueuedAtMs = m_singerShell.queueEntryTimes;
    p.cachedQueueMediaIssues = p.queueMediaIssues;
    ++p.queueProjectionRevision;
    return counts;
}

void FenkQtQuickOperatorState::rebuildSelectedSingerQueueRows()
{
    QVariantList& rows = m_event.selectedSingerQueueRows;
    rows.clear();
    if (!m_core || m_event.selectedSingerIndex < 0 || m_event.selectedSingerIndex >= fenk_singer_count(m_core))
        return;
    const int singerId = fenk_singer_id(m_core, m_event.selectedSingerIndex);

    if (singerId == fenk_current_singer_id(m_core) && currentPerformanceStaged()) {
        const int retainedId = retainedCurrentQueueIdForSinger(singerId);
        const int songId = fenk_current_song_id(m_core);
        const QString& path = m_transport.currentPath;
        const double duration = m_transport.playbackDurationMilliseconds;
        const qint64 durationMs = duration > 0.0 ? static_cast<qint64>(std::llround(duration))
                                                 : m_queueProjection.queueDurationMs.value(path, 0);
        const QString singerKey = remoteSingerNameKey(m_transport.currentSinger);
        const QVariantMap partners = performancePartnerProjection(1, 0);
        QVariantMap row;
        row.insert(QStringLiteral("number"), 1);
        row.insert(QStringLiteral("queueIndex"), -1);
        row.insert(QStringLiteral("actionQueueIndex"), retainedId > 0 ? queueIndexForId(retainedId) : -1);
        row.insert(QStringLiteral("actionQueueId"), retainedId);
        row.insert(QStringLiteral("id"), -songId);
        row.insert(QStringLiteral("singerId"), singerId);
        row.insert(QStringLiteral("songId"), songId);
        row.insert(QStringLiteral("singerKey"), singerKey);
        row.insert(QStringLiteral("venueRegular"),
                   forwardToFeature(FenkOperatorFeature::RemoteRequests, "remoteSingerVenueRegular",
                                    {m_transport.currentSinger})
                       .toBool());
        row.insert(QStringLiteral("partners"), partners.value(QStringLiteral("partners")));
        row.insert(QStringLiteral("performers"), partners.value(QStringLiteral("performers")));
        row.insert(QStringLiteral("singer"), m_transport.currentSinger);
        row.insert(QStringLiteral("title"), orFallback(m_transport.currentTitle, QStringLiteral("Untitled")));
        row.insert(QStringLiteral("artist"), orFallback(m_transport.currentArtist, QStringLiteral("Unknown artist")));
        row.insert(QStringLiteral("path"), path);
        row.insert(QStringLiteral("cdgPath"), currentCdgPath());
        row.insert(QStringLiteral("duration"), queueEntryDurationText(path));
        row.insert(QStringLiteral("durationMilliseconds"), durationMs);
        row.insert(QStringLiteral("issue"), QString());
        row.insert(QStringLiteral("playing"), true);
        rows.append(row);
    }

    int number = static_cast<int>(rows.size());
    for (const QVariant& value : std::as_const(m_event.queueRows)) {
        QVariantMap row = value.toMap();
        if (row.value(QStringLiteral("singerId")).toInt() != singerId)
            continue;
        row.insert(QStringLiteral("number"), ++number);
        row.insert(QStringLiteral("playing"), false);
        rows.append(row);
    }
}

int FenkQtQuickOperatorState::retainedCurrentQueueIdForSinger(int singerId) const
{
    if (!m_core || singerId <= 0 || singerId != fenk_current_singer_id(m_core) || m_transport.currentPath.isEmpty())
        return 0;
    const int songId = fenk_current_song_id(m_core);
    const int retained = m_queueProjection.retainedCurrentQueueId;
    if (retained > 0) {
        const int index = queueIndexForId(retained);
        if (index >= 0 && fenk_queue_singer_id(m_core, index) == singerId && fenk_queue_song_id(m_core, index) == songId)
            return retained;
    }
    const QString cdgPath = textOrEmpty(fenk_current_cdg_path(m_core));
    const int queueCount = fenk_queue_count(m_core);
    for (int i = 0; i < queueCount; ++i) {
        if (fenk_queue_singer_id(m_core, i) == singerId && fenk_queue_song_id(m_core, i) == songId
            && textOrEmpty(fenk_queue_path(m_core, i)) == m_transport.currentPath
            && textOrEmpty(fenk_queue_cdg_path(m_core, i)) == cdgPath)
            return fenk_queue_id(m_core, i);
    }
    return 0;
}

int FenkQtQuickOperatorState::firstQueuedIdForSinger(int singerId) const
{
    const int queueCount = m_core ? fenk_queue_count(m_core) : 0;
    for (int i = 0; i < queueCount; ++i) {
        if (fenk_queue_singer_id(m_core, i) == singerId)
            return fenk_queue_id(m_core, i);
    }
    return 0;
}

int FenkQtQuickOperatorState::queueIndexForId(int queueId) const
{
    if (!m_core || queueId <= 0)
        return -1;
    const int queueCount = fenk_queue_count(m_core);
    for (int i = 0; i < queueCount; ++i) {
        if (fenk_queue_id(m_core, i) == queueId)
            return i;
    }
    return -1;
}

qint64 FenkQtQuickOperatorState::totalQueuedDurationMilliseconds() const
{
    qint64 total = 0;
    const int queueCount = m_core ? fenk_queue_count(m_core) : 0;
    for (int i = 0; i < queueCount; ++i)
        total += std::max<qint64>(0, m_queueProjection.queueDurationMs.value(textOrEmpty(fenk_queue_path(m_core, i)), 0));
    return total;
}

QString FenkQtQuickOperatorState::queueEntryDurationText(const QString& path)
{
    return plannedQueueEntryDurationText(m_queueProjection.queueDurationMs.value(path, 0));
}

QString FenkQtQuickOperatorState::rotationQueueDurationText() const
{
    return plannedRotationQueueDurationText(m_rotationSettings.rotationQueueDurationSeconds);
}

} // namespace fenk::qtquick
