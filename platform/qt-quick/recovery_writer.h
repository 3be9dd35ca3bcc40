#pragma once

#include "core/api/fenk_api.h"

#include <QHash>
#include <QJsonObject>
#include <QLockFile>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QObject;

namespace fenk::qtquick {

// The writer of the saved event. It takes the event lock, an exclusive lock
// file beside the recovery file, once at construction and without waiting:
// only the program that holds it may write the saved event, so a second
// program started on the same data sees the event as protected and changes
// nothing on disk. The lock excludes other processes, not other threads.
//
// While it holds the lock, one writer thread of its own builds, validates and
// writes the event document, so the owner's thread never waits for the disk.
// At most one request waits for that thread; a newer one replaces it, so a
// burst of changes costs one write. Before each write the previous good
// document becomes the backup. The constructor, the submits, `flush` and the
// destructor belong to the owner's thread.
class FenkRecoveryWriter {
public:
    // One save of the running event, prepared on the owner's thread. The
    // tables are implicitly shared copies of the owner's own, so the owner may
    // go on changing its tables while the writer thread reads these.
    struct EventInput {
        // Deleter: fenk_event_snapshot_destroy. Null builds no document.
        std::shared_ptr<fenk_event_snapshot> snapshot;
        // The eighteen header keys, copied into the document unchanged.
        QJsonObject header;
        // Singer id to "Ready", "Away" or "Skipped".
        QHash<int, QString> singerStates;
        // Singer id to the time the singer joined, ms since the Unix epoch.
        QHash<int, qint64> singerEnteredAt;
        // Queue entry id to the time it was queued, ms since the Unix epoch.
        QHash<int, qint64> queuedAt;
    };

    // The outcome of one write request.
    struct Result {
        // 0 in the answer of a writer without the lock.
        qint64 generation = 0;
        // The new document is on disk as the recovery file.
        bool ok = false;
        bool automatic = false;
        // The saved event must not be overwritten.
        bool protectedEvent = false;
        // Elements of "singers" and "queue" in the document built, valid or not.
        int singers = 0;
        int queue = 0;
        double elapsedMilliseconds = 0.0;
        // Empty on success.
        QString error;
    };
    // Called on the writer thread once per finished request.
    using Callback = std::function<void(const Result&)>;

    // Creates the recovery file's folder when missing, tries the lock once and
    // starts the writer thread when it holds the lock. Never throws for file
    // problems: without the lock, `ownsLock` is false and `lockError` says why.
    FenkRecoveryWriter(QString recoveryFile, QString backupFile, Callback callback);
    // Writes a request still pending (its callback runs before this returns),
    // joins the thread, then releases the lock.
    ~FenkRecoveryWriter();

    FenkRecoveryWriter(const FenkRecoveryWriter&) = delete;
    FenkRecoveryWriter& operator=(const FenkRecoveryWriter&) = delete;
    FenkRecoveryWriter(FenkRecoveryWriter&&) = delete;
    FenkRecoveryWriter& operator=(FenkRecoveryWriter&&) = delete;

    // Fixed after construction; the lock is never tried again. Any thread.
    bool ownsLock() const { return m_lockHeld; }
    // Empty while the lock is held. Any thread.
    QString lockError() const { return m_lockError; }

    // Owner's thread, non-blocking. Replaces the pending request with one that
    // builds the event document from `input` on the writer thread; returns its
    // generation, or 0 (nothing queued) without the lock or while stopping.
    qint64 submitEvent(EventInput input, bool automatic);
    // The same with a document that is already built.
    qint64 submit(QJsonObject document, bool automatic);
    // Owner's thread; blocks until nothing is pending or being written, then
    // answers the last finished request (all empty before the first). Without
    // the lock it answers at once: protected, with the lock error.
    Result flush();

    // Any thread. The event document of `input`: the header, then "singers",
    // "queue", "history" and "current" from the snapshot. Empty for a null
    // snapshot, or when the partner and archive member names of the snapshot
    // are too long, one by one or together.
    static QJsonObject eventDocument(const EventInput& input);
    // Any thread, pure. Whether the event document may be written or relied on.
    static bool documentIsValid(const QJsonObject& document);
    // Any thread. Writes the whole file or leaves the old one untouched, never
    // through a link put in its place; `error`, when given, receives why it
    // failed and is cleared on success.
    static bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

private:
    struct Request {
        std::function<QJsonObject()> document;
        qint64 generation = 0;
        bool automatic = false;
    };

    qint64 enqueue(std::function<QJsonObject()> document, bool automatic);
    // Writer thread.
    void run();
    Result persist(const Request& request) const;

    QString m_recoveryFile;
    QString m_backupFile;
    // Released when the writer is destroyed; a lock held by another process is
    // never removed.
    QLockFile m_lockFile;
    Callback m_callback;
    bool m_lockHeld = false;
    QString m_lockError;

    // Guards every member below; never held while building, writing or
    // calling back.
    std::mutex m_mutex;
    std::condition_variable m_wakeCondition;
    std::condition_variable m_idleCondition;
    std::optional<Request> m_pending;
    bool m_busy = false;
    bool m_stopping = false;
    qint64 m_generation = 0;
    Result m_lastResult;
    // Not started without the lock.
    std::thread m_thread;
};

// Any thread, pure. The same answer as FenkRecoveryWriter::documentIsValid.
bool fenkRecoveryDocumentIsValid(const QJsonObject& document);

// A writer callback that hands each result, copied, to `apply` as a call
// queued to the thread of `receiver`; a call still queued when `receiver` is
// destroyed is dropped. `receiver` must outlive the writer.
FenkRecoveryWriter::Callback fenkQueuedRecoveryResults(QObject* receiver,
                                                       std::function<void(const FenkRecoveryWriter::Result&)> apply);

} // namespace fenk::qtquick
