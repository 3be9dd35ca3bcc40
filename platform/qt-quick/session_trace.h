#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QString>

namespace fenk::qtquick {

// The session trace is the program's log: one compact JSON line per event in
// "session-<UTC time>-<pid>.jsonl" under the "logs" folder of the data root,
// optionally mirrored to standard output.

// Any thread. Appends one record (details, elapsedMs, event, sequence,
// threadId, utc). A line over 4096 bytes is dropped; every failure is silent.
void recordSessionTrace(const QString& event, const QJsonObject& details);

// Any thread. This run's trace file, or empty without a usable folder. Creates
// the trace, and with it clears out old runs' files, when it does not exist yet.
QString sessionTracePath();

// Any thread. The data root's "logs" folder, computed anew; creates nothing.
QString sessionTraceDirectory();

// A timed input/output step: "io.begin" at construction, "io.end" with the
// duration and the outcome exactly once. Belongs to the thread and scope that
// created it.
class SessionIoTrace {
public:
    explicit SessionIoTrace(QString operation);
    // Ends an unfinished span with the outcome "returned".
    ~SessionIoTrace();

    SessionIoTrace(const SessionIoTrace&) = delete;
    SessionIoTrace& operator=(const SessionIoTrace&) = delete;

    // Only the first call records; "operation", "id", "durationMs" and
    // "outcome" replace keys of the same name in `details`.
    void finish(const QString& outcome, const QJsonObject& details);

private:
    QString m_operation;
    qint64 m_id = 0;
    QElapsedTimer m_timer;
    bool m_finished = false;
};

} // namespace fenk::qtquick
