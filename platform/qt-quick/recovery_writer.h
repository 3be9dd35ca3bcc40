#pragma once

#include <QLockFile>
#include <QString>

#include <functional>

namespace fenk::qtquick {

// The writer of the saved event. It takes the event lock, an exclusive lock
// file beside the recovery file, once at construction and without waiting:
// only the program that holds it may write the saved event, so a second
// program started on the same data sees the event as protected and changes
// nothing on disk. The lock excludes other processes, not other threads.
// GUI thread only.
class FenkRecoveryWriter {
public:
    // The outcome of one write request.
    struct Result {
        qint64 generation = 0;
        bool ok = false;
        bool automatic = false;
        // The saved event must not be overwritten.
        bool protectedEvent = false;
        int singers = 0;
        int queue = 0;
        double elapsedMilliseconds = 0.0;
        QString error;
    };
    using Callback = std::function<void(const Result&)>;

    // Creates the recovery file's folder when missing and tries the lock once.
    // Never throws for file problems: without the lock, `ownsLock` is false and
    // `lockError` says why.
    FenkRecoveryWriter(QString recoveryFile, QString backupFile, Callback callback);

    FenkRecoveryWriter(const FenkRecoveryWriter&) = delete;
    FenkRecoveryWriter& operator=(const FenkRecoveryWriter&) = delete;
    FenkRecoveryWriter(FenkRecoveryWriter&&) = delete;
    FenkRecoveryWriter& operator=(FenkRecoveryWriter&&) = delete;

    // Fixed after construction; the lock is never tried again.
    bool ownsLock() const { return m_lockHeld; }
    // Empty while the lock is held.
    QString lockError() const { return m_lockError; }

private:
    QString m_recoveryFile;
    QString m_backupFile;
    // Released when the writer is destroyed; a lock held by another process is
    // never removed.
    QLockFile m_lockFile;
    Callback m_callback;
    bool m_lockHeld = false;
    QString m_lockError;
};

} // namespace fenk::qtquick
