#include "platform/qt-quick/operator_state.h"

namespace fenk::qtquick {

QStringList FenkQtQuickOperatorState::singers() const
{
    return m_event.singers;
}

QStringList FenkQtQuickOperatorState::queue() const
{
    return m_event.queue;
}

QStringList FenkQtQuickOperatorState::history() const
{
    return m_event.history;
}

QVariantList FenkQtQuickOperatorState::singerRows() const
{
    return m_event.singerRows;
}

QVariantList FenkQtQuickOperatorState::queueRows() const
{
    return m_event.queueRows;
}

QVariantList FenkQtQuickOperatorState::selectedSingerQueueRows() const
{
    return m_event.selectedSingerQueueRows;
}

QVariantList FenkQtQuickOperatorState::historyRows() const
{
    return m_event.historyRows;
}

bool FenkQtQuickOperatorState::historyDialogVisible() const
{
    return m_event.historyDialogVisible;
}

int FenkQtQuickOperatorState::selectedSingerIndex() const
{
    return m_event.selectedSingerIndex;
}

void FenkQtQuickOperatorState::setSelectedSingerIndex(int value)
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "setSelectedSingerIndex", {QVariant::fromValue(value)});
}

int FenkQtQuickOperatorState::undoCount() const
{
    return m_event.undoCount;
}

int FenkQtQuickOperatorState::redoCount() const
{
    return m_event.redoCount;
}

bool FenkQtQuickOperatorState::addSinger(const QString& name)
{
    return forwardToFeature(FenkOperatorFeature::EventEditing, "addSinger", {QVariant::fromValue(name)}).toBool();
}

int FenkQtQuickOperatorState::restorableSingerQueueCount(const QString& name)
{
    return forwardToFeature(FenkOperatorFeature::EventEditing, "restorableSingerQueueCount", {QVariant::fromValue(name)}).toInt();
}

void FenkQtQuickOperatorState::addSingerWithRestore(const QString& name, bool restoreQueuedSongs)
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "addSingerWithRestore", {QVariant::fromValue(name), QVariant::fromValue(restoreQueuedSongs)});
}

void FenkQtQuickOperatorState::addSongsToSinger(const QVariantList& paths, int singerIndex)
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "addSongsToSinger", {QVariant::fromValue(paths), QVariant::fromValue(singerIndex)});
}

void FenkQtQuickOperatorState::renameSinger(int index, const QString& name)
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "renameSinger", {QVariant::fromValue(index), QVariant::fromValue(name)});
}

void FenkQtQuickOperatorState::deleteSinger(int index)
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "deleteSinger", {QVariant::fromValue(index)});
}

void FenkQtQuickOperatorState::moveSinger(int index, int direction)
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "moveSinger", {QVariant::fromValue(index), QVariant::fromValue(direction)});
}

void FenkQtQuickOperatorState::moveSingerBefore(int sourceIndex, int targetIndex)
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "moveSingerBefore", {QVariant::fromValue(sourceIndex), QVariant::fromValue(targetIndex)});
}

void FenkQtQuickOperatorState::updateSingerState(int index, const QString& state)
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "updateSingerState", {QVariant::fromValue(index), QVariant::fromValue(state)});
}

void FenkQtQuickOperatorState::clearSingerQueue(int index)
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "clearSingerQueue", {QVariant::fromValue(index)});
}

void FenkQtQuickOperatorState::queueSongById(int songId, int singerIndex)
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "queueSongById", {QVariant::fromValue(songId), QVariant::fromValue(singerIndex)});
}

void FenkQtQuickOperatorState::queueSongBefore(int songId, int targetQueueIndex)
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "queueSongBefore", {QVariant::fromValue(songId), QVariant::fromValue(targetQueueIndex)});
}

void FenkQtQuickOperatorState::queueSearchResult(int resultIndex, int singerIndex)
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "queueSearchResult", {QVariant::fromValue(resultIndex), QVariant::fromValue(singerIndex)});
}

