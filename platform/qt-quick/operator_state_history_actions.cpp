#include "platform/qt-quick/operator_state.h"

#include "core/api/fenk_api.h"

namespace fenk::qtquick {
namespace {

FenkCoreHistoryCounts coreHistoryCounts(fenk_core* core)
{
    return {fenk_operator_history_undo_count(core), fenk_operator_history_redo_count(core),
            fenk_operator_history_action_limit()};
}

int singerIndexOf(fenk_core* core, int singerId)
{
    const int count = fenk_singer_count(core);
    for (int i = 0; i < count; ++i) {
        if (fenk_singer_id(core, i) == singerId)
            return i;
    }
    return -1;
}

} // namespace

bool FenkQtQuickOperatorState::beginOperatorHistoryAction()
{
    if (!m_core || m_history.pending)
        return false;
    if (!reconcileOperatorHistoryCounts())
        clearOperatorHistory();
    m_history.coreUndoCountAtBegin = fenk_operator_history_undo_count(m_core);
    m_history.coreRedoCountAtBegin = fenk_operator_history_redo_count(m_core);
    m_history.pendingBefore = captureOperatorHistoryShellState();
    if (fenk_operator_history_begin(m_core) == 1 &&
        fenk_operator_history_undo_count(m_core) == m_history.coreUndoCountAtBegin &&
        fenk_operator_history_redo_count(m_core) == m_history.coreRedoCountAtBegin) {
        m_history.pending = true;
        return true;
    }
    clearOperatorHistory();
    return false;
}

bool FenkQtQuickOperatorState::beginOperatorHistoryActionOrReport()
{
    if (beginOperatorHistoryAction())
        return true;
    m_status.status = QStringLiteral("Session Timeline History is unavailable");
    emit changed();
    return false;
}

bool FenkQtQuickOperatorState::commitOperatorHistoryAction(const QString& label)
{
    if (!m_core || !m_history.pending)
        return false;
    const int committed = fenk_operator_history_commit(m_core);
    const OperatorHistoryShellState after = captureOperatorHistoryShellState();
    m_history.pending = false;
    if (committed == -1) {
        // The change stays made; only its undo is lost.
        clearOperatorHistory();
        return false;
    }
    if (!plannedOperatorHistoryRecords(committed, m_history.pendingBefore, after))
        return false;
    const bool appended = appendOperatorHistoryAction({label, committed == 1, m_history.pendingBefore, after});
    if (!appended)
        clearOperatorHistory();
    return appended;
}

void FenkQtQuickOperatorState::cancelOperatorHistoryAction()
{
    if (m_core && fenk_operator_history_transaction_open(m_core))
        fenk_operator_history_cancel(m_core);
    m_history.pending = false;
}

bool FenkQtQuickOperatorState::appendOperatorHistoryAction(const OperatorHistoryAction& action)
{
    if (!m_core)
        return false;
    const FenkOperatorHistoryAppendPlan plan = plannedOperatorHistoryAppend(m_history, action, coreHistoryCounts(m_core));
    if (!plan.accepted)
        return false;
    m_history.undoActions = plan.undoActions;
    m_history.redoActions = plan.redoActions;
    return reconcileOperatorHistoryCounts();
}

OperatorHistoryShellState FenkQtQuickOperatorState::captureOperatorHistoryShellState() const
{
    OperatorHistoryShellState state;
    const int index = m_event.selectedSingerIndex;
    state.selectedSingerId = m_core && index >= 0 ? fenk_singer_id(m_core, index) : 0;
    state.singerStates = m_singerShell.singerStates;
    state.singerEntryTimes = m_event.singerArrivalMs;
    state.queueEntryTimes = m_singerShell.queueEntryTimes;
    return state;
}

void FenkQtQuickOperatorState::restoreOperatorHistoryShellState(const OperatorHistoryShellState& state)
{
    if (!m_core)
        return;
    QHash<int, QString> states;
    for (auto it = state.singerStates.cbegin(); it != state.singerStates.cend(); ++it) {
        if (singerIndexOf(m_core, it.key()) >= 0)
            states.insert(it.key(), it.value());
    }
    m_singerShell.singerStates = states;
    m_event.singerArrivalMs = state.singerEntryTimes;
    m_singerShell.queueEntryTimes = state.queueEntryTimes;

    const int index = state.selectedSingerId > 0 ? singerIndexOf(m_core, state.selectedSingerId) : -1;
    if (index >= 0)
        m_event.selectedSingerIndex = index;
    else
        m_event.selectedSingerIndex = state.selectedSingerId != 0 && fenk_singer_count(m_core) > 0 ? 0 : -1;
}

bool FenkQtQuickOperatorState::reconcileOperatorHistoryCounts()
{
    if (!m_core)
        return false;
    const FenkOperatorHistoryReconcilePlan plan = plannedOperatorHistoryReconcile(m_history, coreHistoryCounts(m_core));
    if (!plan.consistent)
        return false;
    m_history.untrackedCoreUndoCount = plan.untrackedCoreUndoCount;
    m_history.untrackedCoreRedoCount = plan.untrackedCoreRedoCount;
    return true;
}

int FenkQtQuickOperatorState::trackedCoreActionCount(const QList<OperatorHistoryAction>& actions)
{
    return trackedCoreActions(actions);
}

void FenkQtQuickOperatorState::clearOperatorHistory()
{
    if (m_core) {
        if (fenk_operator_history_transaction_open(m_core))
            fenk_operator_history_cancel(m_core);
        fenk_operator_history_clear(m_core);
    }
    m_history.undoActions.clear();
    m_history.redoActions.clear();
    m_history.pending = false;
    m_history.untrackedCoreUndoCount = 0;
    m_history.untrackedCoreRedoCount = 0;
}

void FenkQtQuickOperatorState::restoreSelectedSingerById(int singerId)
{
    if (singerId <= 0 || !m_core)
        return;
    const int index = singerIndexOf(m_core, singerId);
    if (index >= 0)
        m_event.selectedSingerIndex = index;
}

} // namespace fenk::qtquick
