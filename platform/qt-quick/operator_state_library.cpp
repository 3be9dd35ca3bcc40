#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/library_search.h"
#include "platform/qt-quick/media_preflight_status.h"
#include "platform/qt-quick/plax_index_controller.h"
#include "core/api/fenk_api.h"
#include "core/media/karaoke_provider.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

namespace fenk::qtquick {
namespace {

// The page sizes the core offers, in its order.
QList<int> libraryPageSizeChoices()
{
    QList<int> choices;
    const int count = fenk_settings_library_page_size_choice_count();
    for (int i = 0; i < count; ++i)
        choices.append(fenk_settings_library_page_size_choice(std::size_t(i)));
    return choices;
}

} // namespace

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
    return m_libraryPageController.store().rows();
}

int FenkQtQuickOperatorState::libraryTotal() const
{
    return m_libraryPageController.total();
}

int FenkQtQuickOperatorState::libraryPage() const
{
    return m_libraryPageController.page();
}

int FenkQtQuickOperatorState::libraryPageCount() const
{
    return m_libraryPageController.pageCount();
}

int FenkQtQuickOperatorState::libraryPageSize() const
{
    return m_libraryPageController.pageSize();
}

void FenkQtQuickOperatorState::setLibraryPageSize(int value)
{
    if (m_libraryPageController.setPageSize(value, fenk_settings_default_library_page_size(), libraryPageSizeChoices()))
        loadLibraryPage();
}

QStringList FenkQtQuickOperatorState::libraryPageSizeOptions() const
{
    QStringList options;
    for (const int size : libraryPageSizeChoices())
        options.append(QString::number(size));
    return options;
}

QString FenkQtQuickOperatorState::libraryRangeText() const
{
    return m_libraryPageController.rangeText();
}