void FenkQtQuickOperatorState::queueSearchResults(const QVariantList& resultIndexes, int singerIndex)
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "queueSearchResults", {QVariant::fromValue(resultIndexes), QVariant::fromValue(singerIndex)});
}

void FenkQtQuickOperatorState::removeQueueEntry(int index)
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "removeQueueEntry", {QVariant::fromValue(index)});
}

void FenkQtQuickOperatorState::removeQueueEntries(const QVariantList& queueIds)
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "removeQueueEntries", {QVariant::fromValue(queueIds)});
}

void FenkQtQuickOperatorState::moveQueueEntry(int index, int direction)
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "moveQueueEntry", {QVariant::fromValue(index), QVariant::fromValue(direction)});
}

void FenkQtQuickOperatorState::moveQueueEntries(const QVariantList& queueIds, int direction)
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "moveQueueEntries", {QVariant::fromValue(queueIds), QVariant::fromValue(direction)});
}

void FenkQtQuickOperatorState::moveQueueEntryBefore(int sourceIndex, int targetIndex)
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "moveQueueEntryBefore", {QVariant::fromValue(sourceIndex), QVariant::fromValue(targetIndex)});
}

void FenkQtQuickOperatorState::moveQueueEntriesBefore(const QVariantList& queueIds, int targetIndex)
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "moveQueueEntriesBefore", {QVariant::fromValue(queueIds), QVariant::fromValue(targetIndex)});
}

void FenkQtQuickOperatorState::moveQueueEntryToTop(int index)
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "moveQueueEntryToTop", {QVariant::fromValue(index)});
}

void FenkQtQuickOperatorState::moveQueueEntriesToTop(const QVariantList& queueIds)
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "moveQueueEntriesToTop", {QVariant::fromValue(queueIds)});
}

void FenkQtQuickOperatorState::moveQueueEntriesToBottom(const QVariantList& queueIds)
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "moveQueueEntriesToBottom", {QVariant::fromValue(queueIds)});
}

void FenkQtQuickOperatorState::moveQueueEntryToSinger(int index, int singerIndex)
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "moveQueueEntryToSinger", {QVariant::fromValue(index), QVariant::fromValue(singerIndex)});
}

void FenkQtQuickOperatorState::revealQueueEntry(int index)
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "revealQueueEntry", {QVariant::fromValue(index)});
}

void FenkQtQuickOperatorState::revealQueueEntries(const QVariantList& queueIds)
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "revealQueueEntries", {QVariant::fromValue(queueIds)});
}

void FenkQtQuickOperatorState::clearQueue()
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "clearQueue");
}

void FenkQtQuickOperatorState::confirmDuplicateQueueAction()
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "confirmDuplicateQueueAction");
}

void FenkQtQuickOperatorState::cancelDuplicateQueueAction()
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "cancelDuplicateQueueAction");
}

void FenkQtQuickOperatorState::undo()
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "undo");
}

void FenkQtQuickOperatorState::redo()
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "redo");
}

void FenkQtQuickOperatorState::replayHistoryEntry(int historyIndex, int singerIndex)
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "replayHistoryEntry", {QVariant::fromValue(historyIndex), QVariant::fromValue(singerIndex)});
}

void FenkQtQuickOperatorState::reAddHistoryEntry(int historyIndex, int singerIndex)
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "reAddHistoryEntry", {QVariant::fromValue(historyIndex), QVariant::fromValue(singerIndex)});
}

void FenkQtQuickOperatorState::revealHistoryEntry(int historyIndex)
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "revealHistoryEntry", {QVariant::fromValue(historyIndex)});
}

void FenkQtQuickOperatorState::showHistoryDialog()
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "showHistoryDialog");
}

void FenkQtQuickOperatorState::hideHistoryDialog()
{
    forwardToFeature(FenkOperatorFeature::EventEditing, "hideHistoryDialog");
}

} // namespace fenk::qtquick
