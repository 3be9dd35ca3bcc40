#include "platform/qt-quick/operator_state_plans.h"

#include "platform/qt-quick/audience_presentation.h"

#include <algorithm>

namespace fenk::qtquick {
namespace {

constexpr int kMinimumDoubleClickWindowMilliseconds = 250;

} // namespace

FenkScreenRemovalPlan plannedScreenRemoval(int dialogScreenIndex, int audienceScreenIndex, int screenCount)
{
    FenkScreenRemovalPlan plan;
    plan.dialogScreenIndex = dialogScreenIndex >= screenCount ? -1 : dialogScreenIndex;
    plan.audienceScreenIndex = fenkRestoredAudienceScreenIndex(audienceScreenIndex, screenCount);
    return plan;
}

int plannedDoubleClickWindowMilliseconds(int platformIntervalMilliseconds)
{
    return std::max(kMinimumDoubleClickWindowMilliseconds, platformIntervalMilliseconds);
}

} // namespace fenk::qtquick
