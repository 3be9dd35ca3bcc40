#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/filler_music.h"
#include "platform/qt-quick/media_preload.h"
#include "platform/qt-quick/session_trace.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonObject>
#include <QTimer>

namespace fenk::qtquick {
namespace {

constexpr int kQueuedWantedLimit = 10;
constexpr int kFillerWantedLimit = 16;
// A failed file is not read again sooner, so a missing one cannot make the
// scheduler spin.
constexpr qint64 kFailedRetryMilliseconds = 5'000;

bool preparedOnlyWhenPlayed(const QString& path)
{
    // Karaoke archives and UltraStar songs have preparations of their own.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("zip") || suffix == QLatin1String("txt");
}

} // namespace

void FenkQtQuickOperatorState::scheduleQueuedMediaPreloads(const QStringList& paths)
{
    FenkReadAheadState& r = m_readAhead;
    FenkMediaBufferState& m = m_mediaBuffers;
    QStringList wanted;
    QSet<QString> wantedSet;
    for (const QString& given : paths) {
        if (wanted.size() >= kQueuedWantedLimit)
            break;
        if (given.trimmed().isEmpty() || isStandaloneVideoMediaPath(given) || preparedOnlyWhenPlayed(given))
            continue;
        const QString absolute = QFileInfo(given).absoluteFilePath();
        if (absolute.isEmpty() || wantedSet.contains(absolute))
            continue;
        wanted.append(absolute);
        wantedSet.insert(absolute);
    }
    r.queuedPreloadWanted = wanted;
    r.queuedPreloadWantedSet = wantedSet;

    for (auto it = r.queuedPreloadInFlight.begin(); it != r.queuedPreloadInFlight.end();) {
        if (wantedSet.contains(it.key())) {
            ++it;
            continue;
        }
        it.value()->store(true);
        r.queuedPreloadPending.remove(it.key());
        it = r.queuedPreloadInFlight.erase(it);
    }
    for (auto it = r.queuedPreloadFailedAt.begin(); it != r.queuedPreloadFailedAt.end();)
        it = wantedSet.contains(it.key()) ? std::next(it) : r.queuedPreloadFailedAt.erase(it);
    // The queued cache holds nothing but wanted songs.
    const QStringList cached = m.queuedMediaPreloadOrder;
    for (const QString& path : cached) {
        if (!wantedSet.contains(path))
            forgetQueuedMediaPreload(path);
    }

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const QString& path : std::as_const(wanted)) {
        if (preparedOnlyWhenPlayed(path) || m.queuedMediaPreloads.contains(path) || r.queuedPreloadPending.contains(path))
            continue;
        const auto failed = r.queuedPreloadFailedAt.constFind(path);
        if (failed != r.queuedPreloadFailedAt.constEnd() && now - failed.value() < kFailedRetryMilliseconds)
            continue;
        if (path == m.activeMediaBufferPath && !m.activeMediaBytes.isEmpty()) {
            // Playing from memory already: shared, not read again.
            rememberQueuedMediaPreload(path, m.activeMediaBytes);
            continue;
        }
        // The budget is spent: later paths wait for a completion or refresh.
        if (!reserveMediaPreload(false))
            break;
        auto flag = std::make_shared<std::atomic<bool>>(false);
        r.queuedPreloadInFlight.insert(path, flag);
        r.queuedPreloadPending.insert(path);
        runMediaCheck(
            [path, flag] { return readQualifiedAudioPreload(path, kMediaPreloadLimitBytes, flag); },
            [this, path, flag](const QVariantMap& result) {
                FenkReadAheadState& r = m_readAhead;
                FenkMediaBufferState& m = m_mediaBuffers;
                m.mediaPreloadReservedBytes -= kMediaPreloadLimitBytes;
                m.queuedMediaPreloadReservedBytes -= kMediaPreloadLimitBytes;
                const auto entry = r.queuedPreloadInFlight.constFind(path);
                if (entry != r.queuedPreloadInFlight.constEnd() && entry.value() == flag) {
                    r.queuedPreloadInFlight.erase(entry);
                    r.queuedPreloadPending.remove(path);
                    if (!flag->load() && r.queuedPreloadWantedSet.contains(path)) {
                        const bool ok = result.value(QStringLiteral("ok")).toBool();
                        if (ok) {
                            rememberQueuedMediaPreload(path, result.value(QStringLiteral("bytes")).toByteArray());
                            r.queuedPreloadFailedAt.remove(path);
                        } else {
                            r.queuedPreloadFailedAt.insert(path, QDateTime::currentMSecsSinceEpoch());
                        }
                        recordSessionTrace(QStringLiteral("media.preload.result"),
                                           {{QStringLiteral("path"), QFileInfo(path).fileName()},
                                            {QStringLiteral("ok"), ok},
                                            {QStringLiteral("reason"), result.value(QStringLiteral("reason")).toString()},
                                            {QStringLiteral("cachedBytes"), m.queuedMediaPreloadBytes}});
                    }
                }
                if (!m_shutdownPrepared->load())
                    continueMediaPreloads();
            },
            FenkMediaWorkQueue::Preload, flag);
    }
}

