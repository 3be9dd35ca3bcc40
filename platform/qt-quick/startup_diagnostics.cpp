#include "platform/qt-quick/startup_diagnostics.h"

#include "core/api/fenk_api.h"
#include "core/primitives/file_handles.h"
#include "platform/qt-quick/portable_settings_path.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QSysInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace fenk::qtquick {
namespace {

using core::detail::UniqueFd;

enum FlagIndex { kCapabilities = 0, kDebugging = 1, kDiagnosticDump = 2, kCrashDumps = 3, kNoCrashDumps = 4 };

FenkDiagnosticCapabilities g_effective;

QString flagText(int index)
{
    return QString::fromUtf8(fenk_settings_diagnostic_command_line_flag(static_cast<size_t>(index)));
}

// A folder the current user alone may enter: not a link, owned by the user,
// closed to group and others. Checked on the open descriptor, so a name
// swapped after the check cannot slip in.
bool isPrivateFolder(int fd)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()
        && (status.st_mode & 077) == 0;
}

// Opens `name` inside `parent`, creating it with mode 0700 when missing;
// owns -1 unless the result is this user's private folder.
UniqueFd openPrivateChild(int parent, const char* name)
{
    if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST)
        return UniqueFd();
    UniqueFd folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0 || !isPrivateFolder(folder.get()))
        return UniqueFd();
    return folder;
}

// The chain of names below `base`, made private; `base` must be this user's
// private folder already.
QString privateFolderUnder(const QString& base, const QStringList& names)
{
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        return {};
    UniqueFd folder(::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0 || !isPrivateFolder(folder.get()))
        return {};
    QString path = QDir::cleanPath(base);
    for (const QString& name : names) {
        folder = openPrivateChild(folder.get(), QFile::encodeName(name).constData());
        if (folder.get() < 0)
            return {};
        path += u'/' + name;
    }
    return path;
}

QString standardLogsFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (data.isEmpty())
        return {};
    const QString logs = QDir(data).filePath(QStringLiteral("logs"));
    if (!QDir().mkpath(logs))
        return {};
    return logs;
}

QString firstNonEmpty(std::initializer_list<QString> candidates)
{
    for (const QString& candidate : candidates) {
        if (!candidate.isEmpty())
            return candidate;
    }
    return {};
}

} // namespace

FenkDiagnosticSettings readDiagnosticSettings(const QSettings& settings)
{
    FenkDiagnosticSettings read;
    read.crashDumpsEnabled = settings
                                 .value(QStringLiteral("diagnostics/crashDumpsEnabled"),
                                        fenk_settings_default_diagnostic_crash_dumps_enabled() == 1)
                                 .toBool();
    read.capabilitiesAtStartup = settings
                                     .value(QStringLiteral("diagnostics/capabilitiesAtStartup"),
                                            fenk_settings_default_diagnostic_capabilities_at_startup() == 1)
                                     .toBool();
    read.debuggingMode = settings.value(QStringLiteral("diagnostics/debuggingMode"), false).toBool();
    return read;
}

bool hasArgument(const QStringList& arguments, int flagIndex)
{
    if (flagIndex < 0 || flagIndex >= fenk_settings_diagnostic_command_line_flag_count())
        return false;
    return arguments.contains(flagText(flagIndex));
}

FenkStartupDiagnosticPlan plannedStartupDiagnostics(const FenkDiagnosticSettings& settings,
                                                    const QStringList& arguments)
{
    FenkStartupDiagnosticPlan plan;
    FenkDiagnosticCapabilities& caps = plan.capabilities;
    caps = {settings.crashDumpsEnabled, settings.debuggingMode, settings.capabilitiesAtStartup};
    if (hasArgument(arguments, kDebugging))
        caps = {true, true, true};
    if (hasArgument(arguments, kCrashDumps))
        caps.crashDumps = true;
    if (hasArgument(arguments, kNoCrashDumps))
        caps.crashDumps = false;

    const QString capabilities = QStringLiteral("capabilities");
    const QString diagnostics = QStringLiteral("diagnostics");
    if (hasArgument(arguments, kCapabilities)) {
        plan.files = {{capabilities, QStringLiteral("command-line")}};
        plan.endsProgram = true;
    } else if (hasArgument(arguments, kDiagnosticDump)) {
        plan.files = {{diagnostics, QStringLiteral("command-line")}};
        plan.endsProgram = true;
    } else if (caps.debuggingMode) {
        plan.files = {{diagnostics, QStringLiteral("debugging-startup")},
                      {capabilities, QStringLiteral("debugging-startup")}};
    } else if (caps.capabilitiesAtStartup) {
        plan.files = {{capabilities, QStringLiteral("configured-startup")}};
    }
    return plan;
}

