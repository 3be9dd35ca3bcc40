#include "platform/qt-quick/session_recovery.h"

#include <gtest/gtest.h>

namespace fenk::qtquick {
namespace {

TEST(StartupRecoveryPlan, RestoresOnlyWhenAskedAndAvailable)
{
    struct Case {
        const char* name;
        bool loadLast;
        bool available;
        bool restore;
        bool refresh;
    };
    const Case kCases[] = {
        {"load last and a saved event restore it", true, true, true, false},
        {"load last without a saved event only refreshes", true, false, false, true},
        {"a saved event without load last only refreshes", false, true, false, true},
        {"neither only refreshes", false, false, false, true},
    };
    for (const Case& c : kCases) {
        const FenkStartupRecoveryPlan plan = fenkStartupRecoveryPlan(c.loadLast, c.available);
        EXPECT_EQ(plan.restoreSavedEvent, c.restore) << c.name;
        EXPECT_EQ(plan.refreshOnly, c.refresh) << c.name;
        EXPECT_TRUE(plan.enableAutosave) << c.name;
    }
}

TEST(RecoveryAutosave, RunsOnlyWhenEnabledAndNotProtected)
{
    struct Case {
        const char* name;
        bool enabled;
        bool isProtected;
        bool want;
    };
    const Case kCases[] = {
        {"enabled and unprotected saves", true, false, true},
        {"a protected event is not saved", true, true, false},
        {"autosave not yet enabled", false, false, false},
        {"neither", false, true, false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(fenkRecoveryAutosaveShouldRun(c.enabled, c.isProtected), c.want) << c.name;
}

TEST(RecoverySaveOnQuit, NeedsTheSwitchAndAnAutosaveThatMayRun)
{
    struct Case {
        const char* name;
        bool saveOnQuit;
        bool enabled;
        bool isProtected;
        bool want;
    };
    const Case kCases[] = {
        {"switch on, enabled, unprotected saves", true, true, false, true},
        {"switch off never saves", false, true, false, false},
        {"switch on but protected", true, true, true, false},
        {"switch on but autosave never enabled", true, false, false, false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(fenkRecoverySaveOnQuitShouldRun(c.saveOnQuit, c.enabled, c.isProtected), c.want) << c.name;
}

TEST(RecoveryWriterUnavailablePlan, ProtectsTheEventWithTheLockError)
{
    const QString ownedElsewhere = QStringLiteral("Another Fenk process owns this event; close it before editing or saving");
    struct Case {
        const char* name;
        bool ownsLock;
        QString lockError;
        bool available;
        bool isProtected;
        QString status;
    };
    const Case kCases[] = {
        {"the writer owns the lock: nothing to apply", true, QString(), false, false, QString()},
        {"another process owns the lock", false, ownedElsewhere, true, true, ownedElsewhere},
        {"the folder could not be created", false, QStringLiteral("Could not create the event recovery folder"), true, true,
         QStringLiteral("Could not create the event recovery folder")},
        {"a lock error is ignored while the lock is held", true, ownedElsewhere, false, false, QString()},
    };
    for (const Case& c : kCases) {
        const FenkRecoveryStatePlan plan = fenkRecoveryWriterUnavailablePlan(c.ownsLock, c.lockError);
        EXPECT_EQ(plan.recoveryAvailable, c.available) << c.name;
        EXPECT_EQ(plan.recoveryProtected, c.isProtected) << c.name;
        EXPECT_EQ(plan.status, c.status) << c.name;
    }
}

} // namespace
} // namespace fenk::qtquick
