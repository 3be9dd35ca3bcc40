#include "platform/qt-quick/session_recovery.h"

namespace fenk::qtquick {

FenkStartupRecoveryPlan fenkStartupRecoveryPlan(bool automaticallyLoadLastSession, bool recoveryAvailable)
{
    const bool restore = automaticallyLoadLastSession && recoveryAvailable;
    return {restore, !restore, true};
}

bool fenkRecoveryAutosaveShouldRun(bool autosaveEnabled, bool recoveryProtected)
{
    return autosaveEnabled && !recoveryProtected;
}

bool fenkRecoverySaveOnQuitShouldRun(bool saveSessionOnQuit, bool autosaveEnabled, bool recoveryProtected)
{
    return saveSessionOnQuit && fenkRecoveryAutosaveShouldRun(autosaveEnabled, recoveryProtected);
}

FenkRecoveryStatePlan fenkRecoveryWriterUnavailablePlan(bool writerOwnsLock, const QString& lockError)
{
    if (writerOwnsLock)
        return {};
    return {true, true, lockError};
}

} // namespace fenk::qtquick
