#pragma once

#include <QHash>
#include <QList>
#include <QString>

// The operator's own layer of undo history. The core keeps the authoritative
// history of singers and queues; this layer adds, per action, its label and
// the shell state the core does not hold, and which actions stand for a core
// entry, so that undo can walk both layers in step.
namespace fenk::qtquick {

// What the core does not hold about the event, captured around an action.
// The maps are implicitly shared, so a capture copies no data.
struct OperatorHistoryShellState {
    // The singer at selectedSingerIndex, 0 when the index names none.
    int selectedSingerId = 0;
    // Singer id to "Ready", "Away" or "Skipped"; a missing id is "Ready".
    QHash<int, QString> singerStates;
    // Singer id to the time it joined the rotation, ms since the epoch.
    QHash<int, qint64> singerEntryTimes;
    // Queue entry id to the time it was queued, ms since the epoch.
    QHash<int, qint64> queueEntryTimes;

    friend bool operator==(const OperatorHistoryShellState&, const OperatorHistoryShellState&) = default;
};

// One labelled operator action.
struct OperatorHistoryAction {
    QString label;
    // The core recorded a history entry for this action.
    bool coreAction = false;
    OperatorHistoryShellState before;
    OperatorHistoryShellState after;
};

// The shell history of the operator state. Invariant after every successful
// step: each untracked count is the core's stack size minus the actions with
// the core flag in the matching list, never negative; both lists together
// hold at most the core's action limit.
struct FenkOperatorHistoryState {
    // Oldest first; the last one is undone next.
    QList<OperatorHistoryAction> undoActions;
    // The last one is redone next.
    QList<OperatorHistoryAction> redoActions;
    // Between a successful begin and its commit or cancel.
    bool pending = false;
    OperatorHistoryShellState pendingBefore;
    int coreUndoCountAtBegin = 0;
    int coreRedoCountAtBegin = 0;
    int untrackedCoreUndoCount = 0;
    int untrackedCoreRedoCount = 0;
};

// The operations that record an action, each with one label (the operator
// sees it in "Undid: %1" and "Redid: %1").
enum class OperatorHistoryOperation {
    AddSinger,
    RestoreSingerQueue,
    RenameSinger,
    DeleteSinger,
    SetSingerState,
    ClearSingerQueue,
    MoveSinger,
    ClearQueue,
    RemoveQueuedSong,
    RemoveQueuedSongs,
    MoveQueuedSong,
    MoveQueuedSongs,
    MoveQueuedSongToTop,
    MoveQueuedSongsToTop,
    MoveQueuedSongToBottom,
    MoveQueuedSongsToBottom,
    MoveQueuedSongToSinger,
    QueueSong,
    QueueSongs,
    QueueSongAtPosition,
    ChangePerformancePartners,
    MoveLiveSingerToBottom,
    CompleteSingerRotation,
    SkipSingerTurn,
};

// Pure; any thread.
QString operatorHistoryLabel(OperatorHistoryOperation operation);

// Pure; any thread. The number of actions whose core flag is set.
int trackedCoreActions(const QList<OperatorHistoryAction>& actions);

// The core's stacks as read right after the step being recorded.
struct FenkCoreHistoryCounts {
    int undoCount = 0;
    int redoCount = 0;
    // The core's action limit; below 1 counts as 1.
    int actionLimit = 1;
};

// The shell lists after an action is appended, or a refusal when the core's
// counts do not fit the action (the caller then clears the history).
struct FenkOperatorHistoryAppendPlan {
    bool accepted = false;
    QList<OperatorHistoryAction> undoActions;
    QList<OperatorHistoryAction> redoActions;
};

// Pure; any thread. Appends `action` to the history: a core action drops the
// shell actions that stood for core entries the core evicted within its own
// limits (and every shell-only action before each of them); then the redo
// list is emptied and both lists are trimmed to the limit, oldest first.
FenkOperatorHistoryAppendPlan plannedOperatorHistoryAppend(const FenkOperatorHistoryState& history,
                                                           const OperatorHistoryAction& action,
                                                           const FenkCoreHistoryCounts& core);

// The untracked counts, or a refusal when the core holds fewer entries than
// the shell lists claim.
struct FenkOperatorHistoryReconcilePlan {
    bool consistent = false;
    int untrackedCoreUndoCount = 0;
    int untrackedCoreRedoCount = 0;
};

// Pure; any thread.
FenkOperatorHistoryReconcilePlan plannedOperatorHistoryReconcile(const FenkOperatorHistoryState& history,
                                                                 const FenkCoreHistoryCounts& core);

// Pure; any thread. Whether a committed step is worth an action: the core
// recorded an entry (commit result 1), or the selection or the singer states
// changed. Entry times alone make no action.
bool plannedOperatorHistoryRecords(int coreCommitResult, const OperatorHistoryShellState& before,
                                   const OperatorHistoryShellState& after);

} // namespace fenk::qtquick
