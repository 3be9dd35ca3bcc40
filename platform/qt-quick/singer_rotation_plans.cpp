#include "platform/qt-quick/singer_rotation_plans.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace fenk::qtquick {

QString plannedSingerName(const QString& name, bool titleCase)
{
    const QString simplified = name.simplified();
    if (!titleCase)
        return simplified;
    QStringList words = simplified.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& word : words)
        word[0] = word.at(0).toUpper();
    return words.join(QLatin1Char(' '));
}

QString plannedSingerState(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("away"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Away");
    if (trimmed.compare(QLatin1String("skipped"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Skipped");
    return QStringLiteral("Ready");
}

int rotationStateCode(const QString& state)
{
    if (state == QLatin1String("Away"))
        return 1;
    if (state == QLatin1String("Skipped"))
        return 2;
    return 0;
}

int plannedSingerRotationInsertionIndex(int existingCount, int singerCount, std::span<const int> performanceCounts,
                                        bool fair)
{
    const int n = existingCount;
    if (n < 1 || n >= singerCount)
        return n;
    const auto countAt = [&](int index) {
        return static_cast<std::size_t>(index) < performanceCounts.size() ? performanceCounts[static_cast<std::size_t>(index)] : 0;
    };
    int fewest = std::numeric_limits<int>::max();
    if (fair) {
        for (int i = 0; i < n; ++i)
            fewest = std::min(fewest, countAt(i));
    }
    int candidates = 0;
    for (int i = 0; i < n; ++i)
        candidates += !fair || countAt(i) == fewest;
    if (candidates == 0)
        return n;
    const int pick = candidates > 2 ? ((candidates + 1) / 2) - 1 : 0;
    int seen = 0;
    for (int i = 0; i < n; ++i) {
        if (fair && countAt(i) != fewest)
            continue;
        if (seen++ == pick)
            return std::min(n, i + 1);
    }
    return n;
}

FenkSingerMovePlan plannedSingerStepMove(int index, int direction, int count)
{
    if (index < 0 || index >= count || direction == 0)
        return {};
    if (direction < 0)
        return index == 0 ? FenkSingerMovePlan{} : FenkSingerMovePlan{true, index - 1};
    if (index + 1 >= count)
        return {};
    return {true, index + 2};
}

FenkSingerMovePlan plannedSingerMoveBefore(int sourceIndex, int targetIndex, int count)
{
    if (sourceIndex < 0 || sourceIndex >= count)
        return {};
    int target = targetIndex;
    if (target < 0) {
        target = 0;
        if (sourceIndex == 0)
            return {};
    }
    target = std::min(target, count);
    if (target == sourceIndex || target == sourceIndex + 1)
        return {};
    return {true, target};
}

QString pluralSuffix(int count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

} // namespace fenk::qtquick
