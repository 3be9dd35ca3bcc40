#include "platform/qt-quick/command_line.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;

QStringList withProgram(QStringList arguments)
{
    arguments.prepend(u"/opt/fenk/FenkQtQuick"_s);
    return arguments;
}

TEST(CommandLine, ToolModeTakesOnlyAnExactFirstWord)
{
    struct Case {
        const char* name;
        QStringList arguments;
        bool want;
    };
    const Case kCases[] = {
        {"data first", {u"data"_s, u"stats"_s}, true},
        {"capabilities first", {u"capabilities"_s}, true},
        {"Data in other case starts the normal program", {u"Data"_s}, false},
        {"-data with a dash starts the normal program", {u"-data"_s}, false},
        {"--capabilities is the diagnostics flag, not the tool", {u"--capabilities"_s}, false},
        {"data in second place starts the normal program", {u"--debugging"_s, u"data"_s}, false},
        {"no arguments", {}, false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(toolModeSelected(withProgram(c.arguments)), c.want) << c.name;
}

TEST(CommandLine, SessionVaultCommandOnlyInFirstPlace)
{
    struct Case {
        const char* name;
        QStringList arguments;
        bool want;
    };
    const Case kCases[] = {
        {"first place", {u"--session-vault"_s, u"request.json"_s}, true},
        {"second place is no vault command", {u"--debugging"_s, u"--session-vault"_s, u"request.json"_s}, false},
        {"the window word is another mode", {u"--session-vault-window"_s}, false},
        {"no arguments", {}, false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(sessionVaultCommandSelected(withProgram(c.arguments)), c.want) << c.name;
}

TEST(CommandLine, RepairInspectionTakesTheFirstFolder)
{
    struct Case {
        const char* name;
        QStringList arguments;
        std::optional<QString> want;
    };
    const Case kCases[] = {
        {"two folders: the first is inspected",
         {u"--inspect-update-repair=/srv/one"_s, u"--inspect-update-repair=/srv/two"_s},
         u"/srv/one"_s},
        {"a relative folder is made absolute", {u"--inspect-update-repair=repair"_s}, u"/work/here/repair"_s},
        {"no option", {u"--debugging"_s}, std::nullopt},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(updateRepairInspectionFolder(withProgram(c.arguments), u"/work/here"_s), c.want) << c.name;
}

struct ScanCase {
    const char* name;
    QStringList arguments;
    bool updateTestReadyOnly;
    std::function<void(const FenkStartupOptions&)> check;
};

TEST(CommandLine, OptionScanValuesDefaultsAndPrecedence)
{
    const ScanCase kCases[] = {
        {"defaults", {}, false,
         [](const FenkStartupOptions& o) {
             EXPECT_EQ(o.showSurface, u"main"_s);
             EXPECT_EQ(o.uiSmokeDelayMs, 1200);
             EXPECT_EQ(o.recordingSmokeDurationSeconds, 10);
             EXPECT_EQ(o.commandLabelSmoke, u"text"_s);
             EXPECT_TRUE(o.uiSmoke.isEmpty());
             EXPECT_FALSE(o.showThemeEditor);
             EXPECT_TRUE(o.environmentChanges.isEmpty());
         }},
        {"the manual update test's ready-only flag makes updates the default surface", {}, true,
         [](const FenkStartupOptions& o) { EXPECT_EQ(o.showSurface, u"updates"_s); }},
        {"a later show surface still replaces the updates default", {u"--show-surface=library"_s}, true,
         [](const FenkStartupOptions& o) { EXPECT_EQ(o.showSurface, u"library"_s); }},
        {"an empty UI smoke path is no smoke", {u"--ui-smoke="_s}, false,
         [](const FenkStartupOptions& o) { EXPECT_TRUE(o.uiSmoke.isEmpty()); }},
        {"a UI smoke path is made absolute", {u"--ui-smoke=shots/ui.png"_s}, false,
         [](const FenkStartupOptions& o) { EXPECT_EQ(o.uiSmoke, u"/tmp/shots/ui.png"_s); }},
        {"UI smoke delay abc clamps up to 250", {u"--ui-smoke-delay=abc"_s}, false,
         [](const FenkStartupOptions& o) { EXPECT_EQ(o.uiSmokeDelayMs, 250); }},
        {"UI smoke delay 10 clamps up to 250", {u"--ui-smoke-delay=10"_s}, false,
         [](const FenkStartupOptions& o) { EXPECT_EQ(o.uiSmokeDelayMs, 250); }},
        {"UI smoke delay 99999 clamps down to 15000", {u"--ui-smoke-delay=99999"_s}, false,
         [](const FenkStartupOptions& o) { EXPECT_EQ(o.uiSmokeDelayMs, 15000); }},
        {"UI smoke delay inside the range is kept", {u"--ui-smoke-delay=400"_s}, false,
         [](const FenkStartupOptions& o) { EXPECT_EQ(o.uiSmokeDelayMs, 400); }},
        {"UI smoke delay beyond 32 bits counts as 0", {u"--ui-smoke-delay=4294967696"_s}, false,
         [](const FenkStartupOptions& o) { EXPECT_EQ(o.uiSmokeDelayMs, 250); }},
        {"recording duration 0 gives 1", {u"--recording-smoke-duration-seconds=0"_s}, false,
         [](const FenkStartupOptions& o) { EXPECT_EQ(o.recordingSmokeDurationSeconds, 1); }},
        {"recording duration 7200 gives 3600", {u"--recording-smoke-duration-seconds=7200"_s}, false,
         [](const FenkStartupOptions& o) { EXPECT_EQ(o.recordingSmokeDurationSeconds, 3600); }},
        {"recording duration x gives 1", {u"--recording-smoke-duration-seconds=x"_s}, false,
         [](const FenkStartupOptions& o) { EXPECT_EQ(o.recordingSmokeDurationSeconds, 1); }},
        {"show surface is trimmed and lower-cased", {u"--show-surface= Profiles "_s}, false,
         [](const FenkStartupOptions& o) { EXPECT_EQ(o.showSurface, u"profiles"_s); }},
        {"a later value replaces an earlier one", {u"--show-surface=library"_s, u"--show-surface=music"_s}, false,
         [](const FenkStartupOptions& o) { EXPECT_EQ(o.showSurface, u"music"_s); }},
        {"the theme editor then a surface: the surface, editor still requested",
         {u"--show-theme-editor"_s, u"--show-surface=library"_s}, false,
         [](const FenkStartupOptions& o) {
             EXPECT_EQ(o.showSurface, u"library"_s);
             EXPECT_TRUE(o.showThemeEditor);
         }},
        {"a surface then the theme editor: the editor surface",
         {u"--show-surface=library"_s, u"--show-theme-editor"_s}, false,
         [](const FenkStartupOptions& o) {
             EXPECT_EQ(o.showSurface, u"theme-editor"_s);
             EXPECT_TRUE(o.showThemeEditor);
         }},
        {"loopback then LAN leaves only the LAN variable", {u"--remote-loopback"_s, u"--remote-lan"_s}, false,
         [](const FenkStartupOptions& o) {
             const QList<FenkEnvironmentChange> want{{"FENK_REMOTE_LOOPBACK", QByteArray("1")},
                                                     {"FENK_REMOTE_LOOPBACK", std::nullopt},
                                                     {"FENK_REMOTE_LAN", QByteArray("1")}};
             EXPECT_EQ(o.environmentChanges, want);
         }},
        {"LAN then loopback leaves both", {u"--remote-lan"_s, u"--remote-loopback"_s}, false,
         [](const FenkStartupOptions& o) {
             const QList<FenkEnvironmentChange> want{{"FENK_REMOTE_LOOPBACK", std::nullopt},
                                                     {"FENK_REMOTE_LAN", QByteArray("1")},
                                                     {"FENK_REMOTE_LOOPBACK", QByteArray("1")}};
             EXPECT_EQ(o.environmentChanges, want);
         }},
        {"a relative media smoke name joins the working folder", {u"--media-smoke=song.cdg.zip"_s}, false,
         [](const FenkStartupOptions& o) { EXPECT_EQ(o.mediaSmoke, u"/tmp/song.cdg.zip"_s); }},
        {"an absolute media smoke path is kept", {u"--media-smoke=/srv/media/a b.mp4"_s}, false,
         [](const FenkStartupOptions& o) { EXPECT_EQ(o.mediaSmoke, u"/srv/media/a b.mp4"_s); }},
        {"raw values keep their blanks", {u"--theme-smoke= lcars "_s, u"--theme-smoke-mode=dark"_s}, false,
         [](const FenkStartupOptions& o) {
             EXPECT_EQ(o.themeSmoke, u" lcars "_s);
             EXPECT_EQ(o.themeSmokeMode, u"dark"_s);
         }},
        {"text values are trimmed", {u"--settings-smoke-expect=  Friday DJ "_s}, false,
         [](const FenkStartupOptions& o) { EXPECT_EQ(o.settingsSmokeExpect, u"Friday DJ"_s); }},
        {"a blank command label keeps the default", {u"--command-label-smoke=  "_s}, false,
         [](const FenkStartupOptions& o) { EXPECT_EQ(o.commandLabelSmoke, u"text"_s); }},
        {"numeric media smoke values stay text", {u"--media-smoke-singer-count= 12x "_s}, false,
         [](const FenkStartupOptions& o) { EXPECT_EQ(o.mediaSmokeSingerCount, u"12x"_s); }},
        {"stream only turns both stream switches on", {u"--diagnostics-stdout-only"_s}, false,
         [](const FenkStartupOptions& o) {
             EXPECT_TRUE(o.diagnosticStream);
             EXPECT_TRUE(o.diagnosticStreamOnly);
         }},
        {"stream alone", {u"--diagnostic-stream"_s}, false,
         [](const FenkStartupOptions& o) {
             EXPECT_TRUE(o.diagnosticStream);
             EXPECT_FALSE(o.diagnosticStreamOnly);
         }},
        {"words match case-sensitively", {u"--Show-Surface=library"_s, u"--REMOTE-LAN"_s}, false,
         [](const FenkStartupOptions& o) {
             EXPECT_EQ(o.showSurface, u"main"_s);
             EXPECT_TRUE(o.environmentChanges.isEmpty());
         }},
        {"the program path is not an option", {}, false,
         [](const FenkStartupOptions& o) { EXPECT_FALSE(o.showThemeEditor); }},
        {"switches of the media smoke", {u"--media-smoke-adjustment-stress"_s, u"--media-smoke-resume-existing"_s},
         false,
         [](const FenkStartupOptions& o) {
             EXPECT_TRUE(o.mediaSmokeAdjustmentStress);
             EXPECT_TRUE(o.mediaSmokeResumeExisting);
             EXPECT_FALSE(o.mediaSmokeFullPerformance);
         }},
    };
    for (const ScanCase& c : kCases) {
        SCOPED_TRACE(c.name);
        c.check(scannedStartupOptions(withProgram(c.arguments), u"/tmp"_s, c.updateTestReadyOnly));
    }
}

TEST(CommandLine, ProgramPathIsNeverScanned)
{
    const FenkStartupOptions o = scannedStartupOptions({u"--show-theme-editor"_s}, u"/tmp"_s, false);
    EXPECT_FALSE(o.showThemeEditor);
}

TEST(CommandLine, SessionTraceVariablesFollowTheStreamSwitches)
{
    FenkStartupOptions both;
    both.diagnosticStream = true;
    both.diagnosticStreamOnly = true;
    const QList<FenkEnvironmentChange> want{{"FENK_SESSION_TRACE_STDOUT", QByteArray("1")},
                                            {"FENK_SESSION_TRACE_STDOUT_ONLY", QByteArray("1")}};
    EXPECT_EQ(sessionTraceEnvironment(both), want);
    EXPECT_TRUE(sessionTraceEnvironment(FenkStartupOptions{}).isEmpty());
}

TEST(CommandLine, ServerWords)
{
    struct Case {
        const char* name;
        QStringList arguments;
        bool start;
        std::optional<int> port;
        QStringList warnings;
    };
    const Case kCases[] = {
        {"port then queue", {u"--remote-port=8080"_s, u"--remote-queue"_s}, true, 8080, {}},
        {"queue then port: the server starts after the whole scan", {u"--remote-queue"_s, u"--remote-port=8080"_s},
         true, 8080, {}},
        {"a port alone does not start the server", {u"--remote-port=9000"_s}, false, 9000, {}},
        {"70000 clamps to 65535", {u"--remote-port=70000"_s}, false, 65535, {}},
        {"the last port holds", {u"--remote-port=8080"_s, u"--remote-port=8081"_s}, false, 8081, {}},
        {"letters keep the stored port and warn", {u"--remote-port=abc"_s}, false, std::nullopt,
         {u"Ignoring \"--remote-port=abc\": the song-request port must be a whole number from 1 to 65535; "
          "the stored port is kept"_s}},
        {"0 keeps the stored port and warns", {u"--remote-port=0"_s}, false, std::nullopt,
         {u"Ignoring \"--remote-port=0\": the song-request port must be a whole number from 1 to 65535; "
          "the stored port is kept"_s}},
        {"a negative port keeps the stored port and warns", {u"--remote-port=-5"_s}, false, std::nullopt,
         {u"Ignoring \"--remote-port=-5\": the song-request port must be a whole number from 1 to 65535; "
          "the stored port is kept"_s}},
        {"a bad port after a good one keeps the good one", {u"--remote-port=8080"_s, u"--remote-port=x"_s}, false,
         8080,
         {u"Ignoring \"--remote-port=x\": the song-request port must be a whole number from 1 to 65535; "
          "the stored port is kept"_s}},
        {"1 is the lowest port", {u"--remote-port=1"_s}, false, 1, {}},
        {"an empty port is not given", {u"--remote-port="_s}, false, std::nullopt, {}},
        {"no words", {u"--debugging"_s}, false, std::nullopt, {}},
        {"the queue word is exact", {u"--remote-queue=yes"_s}, false, std::nullopt, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const FenkServerWords words = scannedServerWords(withProgram(c.arguments));
        EXPECT_EQ(words.startRemoteQueue, c.start);
        EXPECT_EQ(words.port, c.port);
        EXPECT_EQ(words.warnings, c.warnings);
    }
}

} // namespace
} // namespace fenk::qtquick
