// The dialog flags of the operator state, the owner-password gate of the
// session history view, the phone-request rows, the update controller and
// the start-up repair gate.
#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/owner_password.h"
#include "platform/qt-quick/update_controller.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/settings_store_isolation.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace fenk::qtquick {
namespace {

using Access = FenkOperatorStateTestAccess;
using namespace Qt::Literals::StringLiterals;

const QString kPassword = u"Ä-s3cret pass"_s;

QString legacyDigest(const QString& password)
{
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// ---- The owner-password gate

TEST(OwnerPasswordGate, UnlocksOnlyWithTheRightPasswordInEveryStoredForm)
{
    struct Case {
        const char* name;
        std::function<QString()> stored;
        QString typed;
        bool unlocks;
        const char* status;
        bool storedBecomesArgon2id;
    };
    const Case kCases[] = {
        {"no password: any text opens", [] { return QString(); }, u"whatever"_s, true, "Session History visible", false},
        {"no password: an empty field opens", [] { return QString(); }, QString(), true, "Session History visible", false},
        {"Argon2id: the right password opens", [] { return fenkOwnerPasswordHash(kPassword); }, kPassword, true,
         "Session History visible", true},
        {"Argon2id: a wrong password keeps it locked", [] { return fenkOwnerPasswordHash(kPassword); }, u"guess"_s,
         false, "Owner password is incorrect", true},
        {"Argon2id: an empty field is a wrong password", [] { return fenkOwnerPasswordHash(kPassword); }, QString(),
         false, "Owner password is incorrect", true},
        {"Argon2id: letter case counts", [] { return fenkOwnerPasswordHash(kPassword); }, kPassword.toUpper(), false,
         "Owner password is incorrect", true},
        {"legacy digest: the right password opens and is upgraded", [] { return legacyDigest(kPassword); }, kPassword,
         true, "Session History visible", true},
        {"legacy digest in upper case: opens and is upgraded", [] { return legacyDigest(kPassword).toUpper(); },
         kPassword, true, "Session History visible", true},
        {"legacy digest: a wrong password keeps the digest", [] { return legacyDigest(kPassword); }, u"guess"_s, false,
         "Owner password is incorrect", false},
        {"legacy digest: the digest itself is not the password", [] { return legacyDigest(kPassword); },
         legacyDigest(kPassword), false, "Owner password is incorrect", false},
        {"legacy digest: an empty field is a wrong password", [] { return legacyDigest(kPassword); }, QString(), false,
         "Owner password is incorrect", false},
    };
    for (const Case& row : kCases) {
        FreshSettingsStore store;
        const QString stored = row.stored();
        QSettings().setValue(u"admin/passwordHash"_s, stored);
        FenkQtQuickOperatorState state;
        EXPECT_EQ(state.auditAdminPasswordSet(), !stored.isEmpty()) << row.name;
        state.showAuditAdmin();
        EXPECT_TRUE(state.auditAdminGateVisible()) << row.name;
        EXPECT_FALSE(state.auditAdminVisible()) << row.name;
        EXPECT_EQ(state.status(), u"Session History requires owner password"_s) << row.name;
        QSignalSpy changed(&state, &FenkQtQuickOperatorState::changed);
        EXPECT_EQ(state.unlockAuditAdmin(row.typed), row.unlocks) << row.name;
        EXPECT_GE(changed.count(), 1) << row.name;
        EXPECT_EQ(state.status(), QString::fromUtf8(row.status)) << row.name;
        EXPECT_EQ(state.auditAdminVisible(), row.unlocks) << row.name;
        EXPECT_EQ(state.auditAdminUnlocked(), row.unlocks) << row.name;
        EXPECT_EQ(state.auditAdminGateVisible(), !row.unlocks) << row.name;
        if (!row.typed.isEmpty()) {
            EXPECT_FALSE(state.status().contains(row.typed)) << row.name;
        }
        const QString now = Access::audit(state).auditAdminPasswordHash;
        const QString saved = QSettings().value(u"admin/passwordHash"_s).toString();
        if (stored.isEmpty()) {
            EXPECT_TRUE(now.isEmpty()) << row.name << ": no password is set by unlocking";
            continue;
        }
        EXPECT_EQ(now.startsWith(u"$argon2id$"_s), row.storedBecomesArgon2id) << row.name;
        EXPECT_FALSE(now.contains(kPassword)) << row.name;
        if (row.storedBecomesArgon2id && row.unlocks) {
            EXPECT_EQ(saved, now) << row.name << ": the upgrade reaches the store";
            EXPECT_TRUE(fenkCheckOwnerPassword(now, kPassword).matches) << row.name;
            EXPECT_FALSE(fenkCheckOwnerPassword(now, kPassword).upgrade) << row.name;
        }
        if (!row.unlocks) {
            EXPECT_EQ(now, fenkAuditAdminPasswordHashIsValid(stored) ? stored : stored.toLower()) << row.name;
        }
    }
}

TEST(OwnerPasswordGate, AnUpgradedDigestStillOpensAfterARestartAndLocksOnHide)
{
    FreshSettingsStore store;
    QSettings().setValue(u"admin/passwordHash"_s, legacyDigest(kPassword));
    {
        FenkQtQuickOperatorState state;
        ASSERT_TRUE(state.unlockAuditAdmin(kPassword));
    }
    ASSERT_TRUE(QSettings().value(u"admin/passwordHash"_s).toString().startsWith(u"$argon2id$"_s));
    FenkQtQuickOperatorState state;
    state.showAuditAdmin();
    ASSERT_TRUE(state.auditAdminGateVisible());
    EXPECT_FALSE(state.unlockAuditAdmin(u"guess"_s));
    EXPECT_TRUE(state.unlockAuditAdmin(kPassword));
    // Opened again while unlocked: straight to the view.
    state.showAuditAdmin();
    EXPECT_TRUE(state.auditAdminVisible());
    EXPECT_FALSE(state.auditAdminGateVisible());
    EXPECT_EQ(state.status(), u"Session History visible"_s);

    QSignalSpy selection(&state, &FenkQtQuickOperatorState::auditSelectionChanged);
    state.hideAuditAdmin();
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(state.selectedAuditSessionIndex(), -1);
    EXPECT_FALSE(state.auditAdminVisible());
    EXPECT_FALSE(state.auditAdminGateVisible());
    EXPECT_FALSE(state.auditAdminUnlocked());
    EXPECT_TRUE(state.auditAdminPasswordSet()) << "the stored hash stays";
    EXPECT_EQ(state.status(), u"Admin hidden and locked"_s);
    // Locked again: the next opening asks once more.
    state.showAuditAdmin();
    EXPECT_TRUE(state.auditAdminGateVisible());
    EXPECT_FALSE(state.auditAdminVisible());
}

TEST(OwnerPassword, HashesAreSaltedArgon2idStrings)
{
    const QString first = fenkOwnerPasswordHash(kPassword);
    const QString second = fenkOwnerPasswordHash(kPassword);
    ASSERT_TRUE(first.startsWith(u"$argon2id$"_s)) << first.toStdString();
    EXPECT_NE(first, second) << "each hash has its own salt";
    EXPECT_TRUE(fenkAuditAdminPasswordHashIsValid(first));
    EXPECT_TRUE(fenkCheckOwnerPassword(second, kPassword).matches);
    EXPECT_TRUE(fenkOwnerPasswordHash(QString()).isEmpty());
    EXPECT_FALSE(fenkCheckOwnerPassword(u"$argon2id$broken"_s, kPassword).matches);
    EXPECT_FALSE(fenkCheckOwnerPassword(u"not a record"_s, kPassword).matches);
}

// ---- Dialog flags

TEST(DialogFlags, ShowSetsAndHideClearsEachFlagWithItsStatus)
{
    using S = FenkQtQuickOperatorState;
    struct Case {
        const char* name;
        void (S::*show)();
        void (S::*hide)();
        bool (S::*flag)() const;
        const char* shown;
        const char* hidden;
    };
    const Case kCases[] = {
        {"remote queue", &S::showRemoteQueue, &S::hideRemoteQueue, &S::remoteQueueVisible, "Remote Queue visible",
         "Remote Queue hidden"},
        {"remote singers", &S::showRemoteSingerManagement, &S::hideRemoteSingerManagement,
         &S::remoteSingerManagementVisible, "Remote singers visible", "Remote singers hidden"},
        {"profiles", &S::showProfilesDialog, &S::hideProfilesDialog, &S::profilesDialogVisible, "Fenk profiles visible",
         "Fenk profiles hidden"},
        {"statistics", &S::showStatisticsDialog, &S::hideStatisticsDialog, &S::statisticsDialogVisible,
         "Statistics visible", "Statistics hidden"},
        {"session", &S::showSessionDialog, &S::hideSessionDialog, &S::sessionDialogVisible,
         "Session management visible", "Session management hidden"},
        {"diagnostics", &S::showDiagnostics, &S::hideDiagnostics, &S::diagnosticsVisible, nullptr, nullptr},
    };
    FenkQtQuickOperatorState state;
    for (const Case& row : kCases) {
        ASSERT_FALSE((state.*row.flag)()) << row.name;
        Access::status(state).status = u"before"_s;
        QSignalSpy changed(&state, &FenkQtQuickOperatorState::changed);
        (state.*row.show)();
        EXPECT_TRUE((state.*row.flag)()) << row.name;
        EXPECT_EQ(state.status(), row.shown ? QString::fromUtf8(row.shown) : u"before"_s) << row.name;
        (state.*row.hide)();
        EXPECT_FALSE((state.*row.flag)()) << row.name;
        EXPECT_EQ(state.status(), row.hidden ? QString::fromUtf8(row.hidden) : u"before"_s) << row.name;
        EXPECT_EQ(changed.count(), 2) << row.name;
    }
}

TEST(DialogFlags, TheDefaultProfileHasNoVenuesToLoad)
{
    FenkQtQuickOperatorState state;
    EXPECT_TRUE(state.activeDJVenueRows().isEmpty());
    EXPECT_FALSE(state.loadActiveDJVenue(0));
    EXPECT_EQ(state.status(), u"Default profile has no saved venues"_s);
}

// ---- Phone requests

QVariantMap requestRow(const QString& state, const QString& singer, int songId, bool canAdd)
{
    return {{u"id"_s, u"r1"_s}, {u"state"_s, state},   {u"singer"_s, singer},
            {u"title"_s, u"Song"_s}, {u"songId"_s, songId}, {u"canAdd"_s, canAdd}};
}

TEST(RemoteRequests, DenyMarksTheRowLogsItAndReportsIt)
{
    struct Case {
        const char* name;
        QString state;
    };
    const Case kCases[] = {{"a pending row", u"pending"_s}, {"a failed row", u"failed"_s}, {"a queued row", u"queued"_s}};
    for (const Case& row : kCases) {
        FenkQtQuickOperatorState state;
        Access::remoteRequests(state).remoteQueueRequestRows = {requestRow(row.state, u"Ann"_s, 7, true)};
        state.denyRemoteQueueRequest(0);
        const QVariantMap got = state.remoteQueueRequestRows().at(0).toMap();
        EXPECT_EQ(got.value(u"state"_s).toString(), u"denied"_s) << row.name;
        EXPECT_EQ(got.value(u"message"_s).toString(), u"Denied by DJ"_s) << row.name;
        EXPECT_FALSE(got.value(u"canAdd"_s).toBool()) << row.name;
        EXPECT_EQ(state.status(), u"Denied remote request for Ann"_s) << row.name;
        EXPECT_EQ(state.remoteQueueRequests().value(0), u"Denied remote request for Ann"_s) << row.name;
    }
}

TEST(RemoteRequests, TheRequestLogKeepsTheNewest250Lines)
{
    FenkQtQuickOperatorState state;
    QStringList log;
    for (int i = 0; i < 250; ++i)
        log.append(u"line %1"_s.arg(i));
    Access::remoteRequests(state).remoteQueueRequests = log;
    Access::remoteRequests(state).remoteQueueRequestRows = {requestRow(u"pending"_s, u"Bo"_s, 7, true)};
    state.denyRemoteQueueRequest(0);
    ASSERT_EQ(state.remoteQueueRequests().size(), 250);
    EXPECT_EQ(state.remoteQueueRequests().first(), u"Denied remote request for Bo"_s);
    EXPECT_EQ(state.remoteQueueRequests().last(), u"line 248"_s);
}

TEST(RemoteRequests, IndexesOutsideTheListAndSettledRowsAreLeftAlone)
{
    FenkQtQuickOperatorState state;
    const QVariantList rows = {requestRow(u"queued"_s, u"Cy"_s, 7, false)};
    Access::remoteRequests(state).remoteQueueRequestRows = rows;
    Access::status(state).status = u"before"_s;
    for (int index : {-1, 1, 0})
        state.acceptRemoteQueueRequest(index);
    state.denyRemoteQueueRequest(-1);
    state.denyRemoteQueueRequest(1);
    EXPECT_EQ(state.remoteQueueRequestRows(), rows);
    EXPECT_EQ(state.status(), u"before"_s);
}

TEST(RemoteRequests, AcceptRefusesARequestWhoseSongIsGone)
{
    FenkQtQuickOperatorState state;
    Access::remoteRequests(state).remoteQueueRequestRows = {requestRow(u"pending"_s, u"Di"_s, 987654, true)};
    state.acceptRemoteQueueRequest(0);
    const QVariantMap got = state.remoteQueueRequestRows().at(0).toMap();
    EXPECT_EQ(got.value(u"state"_s).toString(), u"failed"_s);
    EXPECT_EQ(got.value(u"message"_s).toString(), u"Requested song is no longer available"_s);
    EXPECT_FALSE(got.value(u"canAdd"_s).toBool());
    EXPECT_EQ(state.status(), u"Requested song is no longer available"_s);
    EXPECT_EQ(fenk_singer_count(Access::core(state)), 0);
}

// ---- Update controller and the start-up repair gate

TEST(UpdateController, OpeningTheReviewAsksTheWindowAndNoUpdateIsKnown)
{
    FenkUpdateController updates;
    QSignalSpy review(&updates, &FenkUpdateController::reviewRequested);
    EXPECT_FALSE(updates.updateAvailable());
    updates.openReview();
    EXPECT_EQ(review.count(), 1);
}

} // namespace
} // namespace fenk::qtquick
