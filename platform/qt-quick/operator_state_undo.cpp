#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/session_trace.h"
#include "core/api/fenk_api.h"

namespace fenk::qtquick {
namespace {

const QString kSynchronizationReset = QStringLiteral("Session Timeline History was reset after a synchronization error");

} // namespace

void FenkQtQuickOperatorState::undo()
{
    recordSessionTrace(QStringLiteral("operator.undo"),
                       {{QStringLiteral("playback"), m_transport.playbackStatus},
                        {QStringLiteral("queue"), static_cast<int>(m_event.queueRows.size())},
                        {QStringLiteral("selected"), m_event.selectedSingerIndex}});
    if (!requireLibraryReadyForEventMutation())
        return;
    if (m_history.undoActions.isEmpty()) {
        m_status.status = QStringLiteral("Nothing to undo");
        emit changed();
        return;
    }
    if (!reconcileOperatorHistoryCounts()) {
        clearOperatorHistory();
        m_status.status = kSynchronizationReset;
        refresh();
        return;
    }
    const OperatorHistoryAction action = m_history.undoActions.last();
    if (action.coreAction && fenk_operator_history_undo(m_core) != 1) {
        m_status.status = m_transport.playbackStatus == QLatin1String("stopped")
                              ? QStringLiteral("Could not undo %1; Session Timeline History was kept").arg(action.label)
                              : QStringLiteral("Stop playback before undoing %1").arg(action.label);
        emit changed();
        return;
    }
    restoreOperatorHistoryShellState(action.before);
    m_history.undoActions.removeLast();
    m_history.redoActions.append(action);
    if (reconcileOperatorHistoryCounts()) {
        m_status.status = QStringLiteral("Undid: %1").arg(action.label);
    } else {
        clearOperatorHistory();
        m_status.status = QStringLiteral("Undo completed, but Session Timeline History was reset after a count conflict");
    }
    saveQtSettings();
    refresh();
}

void FenkQtQuickOperatorState::redo()
{
    recordSessionTrace(QStringLiteral("operator.redo"),
                       {{QStringLiteral("playback"), m_transport.playbackStatus},
                        {QStringLiteral("queue"), static_cast<int>(m_event.queueRows.size())},
                        {QStringLiteral("selected"), m_event.selectedSingerIndex}});
    if (!requireLibraryReadyForEventMutation())
        return;
    if (m_history.redoActions.isEmpty()) {
        m_status.status = QStringLiteral("Nothing to redo");
        emit changed();
        return;
    }
    if (!reconcileOperatorHistoryCounts()) {
        clearOperatorHistory();
        m_status.status = kSynchronizationReset;
        refresh();
        return;
    }
    const OperatorHistoryAction action = m_history.redoActions.last();
    if (action.coreAction && fenk_operator_history_redo(m_core) != 1) {
        m_status.status = m_transport.playbackStatus == QLatin1String("stopped")
                              ? QStringLiteral("Could not redo %1; Session Timeline History was kept").arg(action.label)
                              : QStringLiteral("Stop playback before redoing %1").arg(action.label);
        emit changed();
        return;
    }
    restoreOperatorHistoryShellState(action.after);
    m_history.redoActions.removeLast();
    m_history.undoActions.append(action);
    if (reconcileOperatorHistoryCounts()) {
        m_status.status = QStringLiteral("Redid: %1").arg(action.label);
    } else {
        clearOperatorHistory();
        m_status.status = QStringLiteral("Redo completed, but Session Timeline History was reset after a count conflict");
    }
    saveQtSettings();
    refresh();
}

} // namespace fenk::qtquick
