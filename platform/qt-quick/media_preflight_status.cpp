#include "platform/qt-quick/media_preflight_status.h"

namespace fenk::qtquick {

QString mediaPreflightSummary(const QVariantMap& result)
{
    const int checked = result.value(QStringLiteral("checked")).toInt();
    const int issues = result.value(QStringLiteral("issueCount")).toInt();
    if (checked == 0)
        return QStringLiteral("No media files to check");
    if (issues == 0)
        return QStringLiteral("%1 media files OK").arg(checked);
    if (result.value(QStringLiteral("capped")).toBool())
        return QStringLiteral("At least %1 of %2 media files need attention").arg(issues).arg(checked);
    return QStringLiteral("%1 of %2 media files need attention").arg(issues).arg(checked);
}

QHash<int, QString> mediaPreflightIssueIndex(const QList<QVariant>& rows)
{
    QHash<int, QString> index;
    for (const QVariant& row : rows) {
        const QVariantMap map = row.toMap();
        index.insert(map.value(QStringLiteral("songId")).toInt(), map.value(QStringLiteral("issue")).toString());
    }
    return index;
}

QString mediaPreflightLibraryRowStatus(bool inProgress, const QHash<int, QString>& issuesBySongId, int songId,
                                       const QString& cdgPath, const QString& summary)
{
    if (inProgress)
        return QStringLiteral("Checking");
    const auto issue = issuesBySongId.constFind(songId);
    if (issue != issuesBySongId.cend())
        return issue.value();
    if (summary == QStringLiteral("Media files not checked"))
        return QStringLiteral("Not checked");
    return cdgPath.isEmpty() ? QStringLiteral("Audio OK") : QStringLiteral("Ready");
}

} // namespace fenk::qtquick
