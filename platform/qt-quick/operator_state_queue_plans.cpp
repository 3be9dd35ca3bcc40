#include "platform/qt-quick/operator_state_queue_plans.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

namespace fenk::qtquick {

std::optional<QList<int>> plannedPartnerIds(const QVariantList& values)
{
    if (values.size() > 4)
        return std::nullopt;
    QList<int> ids;
    ids.reserve(values.size());
    for (const QVariant& value : values) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok || !std::isfinite(number) || number <= 0.0
            || number > static_cast<double>(std::numeric_limits<int>::max()) || std::floor(number) != number)
            return std::nullopt;
        ids.append(static_cast<int>(number));
    }
    return ids;
}

QStringList plannedPartnerChoiceLabels(const QList<int>& ids, const QStringList& names)
{
    QHash<QString, int> uses;
    for (const QString& name : names)
        ++uses[name];
    QStringList labels;
    labels.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names.at(i);
        labels.append(uses.value(name) > 1 ? QStringLiteral("%1 (#%2)").arg(name).arg(ids.value(i)) : name);
    }
    return labels;
}

QString plannedQueueLine(int position, const QString& singer, const QString& title, const QString& artist)
{
    return QStringLiteral("%1. %2 - %3%4")
        .arg(position)
        .arg(singer, title.isEmpty() ? QStringLiteral("Untitled") : title,
             artist.isEmpty() ? QString() : QStringLiteral(" / %1").arg(artist));
}

QString plannedSongLengthText(qint64 milliseconds)
{
    if (milliseconds <= 0)
        return QStringLiteral("\u2014");
    const qint64 seconds = (milliseconds + 500) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString plannedSingerBadge(bool currentSinger, const QString& playbackStatus, bool nextSinger, const QString& state)
{
    if (currentSinger && playbackStatus == QLatin1String("playing"))
        return QStringLiteral("LIVE");
    if (currentSinger && playbackStatus == QLatin1String("paused"))
        return QStringLiteral("PAUSED");
    if (nextSinger)
        return QStringLiteral("NEXT");
    if (state == QLatin1String("Away"))
        return QStringLiteral("AWAY");
    if (state == QLatin1String("Skipped"))
        return QStringLiteral("SKIP");
    return QString();
}

QList<qint64> plannedSingerWaits(const QList<FenkSingerWaitInput>& rotation, int stageIndex,
                                 qint64 remainingMilliseconds)
{
    QList<qint64> waits(rotation.size(), -1);
    qint64 wait = remainingMilliseconds;
    const auto take = [&](qsizetype i) {
        const FenkSingerWaitInput& singer = rotation.at(i);
        if (!singer.counts)
            return;
        waits[i] = wait;
        if (singer.nextSongMilliseconds > 0)
            wait += singer.nextSongMilliseconds;
    };
    for (qsizetype i = 0; i < rotation.size(); ++i) {
        if (i != stageIndex)
            take(i);
    }
    if (stageIndex >= 0 && stageIndex < rotation.size())
        take(stageIndex);
    return waits;
}

QString plannedQueueEntryDurationText(qint64 milliseconds)
{
    if (milliseconds < 1)
        return QStringLiteral("--:--");
    const qint64 seconds = (milliseconds + 500) / 1000;
    const QLatin1Char zero('0');
    if (seconds < 3600)
        return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, zero);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, zero)
        .arg(seconds % 60, 2, 10, zero);
}

QString plannedRotationQueueDurationText(double seconds)
{
    const qint64 whole = std::max<qint64>(0, std::llround(seconds));
    const QLatin1Char zero('0');
    return QStringLiteral("%1:%2:%3")
        .arg(whole / 3600, 2, 10, zero)
        .arg((whole / 60) % 60, 2, 10, zero)
        .arg(whole % 60, 2, 10, zero);
}

} // namespace fenk::qtquick
