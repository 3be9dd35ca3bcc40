#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/library_search.h"
#include "core/api/fenk_api.h"

namespace fenk::qtquick {

int FenkQtQuickOperatorState::songCount() const
{
    return m_library.songCount;
}

bool FenkQtQuickOperatorState::libraryDialogVisible() const
{
    return m_library.libraryDialogVisible;
}

QVariantList FenkQtQuickOperatorState::libraryRows() const
{
    return m_library.libraryRows;
}

int FenkQtQuickOperatorState::libraryTotal() const
{
    return m_library.libraryTotal;
}

int FenkQtQuickOperatorState::libraryPage() const
{
    return m_library.libraryPage;
}

int FenkQtQuickOperatorState::libraryPageCount() const
{
    return m_library.libraryPageCount;
}

int FenkQtQuickOperatorState::libraryPageSize() const
{
    return m_library.libraryPageSize;
}

void FenkQtQuickOperatorState::setLibraryPageSize(int value)
{
    forwardToFeature(FenkOperatorFeature::Library, "setLibraryPageSize", {QVariant::fromValue(value)});
}

QStringList FenkQtQuickOperatorState::libraryPageSizeOptions() const
{
    return m_library.libraryPageSizeOptions;
}

QString FenkQtQuickOperatorState::libraryRangeText() const
{
    return m_library.libraryRangeText;
}

QStringList FenkQtQuickOperatorState::searchResults() const
{
    return m_library.searchResults;
}

void FenkQtQuickOperatorState::rebuildCommonSearchCache()
{
    forwardToFeature(FenkOperatorFeature::Library, "rebuildCommonSearchCache");
}

void FenkQtQuickOperatorState::showLibraryDialog()
{
    forwardToFeature(FenkOperatorFeature::Library, "showLibraryDialog");
}

void FenkQtQuickOperatorState::hideLibraryDialog()
{
    forwardToFeature(FenkOperatorFeature::Library, "hideLibraryDialog");
}

void FenkQtQuickOperatorState::showFileEditor()
{
    forwardToFeature(FenkOperatorFeature::Library, "showFileEditor");
}

void FenkQtQuickOperatorState::hideFileEditor()
{
    forwardToFeature(FenkOperatorFeature::Library, "hideFileEditor");
}

void FenkQtQuickOperatorState::loadFileEditorFolder(const QString& folderUrl)
{
    forwardToFeature(FenkOperatorFeature::Library, "loadFileEditorFolder", {QVariant::fromValue(folderUrl)});
}

void FenkQtQuickOperatorState::selectFileEditorFile(int rowIndex)
{
    forwardToFeature(FenkOperatorFeature::Library, "selectFileEditorFile", {QVariant::fromValue(rowIndex)});
}

QString FenkQtQuickOperatorState::fileEditorTagPreview(int rowIndex)
{
    return forwardToFeature(FenkOperatorFeature::Library, "fileEditorTagPreview", {QVariant::fromValue(rowIndex)}).toString();
}

bool FenkQtQuickOperatorState::saveFileEditorTag(const QString& title, const QString& artist, const QString& album, const QString& year, const QString& track, const QString& genre, const QString& comment)
{
    return forwardToFeature(FenkOperatorFeature::Library, "saveFileEditorTag", {QVariant::fromValue(title), QVariant::fromValue(artist), QVariant::fromValue(album), QVariant::fromValue(year), QVariant::fromValue(track), QVariant::fromValue(genre), QVariant::fromValue(comment)}).toBool();
}

void FenkQtQuickOperatorState::copySearchResultText(int resultIndex)
{
    forwardToFeature(FenkOperatorFeature::Library, "copySearchResultText", {QVariant::fromValue(resultIndex)});
}

void FenkQtQuickOperatorState::copySearchResultPath(int resultIndex)
{
    forwardToFeature(FenkOperatorFeature::Library, "copySearchResultPath", {QVariant::fromValue(resultIndex)});
}

void FenkQtQuickOperatorState::revealSearchResult(int resultIndex)
{
    forwardToFeature(FenkOperatorFeature::Library, "revealSearchResult", {QVariant::fromValue(resultIndex)});
}

void FenkQtQuickOperatorState::exportLibraryText(const QString& path)
{
    forwardToFeature(FenkOperatorFeature::Audit, "exportLibraryText", {QVariant::fromValue(path)});
}

void FenkQtQuickOperatorState::exportLibraryCsv(const QString& path)
{
    forwardToFeature(FenkOperatorFeature::Audit, "exportLibraryCsv", {QVariant::fromValue(path)});
}

void FenkQtQuickOperatorState::exportLibraryPdf(const QString& path, bool twoColumns, bool landscape)
{
    forwardToFeature(FenkOperatorFeature::Audit, "exportLibraryPdf", {QVariant::fromValue(path), QVariant::fromValue(twoColumns), QVariant::fromValue(landscape)});
}

void FenkQtQuickOperatorState::scanMediaFolder(const QString& folderPath)
{
    forwardToFeature(FenkOperatorFeature::Library, "scanMediaFolder", {QVariant::fromValue(folderPath)});
}

void FenkQtQuickOperatorState::addMediaFolderSource(const QString& folderPath)
{
    forwardToFeature(FenkOperatorFeature::Library, "addMediaFolderSource", {QVariant::fromValue(folderPath)});
}

void FenkQtQuickOperatorState::updateMediaFolderSource(int index, const QString& folderPath)
{
    forwardToFeature(FenkOperatorFeature::Library, "updateMediaFolderSource", {QVariant::fromValue(index), QVariant::fromValue(folderPath)});
}

void FenkQtQuickOperatorState::removeMediaFolderSource(int index)
{
    forwardToFeature(FenkOperatorFeature::Library, "removeMediaFolderSource", {QVariant::fromValue(index)});
}

void FenkQtQuickOperatorState::setMediaFolderSourceActive(int index, bool active)
{
    forwardToFeature(FenkOperatorFeature::Library, "setMediaFolderSourceActive", {QVariant::fromValue(index), QVariant::fromValue(active)});
}

void FenkQtQuickOperatorState::rebuildActiveMediaFolders(bool fullRefresh)
{
    // The rebuild ends in a new library whose song ids the held-back ids
    // need not name any more.
    clearPendingDuplicateQueueAction();
    forwardToFeature(FenkOperatorFeature::Library, "rebuildActiveMediaFolders", {QVariant::fromValue(fullRefresh)});
}

void FenkQtQuickOperatorState::rebuildMediaIndex(const QString& folderPath, bool fullRefresh)
{
    clearPendingDuplicateQueueAction();
    forwardToFeature(FenkOperatorFeature::Library, "rebuildMediaIndex", {QVariant::fromValue(folderPath), QVariant::fromValue(fullRefresh)});
}

void FenkQtQuickOperatorState::runMediaPreflight()
{
    forwardToFeature(FenkOperatorFeature::MediaPreparation, "runMediaPreflight");
}

void FenkQtQuickOperatorState::showMediaPreflightIssues()
{
    forwardToFeature(FenkOperatorFeature::Library, "showMediaPreflightIssues");
}

void FenkQtQuickOperatorState::hideMediaPreflightIssues()
{
    forwardToFeature(FenkOperatorFeature::Library, "hideMediaPreflightIssues");
}

void FenkQtQuickOperatorState::revealMediaPreflightIssue(int index)
{
    forwardToFeature(FenkOperatorFeature::Library, "revealMediaPreflightIssue", {QVariant::fromValue(index)});
}

void FenkQtQuickOperatorState::searchLibrary(const QString& query)
{
    forwardToFeature(FenkOperatorFeature::Library, "searchLibrary", {QVariant::fromValue(query)});
}

void FenkQtQuickOperatorState::cycleSongSearchFieldFilter(const QString& query)
{
    forwardToFeature(FenkOperatorFeature::Library, "cycleSongSearchFieldFilter", {QVariant::fromValue(query)});
}

void FenkQtQuickOperatorState::cycleSongSearchWordFilter(const QString& query)
{
    forwardToFeature(FenkOperatorFeature::Library, "cycleSongSearchWordFilter", {QVariant::fromValue(query)});
}

void FenkQtQuickOperatorState::cycleSongSearchRecentFilter(const QString& query)
{
    forwardToFeature(FenkOperatorFeature::Library, "cycleSongSearchRecentFilter", {QVariant::fromValue(query)});
}

void FenkQtQuickOperatorState::cycleSongSearchVenueFilter(const QString& query)
{
    forwardToFeature(FenkOperatorFeature::Library, "cycleSongSearchVenueFilter", {QVariant::fromValue(query)});
}

void FenkQtQuickOperatorState::searchLibraryPage(const QString& query, bool resetPage)
{
    forwardToFeature(FenkOperatorFeature::Library, "searchLibraryPage", {QVariant::fromValue(query), QVariant::fromValue(resetPage)});
}

void FenkQtQuickOperatorState::goToLibraryPage(int page)
{
    forwardToFeature(FenkOperatorFeature::Library, "goToLibraryPage", {QVariant::fromValue(page)});
}

void FenkQtQuickOperatorState::queueLibraryResult(int resultIndex, int singerIndex)
{
    forwardToFeature(FenkOperatorFeature::Library, "queueLibraryResult", {QVariant::fromValue(resultIndex), QVariant::fromValue(singerIndex)});
}

void FenkQtQuickOperatorState::queueLibraryResults(const QVariantList& resultIndexes, int singerIndex)
{
    forwardToFeature(FenkOperatorFeature::Library, "queueLibraryResults", {QVariant::fromValue(resultIndexes), QVariant::fromValue(singerIndex)});
}

void FenkQtQuickOperatorState::playLibraryResultNow(int resultIndex, int singerIndex)
{
    forwardToFeature(FenkOperatorFeature::Library, "playLibraryResultNow", {QVariant::fromValue(resultIndex), QVariant::fromValue(singerIndex)});
}

void FenkQtQuickOperatorState::copyLibraryResultText(int resultIndex)
{
    forwardToFeature(FenkOperatorFeature::Library, "copyLibraryResultText", {QVariant::fromValue(resultIndex)});
}

void FenkQtQuickOperatorState::copyLibraryResultPath(int resultIndex)
{
    forwardToFeature(FenkOperatorFeature::Library, "copyLibraryResultPath", {QVariant::fromValue(resultIndex)});
}

void FenkQtQuickOperatorState::revealLibraryResult(int resultIndex)
{
    forwardToFeature(FenkOperatorFeature::Library, "revealLibraryResult", {QVariant::fromValue(resultIndex)});
}

QString FenkQtQuickOperatorState::songSearchFieldFilter() const
{
    return songSearchFieldFilterLabel(m_library.songSearchFieldMode);
}

QString FenkQtQuickOperatorState::songSearchWordFilter() const
{
    return songSearchWordFilterLabel(m_library.songSearchWordMode);
}

QString FenkQtQuickOperatorState::songSearchRecentFilter() const
{
    return songSearchRecentFilterLabel(m_library.songSearchRecentMode);
}

QString FenkQtQuickOperatorState::songSearchVenueFilter() const
{
    return songSearchVenueFilterLabel(m_library.songSearchVenueMode);
}

int FenkQtQuickOperatorState::operatorSearchDebounceMilliseconds() const
{
    return fenk_settings_operator_search_debounce_milliseconds();
}

int FenkQtQuickOperatorState::maximumVisibleSongSearchRows() const
{
    return fenk_settings_max_visible_song_search_rows();
}

} // namespace fenk::qtquick
