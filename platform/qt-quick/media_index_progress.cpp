#include "platform/qt-quick/media_index_progress.h"

#include <QDateTime>

namespace fenk::qtquick {

QString mediaIndexProgressText(bool indexing, quint64 processed, quint64 total, const QString& stageText)
{
    if (!indexing || !stageText.isEmpty())
        return stageText;
    if (total > 0 && total >= processed)
        return QStringLiteral("Loading Plax index: %1 of %2 tracks").arg(processed).arg(total);
    return QStringLiteral("Plax indexer scanning media folders...");
}

QJsonObject mediaIndexRemoteJobCompletion(const QVariantMap& outcome, const QString& message)
{
    const bool succeeded = outcome.value(QStringLiteral("succeeded")).toBool();
    const QString state = succeeded ? QStringLiteral("succeeded") : QStringLiteral("failed");
    return {
        {QStringLiteral("state"), state},
        {QStringLiteral("status"), state},
        {QStringLiteral("statusCode"), succeeded ? 200 : 500},
        {QStringLiteral("resultStatus"), succeeded ? QStringLiteral("ok") : QStringLiteral("error")},
        {QStringLiteral("message"), message},
        {QStringLiteral("result"),
         QJsonObject{
             {QStringLiteral("indexed"), outcome.value(QStringLiteral("indexed")).toInt()},
             {QStringLiteral("rebuilt"), outcome.value(QStringLiteral("rebuilt")).toBool()},
             {QStringLiteral("path"), outcome.value(QStringLiteral("path")).toString()},
         }},
        {QStringLiteral("completedAt"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
    };
}

} // namespace fenk::qtquick
