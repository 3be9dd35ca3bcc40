#pragma once

#include <QByteArrayView>
#include <QCryptographicHash>
#include <QHash>
#include <QList>
#include <QMediaPlayer>
#include <QString>

#include <utility>

namespace fenk::qtquick {

// Pure rules of the queue-duration probe. The operator state measures each
// queued file with a media player that is never started; these decide what
// it does with the player's answers and with a changed queue.

// One queue entry as the signature sees it: the entry id and its media path.
using FenkQueueDurationEntry = std::pair<int, QString>;

// The queue signature: lower-case hex SHA-256 over every entry's decimal id,
// a zero byte, its path in UTF-8 and a zero byte, in queue order. Moving an
// entry changes it; the zero bytes keep "1" + "2x" apart from "12" + "x".
// Fed one entry at a time straight from the core's texts, so that a refresh
// of an unchanged queue copies no path.
class FenkQueueDurationSignature {
public:
    void addEntry(int id, QByteArrayView utf8Path);
    QString hex() const;

private:
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
};

// The paths still to probe, in queue order: each non-empty path once, left
// out when the cache already holds it (a failed probe is cached as 0 and
// never retried).
QList<QString> plannedQueueDurationPendingPaths(const QList<FenkQueueDurationEntry>& entries,
                                                const QHash<QString, qint64>& cachedMilliseconds);

// False in an interface self-test run (a smoke data root is set) unless the
// run asks for real media or is a workflow run: then no file is opened.
bool plannedQueueDurationFilesProbed(const QString& smokeDataRoot, bool realMediaSmoke, bool workflowSmoke);

// A delayed end of the running probe: after `delayMilliseconds` the probe
// finishes with the larger of the player's duration and `milliseconds`.
struct FenkQueueDurationCompletionPlan {
    bool schedule = false;
    qint64 milliseconds = 0;
    int delayMilliseconds = 0;

    friend bool operator==(const FenkQueueDurationCompletionPlan&, const FenkQueueDurationCompletionPlan&) = default;
};

// An invalid medium ends at once; a medium that loaded without a duration
// gets 100 ms for a late duration; every other status waits.
FenkQueueDurationCompletionPlan plannedProbeStatusCompletion(QMediaPlayer::MediaStatus status,
                                                             qint64 playerDurationMilliseconds);
// A positive duration ends the running probe with it; zero, negative and
// answers without a probe are ignored.
FenkQueueDurationCompletionPlan plannedProbeDurationCompletion(qint64 durationMilliseconds, bool probeInProgress);
// Any error ends the probe at once with whatever the player knows.
FenkQueueDurationCompletionPlan plannedProbeErrorCompletion(QMediaPlayer::Error error);

// The probe's time-out once the bytes are with the player: a player that
// never answers must not stop the remaining paths.
inline constexpr int kQueueDurationProbeTimeoutMilliseconds = 5000;
// A medium that reported LoadedMedia without a duration may still report one.
inline constexpr int kQueueDurationLateDurationMilliseconds = 100;

} // namespace fenk::qtquick
