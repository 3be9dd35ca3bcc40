#pragma once

#include <QString>

namespace fenk::qtquick {

// What one transport setting change does. Pure plans; any thread. An
// unchanged request plans nothing: no save, no status, no signal.

struct FenkIntSettingChangePlan {
    bool changed = false;
    int value = 0;
    bool save = false;
    QString status;
};

struct FenkBoolSettingChangePlan {
    bool changed = false;
    bool value = false;
    bool save = false;
    QString status;
};

struct FenkStartStopProtectionChangePlan {
    bool changed = false;
    QString mode;
    // A protected press still waiting for its repeat belongs to the old mode.
    bool cancelPendingAction = false;
    bool save = false;
    QString status;
};

// Clamped to 1..60; status "Jog interval %1 seconds".
FenkIntSettingChangePlan plannedJogSecondsChange(int current, int requested);
// Clamped to 0..10; status "Karaoke tracks start at %1 seconds".
FenkIntSettingChangePlan plannedKaraokeSkipSecondsChange(int current, int requested);
// No status text.
FenkBoolSettingChangePlan plannedShowRemainingTimeChange(bool current, bool requested);
// The request trimmed; "confirmation" and "doubleClick" (exact case) stay,
// anything else is "none"; status "Start/stop protection set to %1".
FenkStartStopProtectionChangePlan plannedStartStopProtectionChange(const QString& current, const QString& requested);

} // namespace fenk::qtquick
