#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/session_trace.h"
#include "core/api/fenk_api.h"

namespace fenk::qtquick {
namespace {

const QString kSynchronizationReset = QStringLiteral("Session Timeline History was reset after a synchronization error");

} // namespace

void FenkQtQuickOperatorState::undo()
{
    stepOperatorHistory(false);
}

void FenkQtQuickOperatorState::redo()
{
    stepOperatorHistory(true);
}

void FenkQtQuickOperatorState::stepOperatorHistory(bool redo)
{
    recordSessionTrace(redo ? QStringLiteral("operator.redo") : QStringLiteral("operator.undo"),
                       {{QStringLiteral("playback"), m_transport.playbackStatus},
                        {QStringLiteral("queue"), static_cast<int>(m_event.queueRows.size())},
                        {QStringLiteral("selected"), m_event.selectedSingerIndex}});
    if (!requireLibraryReadyForEventMutation())
        return;
    QList<OperatorHistoryAction>& from = redo ? m_history.redoActions : m_history.undoActions;
    QList<OperatorHistoryAction>& to = redo ? m_history.undoActions : m_history.redoActions;
    if (from.isEmpty()) {
        m_status.status = redo ? QStringLiteral("Nothing to redo") : QStringLiteral("Nothing to undo");
        emit changed();
        return;
    }
    if (!reconcileOperatorHistoryCounts()) {
        clearOperatorHistory();
        m_status.status = kSynchronizationReset;
        refresh();
        return;
    }
    const OperatorHistoryAction action = from.last();
    if (action.coreAction && (redo ? fenk_operator_history_redo(m_core) : fenk_operator_history_undo(m_core)) != 1) {
        if (m_transport.playbackStatus != QLatin1String("stopped"))
            m_status.status = (redo ? QStringLiteral("Stop playback before redoing %1")
                                    : QStringLiteral("Stop playback before undoing %1"))
                                  .arg(action.label);
        else
            m_status.status = (redo ? QStringLiteral("Could not redo %1; Session Timeline History was kept")
                                    : QStringLiteral("Could not undo %1; Session Timeline History was kept"))
                                  .arg(action.label);
        emit changed();
        return;
    }
    restoreOperatorHistoryShellState(redo ? action.after : action.before);
    from.removeLast();
    to.append(action);
    if (reconcileOperatorHistoryCounts()) {
        m_status.status = (redo ? QStringLiteral("Redid: %1") : QStringLiteral("Undid: %1")).arg(action.label);
    } else {
        clearOperatorHistory();
        m_status.status = redo
                              ? QStringLiteral("Redo completed, but Session Timeline History was reset after a count conflict")
                              : QStringLiteral("Undo completed, but Session Timeline History was reset after a count conflict");
    }
    saveQtSettings();
    refresh();
}

} // namespace fenk::qtquick
