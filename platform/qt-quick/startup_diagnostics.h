#pragma once

#include <QJsonObject>
#include <QList>
#include <QSettings>
#include <QString>
#include <QStringList>

namespace fenk::qtquick {

// The diagnostic capabilities in effect for this run. They are only
// reported in the start-up diagnostic files; nothing else changes its
// behaviour from them.
struct FenkDiagnosticCapabilities {
    bool crashDumps = false;
    bool debuggingMode = false;
    bool capabilitiesAtStartup = false;

    friend bool operator==(const FenkDiagnosticCapabilities&, const FenkDiagnosticCapabilities&) = default;
};

// The three diagnostics settings of the settings store.
struct FenkDiagnosticSettings {
    bool crashDumpsEnabled = false;
    bool capabilitiesAtStartup = false;
    bool debuggingMode = false;
};

// GUI thread only. "diagnostics/crashDumpsEnabled",
// "diagnostics/capabilitiesAtStartup" and "diagnostics/debuggingMode";
// missing or unreadable values read as their defaults.
FenkDiagnosticSettings readDiagnosticSettings(const QSettings& settings);

// Pure. True when `arguments` holds, as a whole word, the diagnostic
// command-line flag at `flagIndex` of the core's flag table (0
// "--capabilities", 1 "--debugging", 2 "--diagnostic-dump", 3
// "--crash-dumps", 4 "--no-crash-dumps").
bool hasArgument(const QStringList& arguments, int flagIndex);

struct FenkStartupDiagnosticFile {
    QString kind;
    QString reason;

    friend bool operator==(const FenkStartupDiagnosticFile&, const FenkStartupDiagnosticFile&) = default;
};

struct FenkStartupDiagnosticPlan {
    FenkDiagnosticCapabilities capabilities;
    // Written in this order.
    QList<FenkStartupDiagnosticFile> files;
    // "--capabilities" or "--diagnostic-dump": the run ends after its one
    // file, with 0 when it was written and 1 when not.
    bool endsProgram = false;
};

// Pure. "--debugging" turns debugging mode, capabilities at start-up and
// crash dumps on; "--crash-dumps" turns crash dumps on and "--no-crash-dumps"
// off, the last winning over everything else. "--capabilities" wins over
// "--diagnostic-dump"; without either, debugging mode writes a diagnostics
// and a capabilities file and capabilities at start-up a capabilities file,
// and the start continues.
FenkStartupDiagnosticPlan plannedStartupDiagnostics(const FenkDiagnosticSettings& settings,
                                                    const QStringList& arguments);

// GUI thread only. The process-wide record the diagnostic files report, set
// once during start-up.
void storeEffectiveDiagnosticCapabilities(const FenkDiagnosticCapabilities& capabilities);
FenkDiagnosticCapabilities effectiveDiagnosticCapabilities();

// GUI thread only. The folder "logs" of the per-user application data
// location, created when missing. When that location is unknown or the
// folder cannot be made, a folder only this user can enter: "Fenk/logs" under
// $XDG_RUNTIME_DIR when that is this user's private folder, else
// "fenk-<uid>/logs" in the system temporary folder, each level created with
// mode 0700 and refused unless it is a real folder owned by this user and
// closed to everyone else (the files hold the process's arguments and
// machine details, and a shared temporary folder lets anyone create the name
// first). Empty when no folder is usable.
QString startupDiagnosticLogsFolder();

// Pure. The start-up diagnostic document; members in alphabetical order.
QJsonObject startupDiagnosticDocument(const QString& kind, const QString& reason, const QString& generatedAt,
                                      const QStringList& arguments, qint64 processId,
                                      const FenkDiagnosticCapabilities& capabilities,
                                      const QString& logsDirectory, const QJsonObject& hardware);

// GUI thread only. Writes "fenk-<kind>-<yyyyMMdd-HHmmss-zzz>.json" (UTC) into
// the logs folder through an atomic save and returns its path, or an empty
// string when no folder is usable or the file could not be written. A file
// of the same kind written in the same millisecond replaces the first.
QString writeStartupDiagnostic(const QString& kind, const QString& reason);

// Any thread. "profile-security.fenk" beside the portable settings document
// when FENK_PORTABLE_SETTINGS_PATH (trimmed) names one; otherwise in
// `dataRoot`, or when that is empty in the first known of the application
// data location, the per-user application data location and the home folder.
// Creates nothing.
QString fenkProfileSecurityStorePath(const QString& dataRoot);

} // namespace fenk::qtquick
