#include "platform/qt-quick/playback_setting_plans.h"

#include "core/api/fenk_api.h"

#include <algorithm>

namespace fenk::qtquick {

FenkIntSettingChangePlan plannedJogSecondsChange(int current, int requested)
{
    FenkIntSettingChangePlan plan;
    plan.value = fenk_normalized_jog_seconds(requested);
    plan.changed = plan.value != current;
    if (plan.changed) {
        plan.save = true;
        plan.status = QStringLiteral("Jog interval %1 seconds").arg(plan.value);
    }
    return plan;
}

FenkIntSettingChangePlan plannedKaraokeSkipSecondsChange(int current, int requested)
{
    FenkIntSettingChangePlan plan;
    plan.value = std::clamp(requested, 0, 10);
    plan.changed = plan.value != current;
    if (plan.changed) {
        plan.save = true;
        plan.status = QStringLiteral("Karaoke tracks start at %1 seconds").arg(plan.value);
    }
    return plan;
}

FenkBoolSettingChangePlan plannedShowRemainingTimeChange(bool current, bool requested)
{
    FenkBoolSettingChangePlan plan;
    plan.changed = current != requested;
    plan.value = requested;
    plan.save = plan.changed;
    return plan;
}

FenkStartStopProtectionChangePlan plannedStartStopProtectionChange(const QString& current, const QString& requested)
{
    FenkStartStopProtectionChangePlan plan;
    const QString trimmed = requested.trimmed();
    plan.mode = trimmed == QLatin1String("confirmation") || trimmed == QLatin1String("doubleClick")
                    ? trimmed
                    : QStringLiteral("none");
    plan.changed = plan.mode != current;
    if (plan.changed) {
        plan.cancelPendingAction = true;
        plan.save = true;
        plan.status = QStringLiteral("Start/stop protection set to %1").arg(plan.mode);
    }
    return plan;
}

} // namespace fenk::qtquick
