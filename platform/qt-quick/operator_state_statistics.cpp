#include "platform/qt-quick/operator_state.h"

namespace fenk::qtquick {

bool FenkQtQuickOperatorState::statisticsDialogVisible() const
{
    return m_statistics.statisticsDialogVisible;
}

int FenkQtQuickOperatorState::statisticsPlayCount() const
{
    return m_statistics.statisticsPlayCount;
}

int FenkQtQuickOperatorState::statisticsUniqueSingerCount() const
{
    return m_statistics.statisticsUniqueSingerCount;
}

int FenkQtQuickOperatorState::statisticsUniqueSongCount() const
{
    return m_statistics.statisticsUniqueSongCount;
}

int FenkQtQuickOperatorState::statisticsUniqueArtistCount() const
{
    return m_statistics.statisticsUniqueArtistCount;
}

QVariantList FenkQtQuickOperatorState::statisticsTopSingerRows() const
{
    return m_statistics.statisticsTopSingerRows;
}

QVariantList FenkQtQuickOperatorState::statisticsTopSongRows() const
{
    return m_statistics.statisticsTopSongRows;
}

QVariantList FenkQtQuickOperatorState::statisticsTopArtistRows() const
{
    return m_statistics.statisticsTopArtistRows;
}

QVariantMap FenkQtQuickOperatorState::statisticsPerformanceCalendar() const
{
    return m_statistics.statisticsPerformanceCalendar;
}

QVariantList FenkQtQuickOperatorState::statisticsSnapshotRows() const
{
    return m_statistics.statisticsSnapshotRows;
}

bool FenkQtQuickOperatorState::statisticsPersistenceEnabled() const
{
    return m_statistics.statisticsPersistenceEnabled;
}

void FenkQtQuickOperatorState::setStatisticsPersistenceEnabled(bool value)
{
    forwardToFeature(FenkOperatorFeature::Audit, "setStatisticsPersistenceEnabled", {QVariant::fromValue(value)});
}

bool FenkQtQuickOperatorState::statisticsSaveSingers() const
{
    return m_statistics.statisticsSaveSingers;
}

void FenkQtQuickOperatorState::setStatisticsSaveSingers(bool value)
{
    forwardToFeature(FenkOperatorFeature::Audit, "setStatisticsSaveSingers", {QVariant::fromValue(value)});
}

bool FenkQtQuickOperatorState::statisticsSaveSongs() const
{
    return m_statistics.statisticsSaveSongs;
}

void FenkQtQuickOperatorState::setStatisticsSaveSongs(bool value)
{
    forwardToFeature(FenkOperatorFeature::Audit, "setStatisticsSaveSongs", {QVariant::fromValue(value)});
}

bool FenkQtQuickOperatorState::statisticsSaveArtists() const
{
    return m_statistics.statisticsSaveArtists;
}

void FenkQtQuickOperatorState::setStatisticsSaveArtists(bool value)
{
    forwardToFeature(FenkOperatorFeature::Audit, "setStatisticsSaveArtists", {QVariant::fromValue(value)});
}

int FenkQtQuickOperatorState::statisticsSnapshotLimit() const
{
    return m_statistics.statisticsSnapshotLimit;
}

void FenkQtQuickOperatorState::setStatisticsSnapshotLimit(int value)
{
    forwardToFeature(FenkOperatorFeature::Audit, "setStatisticsSnapshotLimit", {QVariant::fromValue(value)});
}

void FenkQtQuickOperatorState::exportHistoryText(const QString& path)
{
    forwardToFeature(FenkOperatorFeature::Audit, "exportHistoryText", {QVariant::fromValue(path)});
}

void FenkQtQuickOperatorState::exportHistoryCsv(const QString& path)
{
    forwardToFeature(FenkOperatorFeature::Audit, "exportHistoryCsv", {QVariant::fromValue(path)});
}

void FenkQtQuickOperatorState::exportHistoryPdf(const QString& path, bool twoColumns, bool landscape)
{
    forwardToFeature(FenkOperatorFeature::Audit, "exportHistoryPdf", {QVariant::fromValue(path), QVariant::fromValue(twoColumns), QVariant::fromValue(landscape)});
}

void FenkQtQuickOperatorState::showStatisticsDialog()
{
    m_statistics.statisticsDialogVisible = true;
    m_status.status = QStringLiteral("Statistics visible");
    emit changed();
}

void FenkQtQuickOperatorState::hideStatisticsDialog()
{
    m_statistics.statisticsDialogVisible = false;
    m_status.status = QStringLiteral("Statistics hidden");
    emit changed();
}

void FenkQtQuickOperatorState::captureStatisticsSnapshotNow()
{
    forwardToFeature(FenkOperatorFeature::Audit, "captureStatisticsSnapshotNow");
}

void FenkQtQuickOperatorState::clearStatisticsSnapshots()
{
    forwardToFeature(FenkOperatorFeature::Audit, "clearStatisticsSnapshots");
}

void FenkQtQuickOperatorState::exportStatisticsText(const QString& path)
{
    forwardToFeature(FenkOperatorFeature::Audit, "exportStatisticsText", {QVariant::fromValue(path)});
}

void FenkQtQuickOperatorState::exportStatisticsCsv(const QString& path)
{
    forwardToFeature(FenkOperatorFeature::Audit, "exportStatisticsCsv", {QVariant::fromValue(path)});
}

void FenkQtQuickOperatorState::exportStatisticsPdf(const QString& path, bool twoColumns, bool landscape)
{
    forwardToFeature(FenkOperatorFeature::Audit, "exportStatisticsPdf", {QVariant::fromValue(path), QVariant::fromValue(twoColumns), QVariant::fromValue(landscape)});
}

} // namespace fenk::qtquick
