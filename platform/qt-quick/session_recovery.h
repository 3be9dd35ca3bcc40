#pragma once

#include <QString>

namespace fenk::qtquick {

// What the operator state does with the saved event once its start-up steps
// are done. Autosave is enabled only after this decision, so nothing can be
// saved over the event before it has been restored.
struct FenkStartupRecoveryPlan {
    bool restoreSavedEvent = false;
    bool refreshOnly = false;
    bool enableAutosave = false;
};

// The recovery state that follows from one situation. Applying it copies both
// flags, makes `status` the recovery status and shows it as the state's status.
struct FenkRecoveryStatePlan {
    bool recoveryAvailable = false;
    bool recoveryProtected = false;
    QString status;
};

// Pure; any thread.
FenkStartupRecoveryPlan fenkStartupRecoveryPlan(bool automaticallyLoadLastSession, bool recoveryAvailable);

// Pure; any thread. A protected event is never autosaved.
bool fenkRecoveryAutosaveShouldRun(bool autosaveEnabled, bool recoveryProtected);

// Pure; any thread. Whether the quit path saves the event.
bool fenkRecoverySaveOnQuitShouldRun(bool saveSessionOnQuit, bool autosaveEnabled, bool recoveryProtected);

// Pure; any thread. A writer without the event lock leaves the saved event
// available but protected, with the writer's lock error as the status.
FenkRecoveryStatePlan fenkRecoveryWriterUnavailablePlan(bool writerOwnsLock, const QString& lockError);

} // namespace fenk::qtquick
