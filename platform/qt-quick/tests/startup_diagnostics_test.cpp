#include "platform/qt-quick/startup_diagnostics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;

// Sets environment variables for one scope and puts the old values back.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::initializer_list<std::pair<const char*, std::optional<QByteArray>>> values)
    {
        for (const auto& [name, value] : values) {
            m_saved[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                qputenv(name.c_str(), *value);
            else
                qunsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<QByteArray>> m_saved;
};

QStringList withProgram(QStringList arguments)
{
    arguments.prepend(u"/opt/fenk/FenkQtQuick"_s);
    return arguments;
}

using Caps = FenkDiagnosticCapabilities;
using File = FenkStartupDiagnosticFile;

TEST(StartupDiagnostics, PlanFromSettingsAndFlags)
{
    const File capabilitiesByCommand{u"capabilities"_s, u"command-line"_s};
    const File diagnosticsByCommand{u"diagnostics"_s, u"command-line"_s};
    const QList<File> debuggingFiles{{u"diagnostics"_s, u"debugging-startup"_s},
                                     {u"capabilities"_s, u"debugging-startup"_s}};
    struct Case {
        const char* name;
        FenkDiagnosticSettings settings;
        QStringList arguments;
        Caps want;
        QList<File> files;
        bool ends;
    };
    const FenkDiagnosticSettings defaults{true, false, false};
    const Case kCases[] = {
        {"the settings alone", defaults, {}, {true, false, false}, {}, false},
        {"capabilities at start-up from the settings", {false, true, false}, {}, {false, false, true},
         {{u"capabilities"_s, u"configured-startup"_s}}, false},
        {"debugging mode from the settings writes both", {false, false, true}, {}, {false, true, false},
         debuggingFiles, false},
        {"--debugging turns all three on", {false, false, false}, {u"--debugging"_s}, {true, true, true},
         debuggingFiles, false},
        {"--debugging with --no-crash-dumps", defaults, {u"--debugging"_s, u"--no-crash-dumps"_s},
         {false, true, true}, debuggingFiles, false},
        {"--no-crash-dumps before --debugging still wins", defaults, {u"--no-crash-dumps"_s, u"--debugging"_s},
         {false, true, true}, debuggingFiles, false},
        {"--crash-dumps with the setting off", {false, false, false}, {u"--crash-dumps"_s}, {true, false, false},
         {}, false},
        {"both crash dump flags give off", defaults, {u"--crash-dumps"_s, u"--no-crash-dumps"_s},
         {false, false, false}, {}, false},
        {"--capabilities ends the run", defaults, {u"--capabilities"_s}, {true, false, false},
         {capabilitiesByCommand}, true},
        {"--diagnostic-dump ends the run", defaults, {u"--diagnostic-dump"_s}, {true, false, false},
         {diagnosticsByCommand}, true},
        {"--capabilities wins over --diagnostic-dump", defaults, {u"--diagnostic-dump"_s, u"--capabilities"_s},
         {true, false, false}, {capabilitiesByCommand}, true},
        {"--capabilities in debugging mode writes only its own file", defaults,
         {u"--debugging"_s, u"--capabilities"_s}, {true, true, true}, {capabilitiesByCommand}, true},
        {"flags match whole words only", defaults, {u"--capabilities=1"_s, u"--Debugging"_s},
         {true, false, false}, {}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const FenkStartupDiagnosticPlan plan = plannedStartupDiagnostics(c.settings, withProgram(c.arguments));
        EXPECT_EQ(plan.capabilities, c.want);
        EXPECT_EQ(plan.files, c.files);
        EXPECT_EQ(plan.endsProgram, c.ends);
    }
}

TEST(StartupDiagnostics, HasArgumentReadsTheCoreFlagTable)
{
    struct Case {
        const char* argument;
        int index;
        bool want;
    };
    const Case kCases[] = {
        {"--capabilities", 0, true},   {"--debugging", 1, true},     {"--diagnostic-dump", 2, true},
        {"--crash-dumps", 3, true},    {"--no-crash-dumps", 4, true}, {"--debugging", 0, false},
        {"--capabilities", 5, false},  {"--capabilities", -1, false}, {"--crash-dumps ", 3, false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(hasArgument(withProgram({QString::fromUtf8(c.argument)}), c.index), c.want)
            << c.argument << " at " << c.index;
    }
}

TEST(StartupDiagnostics, SettingsReadWithTheirDefaults)
{
    QTemporaryDir folder;
    QSettings empty(folder.filePath(u"empty.ini"_s), QSettings::IniFormat);
    const FenkDiagnosticSettings defaults = readDiagnosticSettings(empty);
    EXPECT_TRUE(defaults.crashDumpsEnabled);
    EXPECT_FALSE(defaults.capabilitiesAtStartup);
    EXPECT_FALSE(defaults.debuggingMode);

    QSettings stored(folder.filePath(u"stored.ini"_s), QSettings::IniFormat);
    stored.setValue(u"diagnostics/crashDumpsEnabled"_s, false);
    stored.setValue(u"diagnostics/capabilitiesAtStartup"_s, u"true"_s);
    stored.setValue(u"diagnostics/debuggingMode"_s, 1);
    const FenkDiagnosticSettings read = readDiagnosticSettings(stored);
    EXPECT_FALSE(read.crashDumpsEnabled);
    EXPECT_TRUE(read.capabilitiesAtStartup);
    EXPECT_TRUE(read.debuggingMode);
}

TEST(StartupDiagnostics, DocumentMembers)
{
    const QJsonObject hardware{{u"audio"_s, QJsonObject{{u"outputCount"_s, 2}}}};
    const QJsonObject document = startupDiagnosticDocument(
        u"capabilities"_s, u"command-line"_s, u"2026-12-17T12:00:00.123Z"_s,
        {u"/opt/fenk/FenkQtQuick"_s, u"--capabilities"_s}, 4242, {false, true, true}, u"/var/logs"_s, hardware);
    const QByteArray text = QJsonDocument(document).toJson(QJsonDocument::Indented);
    // Qt's indented form: members in alphabetical order, four spaces.
    EXPECT_TRUE(text.startsWith("{\n    \"arguments\": [\n        \"/opt/fenk/FenkQtQuick\",\n")) << text.constData();
    EXPECT_EQ(document.keys(), QStringList({u"arguments"_s, u"capabilities"_s, u"exceptionCode"_s, u"generatedAt"_s,
                                            u"kind"_s, u"platform"_s, u"processId"_s, u"reason"_s, u"shell"_s}));
    EXPECT_EQ(document.value(u"kind"_s), u"capabilities"_s);
    EXPECT_EQ(document.value(u"reason"_s), u"command-line"_s);
    EXPECT_EQ(document.value(u"generatedAt"_s), u"2026-12-17T12:00:00.123Z"_s);
    EXPECT_EQ(document.value(u"shell"_s), u"Qt Quick"_s);
    EXPECT_EQ(document.value(u"processId"_s).toInteger(), 4242);
    EXPECT_TRUE(document.value(u"processId"_s).isDouble());
    EXPECT_EQ(document.value(u"exceptionCode"_s).toInt(-1), 0);
    EXPECT_FALSE(document.value(u"platform"_s).toString().isEmpty());
    const QJsonObject caps = document.value(u"capabilities"_s).toObject();
    EXPECT_EQ(caps.value(u"crashDumps"_s), false);
    EXPECT_EQ(caps.value(u"debuggingMode"_s), true);
    EXPECT_EQ(caps.value(u"capabilitiesAtStartup"_s), true);
    EXPECT_EQ(caps.value(u"commandLine"_s).toArray(),
              QJsonArray({u"--capabilities"_s, u"--debugging"_s, u"--diagnostic-dump"_s, u"--crash-dumps"_s,
                          u"--no-crash-dumps"_s}));
    EXPECT_EQ(caps.value(u"logsDirectory"_s), u"/var/logs"_s);
    EXPECT_EQ(caps.value(u"activeWindowsShell"_s), u"Qt Quick"_s);
    EXPECT_EQ(caps.value(u"winUI"_s), false);
    EXPECT_EQ(caps.value(u"juce"_s), false);
    EXPECT_EQ(caps.value(u"hardware"_s).toObject(), hardware);
}

mode_t modeOf(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_mode & 07777;
}

// Where the logs folder goes. As root, permissions do not stop a folder
// from being made, so an unusable data location is one below a file.
TEST(StartupDiagnostics, LogsFolderAndItsPrivateFallbacks)
{
    const QString uidFolder = u"fenk-%1"_s.arg(::geteuid());
    struct Case {
        const char* name;
        bool dataUsable;
        // Mode of $XDG_RUNTIME_DIR; 0 leaves it unset.
        mode_t runtimeMode;
        std::function<void(const QString& tmp)> prepareTmp;
        // Relative to the row's folder; empty for no usable folder.
        std::function<QString(const QString& root)> want;
    };
    const Case kCases[] = {
        {"the data location's logs folder", true, 0700, {},
         [](const QString&) {
             return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u"/logs"_s;
         }},
        {"an unusable data location falls back to the private runtime folder", false, 0700, {},
         [](const QString& root) { return root + u"/runtime/Fenk/logs"_s; }},
        {"a runtime folder open to others is passed over", false, 0755, {},
         [&](const QString& root) { return root + u"/tmp/"_s + uidFolder + u"/logs"_s; }},
        {"without a runtime folder the temporary folder gets a private one", false, 0, {},
         [&](const QString& root) { return root + u"/tmp/"_s + uidFolder + u"/logs"_s; }},
        {"an existing private folder is used again", false, 0,
         [&](const QString& tmp) { QDir().mkpath(tmp + u'/' + uidFolder); ::chmod(QFile::encodeName(tmp + u'/' + uidFolder).constData(), 0700); },
         [&](const QString& root) { return root + u"/tmp/"_s + uidFolder + u"/logs"_s; }},
        {"a link placed under the private name is refused", false, 0,
         [&](const QString& tmp) {
             QDir().mkpath(tmp + u"/elsewhere"_s);
             ::chmod(QFile::encodeName(tmp + u"/elsewhere"_s).constData(), 0700);
             QFile::link(tmp + u"/elsewhere"_s, tmp + u'/' + uidFolder);
         },
         [](const QString&) { return QString(); }},
        {"a folder others can enter is refused", false, 0,
         [&](const QString& tmp) {
             QDir().mkpath(tmp + u'/' + uidFolder);
             ::chmod(QFile::encodeName(tmp + u'/' + uidFolder).constData(), 0755);
         },
         [](const QString&) { return QString(); }},
        {"a folder owned by another user is refused", false, 0,
         [&](const QString& tmp) {
             QDir().mkpath(tmp + u'/' + uidFolder);
             const QByteArray path = QFile::encodeName(tmp + u'/' + uidFolder);
             ::chmod(path.constData(), 0700);
             if (::geteuid() == 0) {
                 EXPECT_EQ(::chown(path.constData(), 65534, 65534), 0);
             }
         },
         [](const QString&) { return QString(); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "a folder owned by another user is refused" && ::geteuid() != 0)
            continue; // only root can give a folder away; the other rows still run
        QTemporaryDir root;
        const QString tmp = root.filePath(u"tmp"_s);
        QDir().mkpath(tmp);
        QFile blocker(root.filePath(u"file"_s));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString data = c.dataUsable ? root.filePath(u"data"_s) : root.filePath(u"file/data"_s);
        const QString runtime = root.filePath(u"runtime"_s);
        if (c.runtimeMode != 0) {
            QDir().mkpath(runtime);
            ::chmod(QFile::encodeName(runtime).constData(), c.runtimeMode);
        }
        if (c.prepareTmp)
            c.prepareTmp(tmp);
        const ScopedEnvironment environment{
            {"XDG_DATA_HOME", data.toUtf8()},
            {"XDG_RUNTIME_DIR", c.runtimeMode != 0 ? std::optional<QByteArray>(runtime.toUtf8()) : std::nullopt},
            {"TMPDIR", tmp.toUtf8()},
        };
        const QString got = startupDiagnosticLogsFolder();
        EXPECT_EQ(got, c.want(root.path()));
        if (!got.isEmpty() && !c.dataUsable) {
            EXPECT_EQ(modeOf(got), mode_t(0700));
            EXPECT_EQ(modeOf(QFileInfo(got).path()), mode_t(0700));
        }
        if (c.dataUsable) {
            EXPECT_TRUE(QFileInfo(got).isDir());
        }
    }
}

TEST(StartupDiagnostics, WritesTheFileIntoTheLogsFolder)
{
    QTemporaryDir root;
    const ScopedEnvironment environment{{"XDG_DATA_HOME", root.filePath(u"data"_s).toUtf8()}};
    storeEffectiveDiagnosticCapabilities({false, true, true});
    const QString path = writeStartupDiagnostic(u"diagnostics"_s, u"debugging-startup"_s);
    ASSERT_FALSE(path.isEmpty());
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u"/logs"_s;
    EXPECT_EQ(QFileInfo(path).path(), folder);
    EXPECT_TRUE(QRegularExpression(u"^fenk-diagnostics-\\d{8}-\\d{6}-\\d{3}\\.json$"_s)
                    .match(QFileInfo(path).fileName())
                    .hasMatch())
        << path.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject document = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(document.value(u"kind"_s), u"diagnostics"_s);
    EXPECT_EQ(document.value(u"reason"_s), u"debugging-startup"_s);
    EXPECT_EQ(document.value(u"processId"_s).toInteger(), qint64(::getpid()));
    const QJsonObject caps = document.value(u"capabilities"_s).toObject();
    EXPECT_EQ(caps.value(u"crashDumps"_s), false);
    EXPECT_EQ(caps.value(u"debuggingMode"_s), true);
    EXPECT_EQ(caps.value(u"logsDirectory"_s), folder);
    // The atomic save leaves nothing else behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList(QFileInfo(path).fileName()));
}

TEST(StartupDiagnostics, NoUsableFolderWritesNothing)
{
    QTemporaryDir root;
    QFile blocker(root.filePath(u"file"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const ScopedEnvironment environment{{"XDG_DATA_HOME", root.filePath(u"file/data"_s).toUtf8()},
                                        {"XDG_RUNTIME_DIR", std::nullopt},
                                        {"TMPDIR", root.filePath(u"file/tmp"_s).toUtf8()}};
    EXPECT_EQ(writeStartupDiagnostic(u"capabilities"_s, u"command-line"_s), QString());
}

TEST(StartupDiagnostics, ProfileSecurityStorePath)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> portable;
        QString root;
        std::function<QString()> want;
    };
    const Case kCases[] = {
        {"beside the portable settings document, blanks trimmed", QByteArray("  /srv/show/fenk.json \t"),
         u"/data/root"_s, [] { return u"/srv/show/profile-security.fenk"_s; }},
        {"in the given root", std::nullopt, u"/data/root"_s, [] { return u"/data/root/profile-security.fenk"_s; }},
        {"a blank portable path counts as unset", QByteArray("   "), u"/data/root"_s,
         [] { return u"/data/root/profile-security.fenk"_s; }},
        {"an empty root uses the application data location", std::nullopt, QString(),
         [] {
             return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/profile-security.fenk"_s;
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ScopedEnvironment environment{{"FENK_PORTABLE_SETTINGS_PATH", c.portable}};
        EXPECT_EQ(fenkProfileSecurityStorePath(c.root), c.want());
    }
}

} // namespace
} // namespace fenk::qtquick
