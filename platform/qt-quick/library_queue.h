#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

struct fenk_core;

// The queue mutations that every way of queueing a library song shares, over
// the core's flat interface. They change the core and keep the enqueue-time
// table (queue entry id to ms since the Unix epoch, UTC) in step with it;
// history actions, traces and status texts belong to their callers.
// GUI thread only: only that thread changes the event. Each function gives
// its neutral result (zeros, false, -1, an empty plan) for a null core or ids
// of 0 or less, and never throws.
namespace fenk::qtquick {

// Returns wall-clock ms since the Unix epoch, UTC; an empty clock records 0.
using FenkLibraryClock = std::function<qint64()>;

struct LibraryEnqueueResult {
    int enqueuedCount = 0;
    // The first entry created, 0 when none.
    int firstQueueId = 0;
};

struct LibraryQueueInsertResult {
    bool inserted = false;
    // Meaningful only when inserted.
    int queueId = 0;
};

struct LibraryActivationResult {
    bool activated = false;
    // The copy put back into the queue, 0 when none.
    int requeuedQueueId = 0;
};

struct DuplicateQueuePlan {
    bool needsConfirmation = false;
    int duplicateCount = 0;
    // Empty when no confirmation is needed.
    QString message;
};

// Enqueues each song in list order; ids the core refuses are skipped.
LibraryEnqueueResult enqueueLibrarySongsForSinger(fenk_core* core, const QList<int>& songIds, int singerId,
                                                  QHash<int, qint64>& enqueueTimes, const FenkLibraryClock& clock);

// Enqueues the song and moves it right before `beforeQueueId` of the same
// singer. When the move fails the new entry is removed again, so neither the
// entry nor its time stays behind.
LibraryQueueInsertResult enqueueLibrarySongBefore(fenk_core* core, int songId, int singerId, int beforeQueueId,
                                                  QHash<int, qint64>& enqueueTimes, const FenkLibraryClock& clock);

// Loads the queue entry that still has this id, singer and song, dropping
// its time row. With `keepQueued` the song goes back to the end of the
// singer's queue, carrying the loaded performance's duet partners; a copy
// whose partners cannot be set is removed again, the loading still counts.
LibraryActivationResult activateLibraryQueuedEntry(fenk_core* core, int queueId, int singerId, int songId,
                                                   bool keepQueued, QHash<int, qint64>& enqueueTimes,
                                                   const FenkLibraryClock& clock);

// The loaded song (any singer), the same song queued for this singer, or one
// of the newest recent-history entries (any singer).
bool librarySongNeedsDuplicateConfirmation(fenk_core* core, int songId, int singerId);

// -1 when no singer has the id.
int librarySingerIndexById(fenk_core* core, int singerId);
bool librarySingerExists(fenk_core* core, int singerId);
// A queue entry with `queueId` exists and belongs to `singerId`.
bool libraryQueueTargetExists(fenk_core* core, int singerId, int queueId);

// Whether queueing `songIds` for the singer must first be confirmed, and the
// question to ask. A song listed twice counts twice.
DuplicateQueuePlan libraryDuplicateQueuePlan(fenk_core* core, const QList<int>& songIds, int singerId,
                                             bool safetyMode);

struct StagedLibraryPlay {
    QList<int> songIds;
    int singerId = 0;
    bool closeSongPicker = false;
};

struct StagedQueueActivation {
    int queueId = 0;
    int singerId = 0;
    int songId = 0;
    bool autoplay = false;
};

// One activation waiting for the operator's "Yes": a library play or the
// loading of a queued entry, never both, with what the loaded performance was
// when the question was asked. GUI thread only; never saved.
class FenkQueueActivationState {
public:
    void stageLibraryPlay(const QList<int>& songIds, int singerId, bool closeSongPicker,
                          const QString& expectedCurrentPath, int expectedCurrentSingerId);
    void stageQueueActivation(int queueId, int singerId, int songId, bool autoplay,
                              const QString& expectedCurrentPath, int expectedCurrentSingerId);
    bool hasLibraryPlay() const;
    bool hasQueueActivation() const;
    // Something is staged and the loaded performance is still the one the
    // question was about (exact path and singer).
    bool canConfirm(const QString& currentPath, int currentSingerId) const;
    StagedLibraryPlay takeLibraryPlay();
    StagedQueueActivation takeQueueActivation();
    void clear();

private:
    QList<int> m_libraryPlaySongIds;
    int m_libraryPlaySingerId = 0;
    bool m_libraryPlayCloseSongPicker = false;
    int m_activationQueueId = 0;
    int m_activationSingerId = 0;
    int m_activationSongId = 0;
    bool m_activationAutoplay = false;
    QString m_expectedCurrentPath;
    int m_expectedCurrentSingerId = 0;
};

} // namespace fenk::qtquick
