#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/media_preload.h"

#include <QSet>

namespace fenk::qtquick {
namespace {

constexpr int kQueuedPreloadEntries = 10;
constexpr int kFillerPreloadEntries = 16;
constexpr qint64 kQueuedPreloadBytes = 536'870'912;
constexpr qint64 kFillerPreloadBytes = 805'306'368;
// Each read-ahead is charged the largest file it may read before its size is
// known, so admission needs no file system access.
constexpr qint64 kPreloadReservationBytes = kMediaPreloadLimitBytes;
// Everything the preload machinery keeps: caches, playing buffers and reservations.
constexpr qint64 kPreloadMemoryCeilingBytes = 1'073'741'824;

// One cache's members, so both kinds share one body.
struct PreloadCache {
    QHash<QString, QByteArray>& entries;
    QStringList& order;
    qint64& bytes;
};

void remember(PreloadCache cache, const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty() || bytes.isEmpty() || bytes.size() > kMediaPreloadLimitBytes)
        return;
    const qint64 previous = cache.entries.value(path).size();
    cache.entries.insert(path, bytes);
    cache.bytes += bytes.size() - previous;
    cache.order.removeAll(path);
    cache.order.append(path);
}

void forget(PreloadCache cache, const QString& path)
{
    if (path.isEmpty())
        return;
    if (const auto entry = cache.entries.constFind(path); entry != cache.entries.constEnd()) {
        cache.bytes -= entry->size();
        cache.entries.erase(entry);
    }
    cache.order.removeAll(path);
}

void trim(PreloadCache cache, int maximumEntries, qint64 maximumBytes)
{
    const MediaPreloadTrimPlan plan =
        plannedMediaPreloadTrim(cache.order, cache.entries, cache.bytes, maximumEntries, maximumBytes);
    for (const QString& path : plan.forgetPaths)
        forget(cache, path);
    if (plan.resetCachedBytes)
        cache.bytes = 0;
}

} // namespace

void FenkQtQuickOperatorState::rememberQueuedMediaPreload(const QString& path, const QByteArray& bytes)
{
    FenkMediaBufferState& m = m_mediaBuffers;
    remember({m.queuedMediaPreloads, m.queuedMediaPreloadOrder, m.queuedMediaPreloadBytes}, path, bytes);
    trimQueuedMediaPreloads();
}

void FenkQtQuickOperatorState::rememberFillerMediaPreload(const QString& path, const QByteArray& bytes)
{
    FenkMediaBufferState& m = m_mediaBuffers;
    remember({m.fillerMediaPreloads, m.fillerMediaPreloadOrder, m.fillerMediaPreloadBytes}, path, bytes);
    trimFillerMediaPreloads();
}

void FenkQtQuickOperatorState::forgetQueuedMediaPreload(const QString& path)
{
    FenkMediaBufferState& m = m_mediaBuffers;
    forget({m.queuedMediaPreloads, m.queuedMediaPreloadOrder, m.queuedMediaPreloadBytes}, path);
}

void FenkQtQuickOperatorState::forgetFillerMediaPreload(const QString& path)
{
    FenkMediaBufferState& m = m_mediaBuffers;
    forget({m.fillerMediaPreloads, m.fillerMediaPreloadOrder, m.fillerMediaPreloadBytes}, path);
}

void FenkQtQuickOperatorState::trimQueuedMediaPreloads()
{
    FenkMediaBufferState& m = m_mediaBuffers;
    trim({m.queuedMediaPreloads, m.queuedMediaPreloadOrder, m.queuedMediaPreloadBytes}, kQueuedPreloadEntries,
         kQueuedPreloadBytes);
}

void FenkQtQuickOperatorState::trimFillerMediaPreloads()
{
    FenkMediaBufferState& m = m_mediaBuffers;
    trim({m.fillerMediaPreloads, m.fillerMediaPreloadOrder, m.fillerMediaPreloadBytes}, kFillerPreloadEntries,
         kFillerPreloadBytes);
}

bool FenkQtQuickOperatorState::reserveMediaPreload(bool filler)
{
    FenkMediaBufferState& m = m_mediaBuffers;
    qint64& kindReserved = filler ? m.fillerMediaPreloadReservedBytes : m.queuedMediaPreloadReservedBytes;
    const qint64 kindCached = filler ? m.fillerMediaPreloadBytes : m.queuedMediaPreloadBytes;
    const qint64 kindLimit = filler ? kFillerPreloadBytes : kQueuedPreloadBytes;
    if (kindReserved + kindCached + kPreloadReservationBytes > kindLimit)
        return false;

    // Arrays that share their data (a cached song that is also playing, a
    // deck buffer taken from the filler cache) are counted once.
    QSet<const char*> counted;
    qint64 resident = 0;
    const auto count = [&](const QByteArray& bytes) {
        if (!bytes.isEmpty() && !counted.contains(bytes.constData())) {
            counted.insert(bytes.constData());
            resident += bytes.size();
        }
    };
    for (const QByteArray& bytes : std::as_const(m.queuedMediaPreloads))
        count(bytes);
    for (const QByteArray& bytes : std::as_const(m.fillerMediaPreloads))
        count(bytes);
    count(m.activeMediaBytes);
    count(m.fillerDeckAMediaBytes);
    count(m.fillerDeckBMediaBytes);
    if (resident + m.mediaPreloadReservedBytes > kPreloadMemoryCeilingBytes)
        return false;
    m.mediaPreloadReservedBytes += kPreloadReservationBytes;
    kindReserved += kPreloadReservationBytes;
    return true;
}

} // namespace fenk::qtquick
