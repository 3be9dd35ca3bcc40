#pragma once

#include <QString>

#include <span>

// The rules of the singer panel: names, states, where a new singer enters
// the rotation and where a moved singer lands.
namespace fenk::qtquick {

// Pure; any thread. The name as the rotation stores it: trimmed, inner white
// space collapsed to single blanks and, with `titleCase`, each word lower
// case with an upper-case first character.
QString plannedSingerName(const QString& name, bool titleCase);

// Pure; any thread. "Away", "Skipped" or, for any other text, "Ready";
// compared case-insensitively after trimming.
QString plannedSingerState(const QString& text);

// Pure; any thread. The planner's state code: 1 for "Away", 2 for "Skipped",
// 0 for anything else.
int rotationStateCode(const QString& state);

// Pure; any thread. The rotation index before which a singer appended after
// `existingCount` others is placed; `existingCount` itself keeps it last.
// `singerCount` is the rotation's size with the new singer. Without `fair`
// the singer goes after the first half; with `fair` just after the middle one
// of those who have performed least tonight (`performanceCounts` holds the
// performances of the first singers in rotation order; a missing one is 0).
int plannedSingerRotationInsertionIndex(int existingCount, int singerCount, std::span<const int> performanceCounts,
                                        bool fair);

// Where a singer moves: the rotation index of the singer it goes before, the
// singer count for the end, or no move.
struct FenkSingerMovePlan {
    bool moves = false;
    int beforeIndex = 0;
};

// Pure; any thread. One step up (negative direction) or down (positive) in a
// rotation of `count` singers; only the sign counts.
FenkSingerMovePlan plannedSingerStepMove(int index, int direction, int count);

// Pure; any thread. A drag of the singer at `sourceIndex` to the gap before
// `targetIndex`; targets outside the rotation are clamped to its ends, and a
// drop on either side of the singer itself moves nothing.
FenkSingerMovePlan plannedSingerMoveBefore(int sourceIndex, int targetIndex, int count);

// Pure; any thread. "" for exactly one, "s" otherwise.
QString pluralSuffix(int count);

} // namespace fenk::qtquick
