#include "platform/qt-quick/workspace_settings.h"

#include "platform/qt-quick/settings_store.h"
#include "core/api/fenk_api.h"

#include <QSettings>

#include <algorithm>
#include <cmath>

namespace fenk::qtquick {

namespace {

QVariant value(QSettings& settings, const char* key, const QVariant& fallback)
{
    return settings.value(QLatin1String(key), fallback);
}

double columnFraction(double fraction)
{
    return std::clamp(fraction, 0.05, 0.8);
}

int wordLimit(int words)
{
    return std::clamp(words, fenk_common_cache_minimum_words(), fenk_common_cache_maximum_words());
}

bool isHexDigest(const QString& hash, bool anyCase)
{
    if (hash.size() != 64)
        return false;
    return std::all_of(hash.cbegin(), hash.cend(), [anyCase](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
               (anyCase && c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    });
}

// libsodium's crypto_pwhash_STRBYTES, which counts the terminating NUL.
constexpr qsizetype kArgon2idRecordBufferBytes = 128;

} // namespace

bool fenkOwnerPasswordRecordIsArgon2id(const QString& hash)
{
    if (!hash.startsWith(QLatin1String("$argon2id$")) || hash.size() >= kArgon2idRecordBufferBytes)
        return false;
    return std::all_of(hash.cbegin(), hash.cend(),
                       [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}

bool fenkAuditAdminPasswordHashIsValid(const QString& hash)
{
    return isHexDigest(hash, false) || fenkOwnerPasswordRecordIsArgon2id(hash);
}

FenkOperatorWorkspaceSettingsState fenkLoadOperatorWorkspaceSettings(QSettings& settings,
                                                                     const FenkOperatorWorkspaceSettingsState& defaults)
{
    FenkOperatorWorkspaceSettingsState r = defaults;
    r.mainSingerColumnFraction =
        columnFraction(value(settings, "layout/mainSingerColumnFraction", r.mainSingerColumnFraction).toDouble());
    r.mainQueueColumnFraction =
        columnFraction(value(settings, "layout/mainQueueColumnFraction", r.mainQueueColumnFraction).toDouble());
    // The split that older versions stored as their default gives way to today's default.
    if (std::abs(r.mainSingerColumnFraction - 0.30) <= 0.0001 && std::abs(r.mainQueueColumnFraction - 0.25) <= 0.0001) {
        r.mainSingerColumnFraction = 0.36;
        r.mainQueueColumnFraction = 0.22;
    }
    r.karaokePanelCollapsed = value(settings, "layout/karaokePanelCollapsed", r.karaokePanelCollapsed).toBool();
    r.fillerPanelCollapsed = value(settings, "layout/fillerPanelCollapsed", r.fillerPanelCollapsed).toBool();
    r.utilityPanelCollapsed = value(settings, "layout/utilityPanelCollapsed", r.utilityPanelCollapsed).toBool();
    r.fullMediaRefreshAtStartup = value(settings, "library/fullRefreshAtStartup", r.fullMediaRefreshAtStartup).toBool();
    r.skipStartupMediaIndex = value(settings, "library/skipStartupIndex", r.skipStartupMediaIndex).toBool();
    r.diagnosticsEnabled = value(settings, "diagnostics/enabled", r.diagnosticsEnabled).toBool();
    r.diagnosticCrashDumpsEnabled =
        value(settings, "diagnostics/crashDumpsEnabled", r.diagnosticCrashDumpsEnabled).toBool();
    r.diagnosticCapabilitiesAtStartup =
        value(settings, "diagnostics/capabilitiesAtStartup", r.diagnosticCapabilitiesAtStartup).toBool();
    r.debuggingMode = value(settings, "diagnostics/debuggingMode", r.debuggingMode).toBool();
    // A damaged record is kept, not cleared: clearing it would leave the
    // audit view without any password at all. Only a hex digest is
    // lower-cased; an Argon2id string's salt and hash are case-sensitive.
    r.auditAdminPasswordHash = value(settings, "admin/passwordHash", r.auditAdminPasswordHash).toString();
    if (isHexDigest(r.auditAdminPasswordHash, true))
        r.auditAdminPasswordHash = r.auditAdminPasswordHash.toLower();
    r.commonSearchCacheWordLimit =
        wordLimit(value(settings, "library/commonSearchCacheWordLimit", r.commonSearchCacheWordLimit).toInt());
    r.showAreaLabels = value(settings, "application/showAreaLabels", r.showAreaLabels).toBool();
    r.functionKeyHotbarVisibleAtStartup =
        value(settings, "application/functionKeyHotbarVisibleAtStartup", r.functionKeyHotbarVisibleAtStartup).toBool();
    r.automaticallyLoadLastSession =
        value(settings, "recovery/automaticallyLoadLastSession", r.automaticallyLoadLastSession).toBool();
    r.saveSessionOnQuit = value(settings, "recovery/saveSessionOnQuit", r.saveSessionOnQuit).toBool();
    r.statisticsPersistenceEnabled =
        value(settings, "statistics/persistenceEnabled", r.statisticsPersistenceEnabled).toBool();
    r.statisticsSaveSingers = value(settings, "statistics/saveSingers", r.statisticsSaveSingers).toBool();
    r.statisticsSaveSongs = value(settings, "statistics/saveSongs", r.statisticsSaveSongs).toBool();
    r.statisticsSaveArtists = value(settings, "statistics/saveArtists", r.statisticsSaveArtists).toBool();
    r.statisticsSnapshotLimit = fenk_normalized_statistics_snapshot_limit(
        value(settings, "statistics/snapshotLimit", r.statisticsSnapshotLimit).toInt());
    return r;
}

void fenkSaveOperatorWorkspaceSettings(QSettings& settings, const FenkOperatorWorkspaceSettingsState& state)
{
    const auto set = [&settings](const char* key, const QVariant& value) {
        setSettingValue(settings, QLatin1String(key), value);
    };
    set("layout/mainSingerColumnFraction", state.mainSingerColumnFraction);
    set("layout/mainQueueColumnFraction", state.mainQueueColumnFraction);
    set("layout/karaokePanelCollapsed", state.karaokePanelCollapsed);
    set("layout/fillerPanelCollapsed", state.fillerPanelCollapsed);
    set("layout/utilityPanelCollapsed", state.utilityPanelCollapsed);
    set("library/fullRefreshAtStartup", state.fullMediaRefreshAtStartup);
    set("library/skipStartupIndex", state.skipStartupMediaIndex);
    set("diagnostics/enabled", state.diagnosticsEnabled);
    set("diagnostics/crashDumpsEnabled", state.diagnosticCrashDumpsEnabled);
    set("diagnostics/capabilitiesAtStartup", state.diagnosticCapabilitiesAtStartup);
    set("diagnostics/debuggingMode", state.debuggingMode);
    set("admin/passwordHash", state.auditAdminPasswordHash);
    set("library/commonSearchCacheWordLimit", state.commonSearchCacheWordLimit);
    set("application/showAreaLabels", state.showAreaLabels);
    set("application/functionKeyHotbarVisibleAtStartup", state.functionKeyHotbarVisibleAtStartup);
    set("recovery/automaticallyLoadLastSession", state.automaticallyLoadLastSession);
    set("recovery/saveSessionOnQuit", state.saveSessionOnQuit);
    set("statistics/persistenceEnabled", state.statisticsPersistenceEnabled);
    set("statistics/saveSingers", state.statisticsSaveSingers);
    set("statistics/saveSongs", state.statisticsSaveSongs);
    set("statistics/saveArtists", state.statisticsSaveArtists);
    set("statistics/snapshotLimit", state.statisticsSnapshotLimit);
}

QJsonObject fenkPortableOperatorApplicationWorkspaceSettings(const FenkOperatorWorkspaceSettingsState& state)
{
    return QJsonObject{
        {QStringLiteral("showAreaLabels"), state.showAreaLabels},
        {QStringLiteral("functionKeyHotbarVisibleAtStartup"), state.functionKeyHotbarVisibleAtStartup},
        {QStringLiteral("diagnosticsEnabled"), state.diagnosticsEnabled},
    };
}

QJsonObject fenkPortableOperatorMediaWorkspaceSettings(const FenkOperatorWorkspaceSettingsState& state)
{
    return QJsonObject{
        {QStringLiteral("fullRefreshAtStartup"), state.fullMediaRefreshAtStartup},
        {QStringLiteral("skipStartupMediaIndex"), state.skipStartupMediaIndex},
    };
}

QJsonObject fenkPortableOperatorSearchSettings(const FenkOperatorWorkspaceSettingsState& state)
{
    return QJsonObject{{QStringLiteral("commonFilenameWords"), state.commonSearchCacheWordLimit}};
}

QJsonObject fenkPortableOperatorDiagnosticsSettings(const FenkOperatorWorkspaceSettingsState& state)
{
    return QJsonObject{
        {QStringLiteral("crashDumpsEnabled"), state.diagnosticCrashDumpsEnabled},
        {QStringLiteral("capabilitiesAtStartup"), state.diagnosticCapabilitiesAtStartup},
        {QStringLiteral("debuggingMode"), state.debuggingMode},
    };
}

QJsonObject fenkPortableOperatorStatisticsSettings(const FenkOperatorWorkspaceSettingsState& state)
{
    return QJsonObject{
        {QStringLiteral("persistenceEnabled"), state.statisticsPersistenceEnabled},
        {QStringLiteral("saveSingers"), state.statisticsSaveSingers},
        {QStringLiteral("saveSongs"), state.statisticsSaveSongs},
        {QStringLiteral("saveArtists"), state.statisticsSaveArtists},
        {QStringLiteral("snapshotLimit"), state.statisticsSnapshotLimit},
    };
}

FenkOperatorWorkspaceSettingsState fenkLoadPortableOperatorWorkspaceSettings(
    const QJsonObject& application, const QJsonObject& media, const QJsonObject& search,
    const QJsonObject& diagnostics, const QJsonObject& statistics, const FenkOperatorWorkspaceSettingsState& defaults)
{
    FenkOperatorWorkspaceSettingsState r = defaults;
    r.fullMediaRefreshAtStartup = boolean(media, QStringLiteral("fullRefreshAtStartup"), r.fullMediaRefreshAtStartup);
    r.skipStartupMediaIndex = boolean(media, QStringLiteral("skipStartupMediaIndex"), r.skipStartupMediaIndex);
    r.showAreaLabels = boolean(application, QStringLiteral("showAreaLabels"), r.showAreaLabels);
    r.functionKeyHotbarVisibleAtStartup =
        boolean(application, QStringLiteral("functionKeyHotbarVisibleAtStartup"), r.functionKeyHotbarVisibleAtStartup);
    r.diagnosticsEnabled = boolean(application, QStringLiteral("diagnosticsEnabled"), r.diagnosticsEnabled);
    r.statisticsPersistenceEnabled =
        boolean(statistics, QStringLiteral("persistenceEnabled"), r.statisticsPersistenceEnabled);
    r.statisticsSaveSingers = boolean(statistics, QStringLiteral("saveSingers"), r.statisticsSaveSingers);
    r.statisticsSaveSongs = boolean(statistics, QStringLiteral("saveSongs"), r.statisticsSaveSongs);
    r.statisticsSaveArtists = boolean(statistics, QStringLiteral("saveArtists"), r.statisticsSaveArtists);
    r.statisticsSnapshotLimit = fenk_normalized_statistics_snapshot_limit(
        integer(statistics, QStringLiteral("snapshotLimit"), r.statisticsSnapshotLimit));
    r.commonSearchCacheWordLimit =
        wordLimit(integer(search, QStringLiteral("commonFilenameWords"), r.commonSearchCacheWordLimit));
    r.diagnosticCrashDumpsEnabled =
        boolean(diagnostics, QStringLiteral("crashDumpsEnabled"), r.diagnosticCrashDumpsEnabled);
    r.diagnosticCapabilitiesAtStartup =
        boolean(diagnostics, QStringLiteral("capabilitiesAtStartup"), r.diagnosticCapabilitiesAtStartup);
    r.debuggingMode = boolean(diagnostics, QStringLiteral("debuggingMode"), r.debuggingMode);
    return r;
}

} // namespace fenk::qtquick
