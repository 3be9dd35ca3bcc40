#include "platform/qt-quick/queue_duration_plans.h"

#include <QByteArray>
#include <QSet>

#include <array>
#include <charconv>

namespace fenk::qtquick {

void FenkQueueDurationSignature::addEntry(int id, QByteArrayView utf8Path)
{
    // An int has at most 11 characters; the buffer also holds the zero byte.
    std::array<char, 12> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size() - 1, id).ptr;
    *end = '\0';
    m_hash.addData(QByteArrayView(digits.data(), end - digits.data() + 1));
    m_hash.addData(utf8Path);
    m_hash.addData(QByteArrayView("\0", 1));
}

QString FenkQueueDurationSignature::hex() const
{
    return QString::fromLatin1(m_hash.resultView().toByteArray().toHex());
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
