#include "platform/qt-quick/queue_duration_plans.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QSet>

namespace fenk::qtquick {

QString plannedQueueDurationSignature(const QList<FenkQueueDurationEntry>& entries)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const char zero = '\0';
    for (const auto& [id, path] : entries) {
        hash.addData(QByteArray::number(id));
        hash.addData(QByteArrayView(&zero, 1));
        hash.addData(path.toUtf8());
        hash.addData(QByteArrayView(&zero, 1));
    }
    return QString::fromLatin1(hash.result().toHex());
}

QList<QString> plannedQueueDurationPendingPaths(const QList<FenkQueueDurationEntry>& entries,
                                                const QHash<QString, qint64>& cachedMilliseconds)
{
    QList<QString> pending;
    QSet<QString> seen;
    for (const auto& entry : entries) {
        const QString& path = entry.second;
        if (path.isEmpty() || cachedMilliseconds.contains(path) || seen.contains(path))
            continue;
        seen.insert(path);
        pending.append(path);
    }
    return pending;
}

bool plannedQueueDurationFilesProbed(const QString& smokeDataRoot, bool realMediaSmoke, bool workflowSmoke)
{
    return smokeDataRoot.isEmpty() || realMediaSmoke || workflowSmoke;
}

FenkQueueDurationCompletionPlan plannedProbeStatusCompletion(QMediaPlayer::MediaStatus status,
                                                             qint64 playerDurationMilliseconds)
{
    if (status == QMediaPlayer::InvalidMedia)
        return {true, 0, 0};
    if (status == QMediaPlayer::LoadedMedia && playerDurationMilliseconds <= 0)
        return {true, 0, kQueueDurationLateDurationMilliseconds};
    return {};
}

FenkQueueDurationCompletionPlan plannedProbeDurationCompletion(qint64 durationMilliseconds, bool probeInProgress)
{
    if (durationMilliseconds > 0 && probeInProgress)
        return {true, durationMilliseconds, 0};
    return {};
}

FenkQueueDurationCompletionPlan plannedProbeErrorCompletion(QMediaPlayer::Error error)
{
    if (error == QMediaPlayer::NoError)
        return {};
    return {true, 0, 0};
}

} // namespace fenk::qtquick
