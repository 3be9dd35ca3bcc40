#pragma once

#include <QJsonObject>
#include <QString>

class QSettings;

namespace fenk::qtquick {

// The workspace group: the main window's split and panels, the library's
// start-up switches, diagnostics, the audit administrator password hash, the
// common search cache word limit, two interface switches, the recovery and
// the statistics switches.
struct FenkOperatorWorkspaceSettingsState {
    double mainSingerColumnFraction = 0.36;
    double mainQueueColumnFraction = 0.22;
    bool karaokePanelCollapsed = false;
    bool fillerPanelCollapsed = false;
    bool utilityPanelCollapsed = false;
    bool fullMediaRefreshAtStartup = false;
    bool skipStartupMediaIndex = false;
    bool diagnosticsEnabled = false;
    bool diagnosticCrashDumpsEnabled = true;
    bool diagnosticCapabilitiesAtStartup = false;
    bool debuggingMode = false;
    // Empty (no password), an Argon2id string, or the 64 lower-case
    // hexadecimal digits of an older store; a stored record of any other
    // form is kept as it was read (see below).
    QString auditAdminPasswordHash;
    int commonSearchCacheWordLimit = 25000;
    bool showAreaLabels = true;
    bool functionKeyHotbarVisibleAtStartup = false;
    bool automaticallyLoadLastSession = true;
    bool saveSessionOnQuit = true;
    bool statisticsPersistenceEnabled = true;
    bool statisticsSaveSingers = true;
    bool statisticsSaveSongs = true;
    bool statisticsSaveArtists = true;
    int statisticsSnapshotLimit = 500;
};

// Pure; any thread. True for an Argon2id string ("$argon2id$" and printable
// ASCII, shorter than libsodium's string buffer) or for 64 lower-case
// hexadecimal digits. A non-empty hash that fails this is a damaged record:
// the audit view counts as protected and refuses every unlock until the
// password is set again, so a broken store can never open it.
bool fenkAuditAdminPasswordHashIsValid(const QString& hash);
// Pure; any thread. True for the Argon2id form of the test above.
bool fenkOwnerPasswordRecordIsArgon2id(const QString& hash);

// GUI thread only (the store); the portable functions are pure.
FenkOperatorWorkspaceSettingsState fenkLoadOperatorWorkspaceSettings(QSettings& settings,
                                                                     const FenkOperatorWorkspaceSettingsState& defaults);
void fenkSaveOperatorWorkspaceSettings(QSettings& settings, const FenkOperatorWorkspaceSettingsState& state);
QJsonObject fenkPortableOperatorApplicationWorkspaceSettings(const FenkOperatorWorkspaceSettingsState& state);
QJsonObject fenkPortableOperatorMediaWorkspaceSettings(const FenkOperatorWorkspaceSettingsState& state);
QJsonObject fenkPortableOperatorSearchSettings(const FenkOperatorWorkspaceSettingsState& state);
QJsonObject fenkPortableOperatorDiagnosticsSettings(const FenkOperatorWorkspaceSettingsState& state);
QJsonObject fenkPortableOperatorStatisticsSettings(const FenkOperatorWorkspaceSettingsState& state);
// Layout, password hash and recovery switches are not carried and keep the defaults.
FenkOperatorWorkspaceSettingsState fenkLoadPortableOperatorWorkspaceSettings(
    const QJsonObject& application, const QJsonObject& media, const QJsonObject& search,
    const QJsonObject& diagnostics, const QJsonObject& statistics, const FenkOperatorWorkspaceSettingsState& defaults);

} // namespace fenk::qtquick