void storeEffectiveDiagnosticCapabilities(const FenkDiagnosticCapabilities& capabilities)
{
    g_effective = capabilities;
}

FenkDiagnosticCapabilities effectiveDiagnosticCapabilities()
{
    return g_effective;
}

QString startupDiagnosticLogsFolder()
{
    const QString standard = standardLogsFolder();
    if (!standard.isEmpty())
        return standard;
    const QString runtime = privateFolderUnder(qEnvironmentVariable("XDG_RUNTIME_DIR"),
                                               {QStringLiteral("Fenk"), QStringLiteral("logs")});
    if (!runtime.isEmpty())
        return runtime;
    return privateFolderUnder(fenkPrivateTemporaryFolder(), {QStringLiteral("logs")});
}

QJsonObject startupDiagnosticDocument(const QString& kind, const QString& reason, const QString& generatedAt,
                                      const QStringList& arguments, qint64 processId,
                                      const FenkDiagnosticCapabilities& capabilities,
                                      const QString& logsDirectory, const QJsonObject& hardware)
{
    QJsonArray flags;
    for (int i = 0; i < fenk_settings_diagnostic_command_line_flag_count(); ++i)
        flags.append(flagText(i));
    const QJsonObject caps{
        {QStringLiteral("crashDumps"), capabilities.crashDumps},
        {QStringLiteral("debuggingMode"), capabilities.debuggingMode},
        {QStringLiteral("capabilitiesAtStartup"), capabilities.capabilitiesAtStartup},
        {QStringLiteral("commandLine"), flags},
        {QStringLiteral("logsDirectory"), logsDirectory},
        {QStringLiteral("activeWindowsShell"), QStringLiteral("Qt Quick")},
        {QStringLiteral("winUI"), false},
        {QStringLiteral("juce"), false},
        {QStringLiteral("hardware"), hardware},
    };
    return QJsonObject{
        {QStringLiteral("kind"), kind},
        {QStringLiteral("reason"), reason},
        {QStringLiteral("generatedAt"), generatedAt},
        {QStringLiteral("platform"), QSysInfo::prettyProductName()},
        {QStringLiteral("shell"), QStringLiteral("Qt Quick")},
        {QStringLiteral("processId"), processId},
        {QStringLiteral("exceptionCode"), 0},
        {QStringLiteral("arguments"), QJsonArray::fromStringList(arguments)},
        {QStringLiteral("capabilities"), caps},
    };
}

QString writeStartupDiagnostic(const QString& kind, const QString& reason)
{
    const QString folder = startupDiagnosticLogsFolder();
    if (folder.isEmpty())
        return {};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The snapshot of the hardware registry joins here when it exists.
    const QJsonObject document = startupDiagnosticDocument(
        kind, reason, now.toString(Qt::ISODateWithMs), QCoreApplication::arguments(),
        QCoreApplication::applicationPid(), effectiveDiagnosticCapabilities(), folder, QJsonObject());
    const QString name = QStringLiteral("fenk-%1-%2.json").arg(kind, now.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")));
    const UniqueFd directory(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (directory.get() < 0)
        return {};
    const QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Indented);
    const QByteArray encodedName = QFile::encodeName(name);
    if (core::detail::writeFileAtomically(directory.get(), {encodedName.constData(), std::size_t(encodedName.size())},
                                          {bytes.constData(), std::size_t(bytes.size())}))
        return {};
    return QDir(folder).filePath(name);
}

QString fenkProfileSecurityStorePath(const QString& dataRoot)
{
    const QString name = QStringLiteral("profile-security.fenk");
    const QString portable = qEnvironmentVariable("FENK_PORTABLE_SETTINGS_PATH").trimmed();
    if (!portable.isEmpty())
        return QFileInfo(QFileInfo(portable).absoluteFilePath()).dir().filePath(name);
    const QString root = firstNonEmpty({dataRoot, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
                                        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation),
                                        QDir::homePath()});
    return QDir(root).filePath(name);
}

} // namespace fenk::qtquick