QStringList FenkQtQuickOperatorState::searchResults() const
{
    return m_librarySearch.results();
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

void FenkQtQuickOperatorState::showLibraryDialog()
{
    m_library.libraryDialogVisible = true;
    m_status.status = QStringLiteral("Library visible");
    loadLibraryPage();
}

void FenkQtQuickOperatorState::hideLibraryDialog()
{
    m_library.libraryDialogVisible = false;
    m_status.status = QStringLiteral("Library hidden");
    emit changed();
}

LibrarySearchFilters FenkQtQuickOperatorState::currentLibrarySearchFilters() const
{
    LibrarySearchFilters filters = librarySearchFilters(m_library.songSearchFieldMode, m_library.songSearchWordMode,
                                                        m_library.songSearchRecentMode, m_library.songSearchVenueMode);
    filters.provider = m_songSearchProviderFilter;
    return filters;
}

void FenkQtQuickOperatorState::loadLibraryPage()
{
    if (!m_core)
        return;
    const bool inProgress = mediaPreflightInProgress();
    const QString summary = mediaPreflightSummary();
    const QHash<int, QString>& issues = m_mediaFolders.mediaPreflightIssuesBySongId;
    const LibraryPageLoadResult result = m_libraryPageController.load(
        m_core, currentLibrarySearchFilters(), [inProgress, &issues, summary](int songId, const QString& cdgPath) {
            return mediaPreflightLibraryRowStatus(inProgress, issues, songId, cdgPath, summary);
        });
    m_status.status = result.message;
    if (result.ok)
        recordTiming(QStringLiteral("Library.PageQuery"), result.elapsedMilliseconds,
                     QStringLiteral("%1 rows, page %2").arg(result.rowCount).arg(result.page));
    emit changed();
}

void FenkQtQuickOperatorState::searchLibraryPage(const QString& query, bool resetPage)
{
    m_libraryPageController.setQuery(query, fenk_settings_max_operator_search_characters(), resetPage);
    loadLibraryPage();
}

void FenkQtQuickOperatorState::goToLibraryPage(int page)
{
    m_libraryPageController.goToPage(page);
    loadLibraryPage();
}

void FenkQtQuickOperatorState::searchLibrary(const QString& query)
{
    if (!m_core)
        return;
    const QString indexRoot = m_plaxIndexController ? m_plaxIndexController->indexRoot() : QString();
    const LibrarySearchResult result = m_librarySearch.search(m_core, query, maximumVisibleSongSearchRows(),
                                                              currentLibrarySearchFilters(), indexRoot);
    m_status.status = result.message;
    if (result.ok)
        recordTiming(QStringLiteral("Library.OverlaySearch"), result.elapsedMilliseconds,
                     QStringLiteral("%1 results, cache %2")
                         .arg(result.count)
                         .arg(result.cacheHit ? QStringLiteral("hit") : QStringLiteral("miss")));
    emit changed();
}

void FenkQtQuickOperatorState::searchActiveLibraryView(const QString& query)
{
    if (m_library.libraryDialogVisible)
        searchLibraryPage(query, true);
    else
        searchLibrary(query);
}

void FenkQtQuickOperatorState::cycleSongSearchFieldFilter(const QString& query)
{
    m_library.songSearchFieldMode = (m_library.songSearchFieldMode + 1) % 3;
    searchActiveLibraryView(query);
}

void FenkQtQuickOperatorState::cycleSongSearchWordFilter(const QString& query)
{
    m_library.songSearchWordMode = (m_library.songSearchWordMode + 1) % 2;
    searchActiveLibraryView(query);
}

void FenkQtQuickOperatorState::cycleSongSearchRecentFilter(const QString& query)
{
    m_library.songSearchRecentMode = (m_library.songSearchRecentMode + 1) % 2;
    searchActiveLibraryView(query);
}

void FenkQtQuickOperatorState::cycleSongSearchVenueFilter(const QString& query)
{
    m_library.songSearchVenueMode = (m_library.songSearchVenueMode + 1) % 2;
    searchActiveLibraryView(query);
}

void FenkQtQuickOperatorState::setSongSearchProviderFilter(const QString& code, const QString& query)
{
    const QString normalized =
        code == QStringLiteral("?")
            ? code
            : QString::fromStdString(fenk::core::normalizeKaraokeProvider(code.toStdString()));
    if (!code.isEmpty() && normalized.isEmpty())
        return;
    if (normalized == m_songSearchProviderFilter)
        return;
    m_songSearchProviderFilter = normalized;
    searchActiveLibraryView(query);
}

QString FenkQtQuickOperatorState::songSearchProviderFilter() const
{
    return m_songSearchProviderFilter;
}

void FenkQtQuickOperatorState::copyResultText(const QString& text)
{
    if (text.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(text);
    m_status.status = QStringLiteral("Copied song text");
    emit changed();
}

void FenkQtQuickOperatorState::copyResultPath(const QString& path)
{
    if (path.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(path);
    m_status.status = QStringLiteral("Copied song path");
    emit changed();
}

void FenkQtQuickOperatorState::revealResult(const QString& revealPath)
{
    if (revealPath.isEmpty())
        return;
    // Only the folder is opened: the media file's default handler would
    // start playing it on the operator's machine in the middle of a show.
    // The reveal path names the file only while it exists, else its folder,
    // which is opened as it is even when it has gone too.
    const QFileInfo revealed(revealPath);
    const QString folder = revealed.isFile() ? revealed.absolutePath() : revealPath;
    m_status.status = QDesktopServices::openUrl(QUrl::fromLocalFile(folder))
                          ? QStringLiteral("Opened song location")
                          : QStringLiteral("Could not open song location");
    emit changed();
}

void FenkQtQuickOperatorState::copySearchResultText(int resultIndex)
{
    copyResultText(m_librarySearch.copyTextForResult(resultIndex));
}

void FenkQtQuickOperatorState::copySearchResultPath(int resultIndex)
{
    copyResultPath(m_librarySearch.pathForResult(resultIndex));
}

void FenkQtQuickOperatorState::revealSearchResult(int resultIndex)
{
    revealResult(m_librarySearch.revealPathForResult(resultIndex));
}

void FenkQtQuickOperatorState::copyLibraryResultText(int resultIndex)
{
    copyResultText(m_libraryPageController.copyTextForResult(resultIndex));
}

void FenkQtQuickOperatorState::copyLibraryResultPath(int resultIndex)
{
    copyResultPath(m_libraryPageController.pathForResult(resultIndex));
}

void FenkQtQuickOperatorState::revealLibraryResult(int resultIndex)
{
    revealResult(m_libraryPageController.revealPathForResult(resultIndex));
}

void FenkQtQuickOperatorState::queueLibraryResult(int resultIndex, int singerIndex)
{
    queueLibraryResults({resultIndex}, singerIndex);
}

void FenkQtQuickOperatorState::queueLibraryResults(const QVariantList& resultIndexes, int singerIndex)
{
    if (!requireLibraryReadyForEventMutation())
        return;
    if (singerIndex < 0 || singerIndex >= fenk_singer_count(m_core)) {
        m_status.status = QStringLiteral("Select a singer before queueing");
        emit changed();
        return;
    }
    const QList<int> songIds = m_libraryPageController.songIdsForResultIndexes(resultIndexes);
    if (songIds.isEmpty())
        return;
    const int singerId = fenk_singer_id(m_core, singerIndex);
    const bool closeSongPicker = m_rotationSettings.closeSongPickerAfterQueue;
    if (!deferDuplicateQueueIfNeeded(songIds, singerId, false, closeSongPicker))
        queueSongIdsForSinger(songIds, singerId, false, closeSongPicker, false);
}

void FenkQtQuickOperatorState::playLibraryResultNow(int resultIndex, int singerIndex)
{
    if (!requireLibraryReadyForEventMutation() || !m_libraryPageController.containsResult(resultIndex))
        return;
    if (singerIndex < 0 || singerIndex >= fenk_singer_count(m_core)) {
        m_status.status = QStringLiteral("Select a singer before playing");
        emit changed();
        return;
    }
    const QList<int> songIds{m_libraryPageController.songIdForResult(resultIndex)};
    const int singerId = fenk_singer_id(m_core, singerIndex);
    const bool closeSongPicker = m_rotationSettings.closeSongPickerAfterQueue;
    if (!deferDuplicateQueueIfNeeded(songIds, singerId, true, closeSongPicker))
        queueSongIdsForSinger(songIds, singerId, true, closeSongPicker, false);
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
