#include "platform/qt-quick/library_controller.h"

#include "platform/qt-quick/operator_state.h"
#include "core/media/karaoke_provider.h"

#include <QVariantMap>

namespace fenk::qtquick {

FenkLibraryController::FenkLibraryController(FenkQtQuickOperatorState& state, QObject* parent)
    : QObject(parent)
    , m_state(state)
{
    connect(&m_state, &FenkQtQuickOperatorState::changed, this, &FenkLibraryController::changed);
}

int FenkLibraryController::indexProgressPercent() const
{
    return m_indexProgressPercent;
}

void FenkLibraryController::setIndexProgressPercent(int percent)
{
    m_indexProgressPercent = percent;
}

QVariantList FenkLibraryController::providerOptions() const
{
    QVariantList options{
        QVariantMap{{QStringLiteral("code"), QString()}, {QStringLiteral("label"), QStringLiteral("All providers")}},
        QVariantMap{{QStringLiteral("code"), QStringLiteral("?")},
                    {QStringLiteral("label"), QStringLiteral("Unknown provider")}},
    };
    for (const fenk::core::KaraokeProvider& provider : fenk::core::karaokeProviderCatalog) {
        const QString code = QString::fromUtf8(provider.code.data(), qsizetype(provider.code.size()));
        const QString name = QString::fromUtf8(provider.name.data(), qsizetype(provider.name.size()));
        options.append(QVariantMap{{QStringLiteral("code"), code},
                                   {QStringLiteral("label"), QStringLiteral("[%1] %2").arg(code, name)}});
    }
    return options;
}

void FenkLibraryController::setCommandLabelMode(const QString& mode)
{
    m_state.setLibraryCommandLabelMode(mode);
}

bool FenkLibraryController::dialogVisible() const
{
    return m_state.libraryDialogVisible();
}

QString FenkLibraryController::mediaFolder() const
{
    return m_state.mediaFolder();
}

QVariantList FenkLibraryController::mediaFolderSources() const
{
    return m_state.mediaFolderSources();
}

int FenkLibraryController::activeMediaFolderSourceCount() const
{
    return m_state.activeMediaFolderSourceCount();
}

bool FenkLibraryController::indexing() const
{
    return m_state.mediaIndexing();
}

qulonglong FenkLibraryController::indexProgressProcessed() const
{
    return m_state.mediaIndexProgressProcessed();
}

qulonglong FenkLibraryController::indexProgressTotal() const
{
    return m_state.mediaIndexProgressTotal();
}

QString FenkLibraryController::indexProgressText() const
{
    return m_state.mediaIndexProgressText();
}

bool FenkLibraryController::preflightInProgress() const
{
    return m_state.mediaPreflightInProgress();
}

QString FenkLibraryController::preflightSummary() const
{
    return m_state.mediaPreflightSummary();
}

int FenkLibraryController::preflightIssueCount() const
{
    return m_state.mediaPreflightIssueCount();
}

QVariantList FenkLibraryController::preflightIssueRows() const
{
    return m_state.mediaPreflightIssueRows();
}

bool FenkLibraryController::preflightIssuesVisible() const
{
    return m_state.mediaPreflightIssuesVisible();
}

int FenkLibraryController::songCount() const
{
    return m_state.songCount();
}

QVariantList FenkLibraryController::rows() const
{
    return m_state.libraryRows();
}

int FenkLibraryController::total() const
{
    return m_state.libraryTotal();
}

int FenkLibraryController::page() const
{
    return m_state.libraryPage();
}

int FenkLibraryController::pageCount() const
{
    return m_state.libraryPageCount();
}

int FenkLibraryController::pageSize() const
{
    return m_state.libraryPageSize();
}

QStringList FenkLibraryController::pageSizeOptions() const
{
    return m_state.libraryPageSizeOptions();
}

QString FenkLibraryController::rangeText() const
{
    return m_state.libraryRangeText();
}

QStringList FenkLibraryController::searchResults() const
{
    return m_state.searchResults();
}

QString FenkLibraryController::providerFilter() const
{
    return m_state.songSearchProviderFilter();
}

QString FenkLibraryController::fieldFilter() const
{
    return m_state.songSearchFieldFilter();
}

QString FenkLibraryController::wordFilter() const
{
    return m_state.songSearchWordFilter();
}

QString FenkLibraryController::recentFilter() const
{
    return m_state.songSearchRecentFilter();
}

QString FenkLibraryController::venueFilter() const
{
    return m_state.songSearchVenueFilter();
}

int FenkLibraryController::searchDebounceMilliseconds() const
{
    return m_state.operatorSearchDebounceMilliseconds();
}

QString FenkLibraryController::commandLabelMode() const
{
    return m_state.libraryCommandLabelMode();
}

void FenkLibraryController::setProviderFilter(const QString& code, const QString& query)
{
    m_state.setSongSearchProviderFilter(code, query);
}

void FenkLibraryController::showDialog()
{
    m_state.showLibraryDialog();
}

void FenkLibraryController::hideDialog()
{
    m_state.hideLibraryDialog();
}

void FenkLibraryController::setPageSize(int value)
{
    m_state.setLibraryPageSize(value);
}

void FenkLibraryController::search(const QString& query)
{
    m_state.searchLibrary(query);
}

void FenkLibraryController::searchPage(const QString& query, bool resetPage)
{
    m_state.searchLibraryPage(query, resetPage);
}

void FenkLibraryController::goToPage(int page)
{
    m_state.goToLibraryPage(page);
}

void FenkLibraryController::cycleFieldFilter(const QString& query)
{
    m_state.cycleSongSearchFieldFilter(query);
}

void FenkLibraryController::cycleWordFilter(const QString& query)
{
    m_state.cycleSongSearchWordFilter(query);
}

void FenkLibraryController::cycleRecentFilter(const QString& query)
{
    m_state.cycleSongSearchRecentFilter(query);
}

void FenkLibraryController::cycleVenueFilter(const QString& query)
{
    m_state.cycleSongSearchVenueFilter(query);
}

void FenkLibraryController::queueResult(int resultIndex, int singerIndex)
{
    m_state.queueLibraryResult(resultIndex, singerIndex);
}

void FenkLibraryController::queueResults(const QVariantList& resultIndexes, int singerIndex)
{
    m_state.queueLibraryResults(resultIndexes, singerIndex);
}

void FenkLibraryController::queueSearchResults(const QVariantList& resultIndexes, int singerIndex)
{
    m_state.queueSearchResults(resultIndexes, singerIndex);
}

void FenkLibraryController::playResultNow(int resultIndex, int singerIndex)
{
    m_state.playLibraryResultNow(resultIndex, singerIndex);
}

void FenkLibraryController::copyResultText(int resultIndex)
{
    m_state.copyLibraryResultText(resultIndex);
}

void FenkLibraryController::copyResultPath(int resultIndex)
{
    m_state.copyLibraryResultPath(resultIndex);
}

void FenkLibraryController::revealResult(int resultIndex)
{
    m_state.revealLibraryResult(resultIndex);
}

void FenkLibraryController::addMediaFolderSource(const QString& folderPath)
{
    m_state.addMediaFolderSource(folderPath);
}

void FenkLibraryController::removeMediaFolderSource(int index)
{
    m_state.removeMediaFolderSource(index);
}

void FenkLibraryController::setMediaFolderSourceActive(int index, bool active)
{
    m_state.setMediaFolderSourceActive(index, active);
}

void FenkLibraryController::rebuildActiveMediaFolders(bool fullRefresh)
{
    m_state.rebuildActiveMediaFolders(fullRefresh);
}

void FenkLibraryController::runPreflight()
{
    m_state.runMediaPreflight();
}

void FenkLibraryController::showPreflightIssues()
{
    m_state.showMediaPreflightIssues();
}

void FenkLibraryController::hidePreflightIssues()
{
    m_state.hideMediaPreflightIssues();
}

void FenkLibraryController::revealPreflightIssue(int index)
{
    m_state.revealMediaPreflightIssue(index);
}

} // namespace fenk::qtquick