void FenkQtQuickOperatorState::scheduleFillerMediaPreloads()
{
    FenkReadAheadState& r = m_readAhead;
    FenkMediaBufferState& m = m_mediaBuffers;
    const FenkFillerMediaPreloadSelection selection = plannedFillerMediaPreloadSelection(
        m_filler.fillerTracks, fillerDeckAPath(), fillerDeckBPath(), m_filler.fillerDeckAIndex,
        m_filler.fillerDeckBIndex, kFillerWantedLimit);
    r.fillerPreloadWantedSet = selection.pathSet;

    for (auto it = r.fillerPreloadInFlight.begin(); it != r.fillerPreloadInFlight.end();) {
        if (selection.pathSet.contains(it.key())) {
            ++it;
            continue;
        }
        it.value()->store(true);
        r.fillerPreloadPending.remove(it.key());
        it = r.fillerPreloadInFlight.erase(it);
    }
    for (auto it = r.fillerPreloadFailedAt.begin(); it != r.fillerPreloadFailedAt.end();)
        it = selection.pathSet.contains(it.key()) ? std::next(it) : r.fillerPreloadFailedAt.erase(it);
    const QStringList cached = m.fillerMediaPreloadOrder;
    for (const QString& path : cached) {
        if (!selection.pathSet.contains(path))
            forgetFillerMediaPreload(path);
    }

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const QString& path : selection.paths) {
        if (m.fillerMediaPreloads.contains(path) || r.fillerPreloadPending.contains(path))
            continue;
        const auto failed = r.fillerPreloadFailedAt.constFind(path);
        if (failed != r.fillerPreloadFailedAt.constEnd() && now - failed.value() < kFailedRetryMilliseconds)
            continue;
        // A deck already playing the track from memory shares its bytes.
        if (path == m.fillerDeckABufferPath && !m.fillerDeckAMediaBytes.isEmpty()) {
            rememberFillerMediaPreload(path, m.fillerDeckAMediaBytes);
            continue;
        }
        if (path == m.fillerDeckBBufferPath && !m.fillerDeckBMediaBytes.isEmpty()) {
            rememberFillerMediaPreload(path, m.fillerDeckBMediaBytes);
            continue;
        }
        if (!reserveMediaPreload(true))
            break;
        auto flag = std::make_shared<std::atomic<bool>>(false);
        r.fillerPreloadInFlight.insert(path, flag);
        r.fillerPreloadPending.insert(path);
        runMediaCheck(
            [path, flag] { return readMediaPreload(path, kMediaPreloadLimitBytes, flag); },
            [this, path, flag](const QVariantMap& result) {
                FenkReadAheadState& r = m_readAhead;
                FenkMediaBufferState& m = m_mediaBuffers;
                m.mediaPreloadReservedBytes -= kMediaPreloadLimitBytes;
                m.fillerMediaPreloadReservedBytes -= kMediaPreloadLimitBytes;
                const auto entry = r.fillerPreloadInFlight.constFind(path);
                if (entry != r.fillerPreloadInFlight.constEnd() && entry.value() == flag) {
                    r.fillerPreloadInFlight.erase(entry);
                    r.fillerPreloadPending.remove(path);
                    if (!flag->load() && r.fillerPreloadWantedSet.contains(path)) {
                        const bool ok = result.value(QStringLiteral("ok")).toBool();
                        if (ok) {
                            rememberFillerMediaPreload(path, result.value(QStringLiteral("bytes")).toByteArray());
                            r.fillerPreloadFailedAt.remove(path);
                            // A deck waiting for this track takes it from memory.
                            if (QFileInfo(fillerDeckAPath()).absoluteFilePath() == path)
                                activateFillerMediaBufferForDeck(true, false);
                            else if (QFileInfo(fillerDeckBPath()).absoluteFilePath() == path)
                                activateFillerMediaBufferForDeck(false, false);
                        } else {
                            r.fillerPreloadFailedAt.insert(path, QDateTime::currentMSecsSinceEpoch());
                        }
                        recordSessionTrace(QStringLiteral("filler.preload.result"),
                                           {{QStringLiteral("path"), QFileInfo(path).fileName()},
                                            {QStringLiteral("ok"), ok},
                                            {QStringLiteral("reason"), result.value(QStringLiteral("reason")).toString()},
                                            {QStringLiteral("cachedBytes"), m.fillerMediaPreloadBytes}});
                    }
                }
                if (!m_shutdownPrepared->load())
                    continueMediaPreloads();
            },
            FenkMediaWorkQueue::Preload, flag);
    }
}

void FenkQtQuickOperatorState::continueMediaPreloads()
{
    if (m_shutdownPrepared->load() || m_readAhead.mediaPreloadContinuationPending)
        return;
    m_readAhead.mediaPreloadContinuationPending = true;
    QTimer::singleShot(0, this, [this] {
        m_readAhead.mediaPreloadContinuationPending = false;
        if (m_shutdownPrepared->load())
            return;
        scheduleQueuedMediaPreloads(m_readAhead.queuedPreloadWanted);
        scheduleFillerMediaPreloads();
    });
}

} // namespace fenk::qtquick
