#include "platform/qt-quick/operator_history.h"

#include <algorithm>

namespace fenk::qtquick {

QString operatorHistoryLabel(OperatorHistoryOperation operation)
{
    switch (operation) {
    case OperatorHistoryOperation::AddSinger: return QStringLiteral("Add singer");
    case OperatorHistoryOperation::RestoreSingerQueue: return QStringLiteral("Restore singer queue");
    case OperatorHistoryOperation::RenameSinger: return QStringLiteral("Rename singer");
    case OperatorHistoryOperation::DeleteSinger: return QStringLiteral("Delete singer");
    case OperatorHistoryOperation::SetSingerState: return QStringLiteral("Set singer state");
    case OperatorHistoryOperation::ClearSingerQueue: return QStringLiteral("Clear singer queue");
    case OperatorHistoryOperation::MoveSinger: return QStringLiteral("Move singer");
    case OperatorHistoryOperation::ClearQueue: return QStringLiteral("Clear queue");
    case OperatorHistoryOperation::RemoveQueuedSong: return QStringLiteral("Remove queued song");
    case OperatorHistoryOperation::RemoveQueuedSongs: return QStringLiteral("Remove queued songs");
    case OperatorHistoryOperation::MoveQueuedSong: return QStringLiteral("Move queued song");
    case OperatorHistoryOperation::MoveQueuedSongs: return QStringLiteral("Move queued songs");
    case OperatorHistoryOperation::MoveQueuedSongToTop: return QStringLiteral("Move queued song to top");
    case OperatorHistoryOperation::MoveQueuedSongsToTop: return QStringLiteral("Move queued songs to top");
    case OperatorHistoryOperation::MoveQueuedSongToBottom: return QStringLiteral("Move queued song to bottom");
    case OperatorHistoryOperation::MoveQueuedSongsToBottom: return QStringLiteral("Move queued songs to bottom");
    case OperatorHistoryOperation::MoveQueuedSongToSinger: return QStringLiteral("Move queued song to singer");
    case OperatorHistoryOperation::QueueSong: return QStringLiteral("Queue song");
    case OperatorHistoryOperation::QueueSongs: return QStringLiteral("Queue songs");
    case OperatorHistoryOperation::QueueSongAtPosition: return QStringLiteral("Queue song at position");
    case OperatorHistoryOperation::ChangePerformancePartners: return QStringLiteral("Change performance partners");
    case OperatorHistoryOperation::MoveLiveSingerToBottom: return QStringLiteral("Move live singer to bottom");
    case OperatorHistoryOperation::CompleteSingerRotation: return QStringLiteral("Complete singer rotation");
    case OperatorHistoryOperation::SkipSingerTurn: return QStringLiteral("Skip singer turn");
    }
    return {};
}

int trackedCoreActions(const QList<OperatorHistoryAction>& actions)
{
    return static_cast<int>(std::count_if(actions.cbegin(), actions.cend(),
                                          [](const OperatorHistoryAction& a) { return a.coreAction; }));
}

FenkOperatorHistoryAppendPlan plannedOperatorHistoryAppend(const FenkOperatorHistoryState& history,
                                                           const OperatorHistoryAction& action,
                                                           const FenkCoreHistoryCounts& core)
{
    FenkOperatorHistoryAppendPlan plan;
    plan.undoActions = history.undoActions;
    plan.redoActions = history.redoActions;
    if (action.coreAction) {
        if (core.redoCount != 0 || core.undoCount < 1)
            return {};
        const int expected = history.coreUndoCountAtBegin + 1;
        if (expected < core.undoCount)
            return {};
        // The core dropped its oldest entries to stay within its limits; the
        // shell actions that stood for them go too.
        const int evicted = expected - core.undoCount - history.untrackedCoreUndoCount;
        for (int i = 0; i < evicted; ++i) {
            const auto first = std::find_if(plan.undoActions.cbegin(), plan.undoActions.cend(),
                                            [](const OperatorHistoryAction& a) { return a.coreAction; });
            if (first == plan.undoActions.cend())
                break;
            plan.undoActions.remove(0, (first - plan.undoActions.cbegin()) + 1);
        }
    } else if (core.undoCount != history.coreUndoCountAtBegin || core.redoCount != history.coreRedoCountAtBegin) {
        // A shell-only action is undone by the shell alone: it must not hide
        // a core entry made meanwhile.
        return {};
    }
    plan.redoActions.clear();
    plan.undoActions.append(action);
    const qsizetype limit = std::max(1, core.actionLimit);
    while (plan.undoActions.size() + plan.redoActions.size() > limit) {
        if (!plan.undoActions.isEmpty())
            plan.undoActions.removeFirst();
        else
            plan.redoActions.removeFirst();
    }
    plan.accepted = true;
    return plan;
}

FenkOperatorHistoryReconcilePlan plannedOperatorHistoryReconcile(const FenkOperatorHistoryState& history,
                                                                 const FenkCoreHistoryCounts& core)
{
    const int trackedUndo = trackedCoreActions(history.undoActions);
    const int trackedRedo = trackedCoreActions(history.redoActions);
    if (core.undoCount < trackedUndo || core.redoCount < trackedRedo)
        return {false, history.untrackedCoreUndoCount, history.untrackedCoreRedoCount};
    return {true, core.undoCount - trackedUndo, core.redoCount - trackedRedo};
}

bool plannedOperatorHistoryRecords(int coreCommitResult, const OperatorHistoryShellState& before,
                                   const OperatorHistoryShellState& after)
{
    return coreCommitResult == 1 || before.selectedSingerId != after.selectedSingerId ||
           before.singerStates != after.singerStates;
}

} // namespace fenk::qtquick
