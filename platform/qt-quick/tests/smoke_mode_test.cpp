// Smoke selection and isolation: the plan as a table, and real child
// processes for what the entry does with it.
#include "child_program.h"

#include "platform/qt-quick/command_line.h"
#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/smoke_mode.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

namespace {

using namespace fenk::qtquick;
using namespace fenk::qtquick::test;
using namespace Qt::Literals::StringLiterals;

const QString kProgram = QString::fromUtf8(FENK_PROGRAM);
const QString kShell = QString::fromUtf8(FENK_TEST_SHELL);

FenkSmokeIsolationPlan planFor(const QStringList& words)
{
    return plannedSmokeIsolation(scannedStartupOptions(QStringList{u"FenkQtQuick"_s} + words, u"/work"_s, false));
}

std::optional<QByteArray> valueOf(const FenkSmokeIsolationPlan& plan, const char* name)
{
    for (const FenkEnvironmentChange& change : plan.environment) {
        if (change.name == name)
            return change.value;
    }
    return std::nullopt;
}

TEST(SmokeSelection, TheUiSmokeImagePlacesTheWholeRunBesideIt)
{
    const FenkSmokeIsolationPlan plan = planFor({u"--ui-smoke=t/a/x.png"_s});
    EXPECT_TRUE(plan.smokeRun);
    EXPECT_FALSE(plan.realMedia);
    EXPECT_FALSE(plan.preserved);
    EXPECT_TRUE(uiSmokeModeFor(plan));
    EXPECT_EQ(plan.settingsDirectory, u"/work/t/a/.fenk-ui-smoke-settings"_s);
    const QList<FenkEnvironmentChange> want = {
        {"FENK_SMOKE_AUDIO_MUTED", QByteArray("1")},
        {"FENK_PORTABLE_SETTINGS_PATH", QByteArray("/work/t/a/.fenk-ui-smoke-settings/fenk.json")},
        {"FENK_UI_SMOKE_DATA_ROOT", QByteArray("/work/t/a/.fenk-ui-smoke-settings/data")},
        {"FENK_REMOTE_LOOPBACK", QByteArray("1")},
    };
    EXPECT_EQ(plan.environment, want);
}

TEST(SmokeSelection, OnlyAReportPathMakesASmokeRun)
{
    for (const QStringList& words : {QStringList{}, QStringList{u"--media-smoke-audio=/m/a.mp3"_s},
                                     QStringList{u"--workflow-scenario=lyrics-pacing"_s},
                                     QStringList{u"--media-smoke-resume-existing"_s}, QStringList{u"--ui-smoke="_s}}) {
        SCOPED_TRACE(words.join(u' ').toStdString());
        const FenkSmokeIsolationPlan plan = planFor(words);
        EXPECT_FALSE(plan.smokeRun);
        EXPECT_FALSE(uiSmokeModeFor(plan));
        EXPECT_TRUE(plan.settingsDirectory.isEmpty());
        EXPECT_TRUE(plan.environment.isEmpty());
    }
}

struct ChoiceCase {
    const char* name;
    QStringList words;
    bool realMedia;
    bool preserved;
};

TEST(SmokeSelection, RealMediaAndPreservedState)
{
    const ChoiceCase kCases[] = {
        {"plain UI smoke", {u"--ui-smoke=/r/x.png"_s}, false, false},
        {"media smoke plays real media", {u"--media-smoke=/r/m.json"_s}, true, false},
        {"lyrics-pacing", {u"--workflow-smoke=/r/w.json"_s, u"--workflow-scenario=lyrics-pacing"_s}, true, false},
        {"mock-show exactly", {u"--workflow-smoke=/r/w.json"_s, u"--workflow-scenario=mock-show"_s}, true, false},
        {"mock-show with more text", {u"--workflow-smoke=/r/w.json"_s, u"--workflow-scenario=mock-show-x"_s}, false,
         false},
        {"any zip- scenario", {u"--workflow-smoke=/r/w.json"_s, u"--workflow-scenario=zip-anything"_s}, true, false},
        {"case matters", {u"--workflow-smoke=/r/w.json"_s, u"--workflow-scenario=Zip-anything"_s}, false, false},
        {"restart- keeps and plays", {u"--workflow-smoke=/r/w.json"_s, u"--workflow-scenario=restart-x"_s}, true, true},
        {"startup-window-verify- keeps",
         {u"--workflow-smoke=/r/w.json"_s, u"--workflow-scenario=startup-window-verify-a"_s}, false, true},
        {"a -recovery-verify scenario keeps",
         {u"--workflow-smoke=/r/w.json"_s, u"--workflow-scenario=queue-recovery-verify"_s}, false, true},
        {"partners-verify keeps", {u"--workflow-smoke=/r/w.json"_s, u"--workflow-scenario=partners-verify"_s}, false,
         true},
        {"resume existing keeps", {u"--media-smoke=/r/m.json"_s, u"--media-smoke-resume-existing"_s}, true, true},
        {"expect without set keeps", {u"--ui-smoke=/r/x.png"_s, u"--settings-smoke-expect=Ann"_s}, false, true},
        {"expect with set wipes",
         {u"--ui-smoke=/r/x.png"_s, u"--settings-smoke-expect=Ann"_s, u"--settings-smoke-set=Ann"_s}, false, false},
        {"window mode with a restart image keeps", {u"--ui-smoke=/r/restart.png"_s, u"--window-mode-smoke=maximized"_s},
         false, true},
        {"window mode with a restarted image wipes",
         {u"--ui-smoke=/r/restarted.png"_s, u"--window-mode-smoke=maximized"_s}, false, false},
        {"a restart image without a window mode wipes", {u"--ui-smoke=/r/restart.png"_s}, false, false},
    };
    for (const ChoiceCase& row : kCases) {
        SCOPED_TRACE(row.name);
        const FenkSmokeIsolationPlan plan = planFor(row.words);
        ASSERT_TRUE(plan.smokeRun);
        EXPECT_EQ(plan.realMedia, row.realMedia);
        EXPECT_EQ(valueOf(plan, "FENK_REAL_MEDIA_SMOKE").has_value(), row.realMedia);
        EXPECT_EQ(uiSmokeModeFor(plan), !row.realMedia);
        EXPECT_EQ(plan.preserved, row.preserved);
    }
}

TEST(SmokeSelection, TheWorkflowReportAnchorsAndTheMediaOptionsAreForwardedInOrder)
{
    const FenkSmokeIsolationPlan plan = planFor({
        u"--ui-smoke=/r/ui/x.png"_s,
        u"--workflow-smoke=/r/flow/w.json"_s,
        u"--media-smoke-singer=  Ann "_s,
        u"--media-smoke-audio=/m/a.mp3"_s,
        u"--media-smoke-full-performance"_s,
        u"--media-smoke-rotation-count=3"_s,
    });
    EXPECT_EQ(plan.settingsDirectory, u"/r/flow/.fenk-ui-smoke-settings"_s);
    QList<QByteArray> names;
    for (const FenkEnvironmentChange& change : plan.environment)
        names.append(change.name);
    const QList<QByteArray> want = {"FENK_SMOKE_AUDIO_MUTED",         "FENK_WORKFLOW_SMOKE",
                                    "FENK_PORTABLE_SETTINGS_PATH",    "FENK_UI_SMOKE_DATA_ROOT",
                                    "FENK_REMOTE_LOOPBACK",           "FENK_MEDIA_SMOKE_AUDIO",
                                    "FENK_MEDIA_SMOKE_ROTATION_COUNT", "FENK_MEDIA_SMOKE_SINGER",
                                    "FENK_MEDIA_SMOKE_FULL_PERFORMANCE"};
    EXPECT_EQ(names, want);
    EXPECT_EQ(valueOf(plan, "FENK_MEDIA_SMOKE_SINGER"), QByteArray("Ann"));
    EXPECT_EQ(valueOf(plan, "FENK_MEDIA_SMOKE_AUDIO"), QByteArray("/m/a.mp3"));
}

TEST(SmokeSelection, FailureCollectorFixtureWriterAndPlayingDecks)
{
    QStringList failures;
    FenkSmokeFailureCollector collector(failures);
    collector.check(true, u"load-removes-queue-entry"_s);
    collector.check(false, u"finish-stops-playback"_s);
    collector.check(false, u"status:idle"_s);
    EXPECT_EQ(failures.join(u','), u"finish-stops-playback,status:idle"_s);

    QTemporaryDir folder;
    const QString path = folder.filePath(u"native-session.json"_s);
    const QJsonObject document{{u"version"_s, 1}, {u"singers"_s, QJsonArray{u"Ann"_s}}};
    ASSERT_TRUE(writeSmokeFixture(path, document));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_EQ(bytes, QJsonDocument(document).toJson(QJsonDocument::Indented));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_FALSE(writeSmokeFixture(folder.filePath(u"missing/native-session.json"_s), document));

    for (const char* status : {"playing", "fadingIn"})
        EXPECT_TRUE(fillerDeckPlaying(QString::fromLatin1(status))) << status;
    for (const char* status : {"idle", "fadingOut", "Playing", ""})
        EXPECT_FALSE(fillerDeckPlaying(QString::fromLatin1(status))) << status;
}

TEST(SmokeSelection, WaitForMediaWorkGivesUpAfterAboutTenSeconds)
{
    FenkQtQuickOperatorState state;
    // The start-up write of the portable settings document runs first.
    ASSERT_TRUE(waitForMediaWork(state));
    auto release = std::make_shared<std::atomic<bool>>(false);
    struct ReleaseAtExit {
        std::shared_ptr<std::atomic<bool>> flag;
        ~ReleaseAtExit() { *flag = true; }
    } releaseAtExit{release};
    state.runMediaCheck(
        [release] {
            while (!*release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return QVariantMap();
        },
        {}, FenkMediaWorkQueue::General, std::make_shared<std::atomic<bool>>(false));
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(waitForMediaWork(state));
    EXPECT_GE(timer.elapsed(), 9999);
    EXPECT_LT(timer.elapsed(), 11500);
    *release = true;
    timer.restart();
    EXPECT_TRUE(waitForMediaWork(state));
    EXPECT_LT(timer.elapsed(), 2000);
}

// --- the entry with real child processes ------------------------------------

QStringList filesBelow(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(folder).relativeFilePath(it.next()));
    found.sort();
    return found;
}

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept\n");
}

TEST(SmokeIsolation, AUiSmokeRunKeepsSettingsAndDataInItsDirectory)
{
    ChildDesk desk;
    const QString smokeDirectory = desk.root() + u"/a/.fenk-ui-smoke-settings"_s;
    const ChildRun run = runChild(kShell, {u"--ui-smoke="_s + desk.root() + u"/a/x.png"_s}, desk.environment());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.errText().toStdString();
    EXPECT_TRUE(run.errText().contains(u"test window uiSmokeMode true smokeAudioMuted true"_s))
        << run.errText().toStdString();
    const QStringList files = filesBelow(smokeDirectory);
    EXPECT_TRUE(files.contains(u".fenk-ui-smoke-owner"_s)) << files.join(u' ').toStdString();
    // The settings of the run are an INI file under the smoke application name.
    EXPECT_TRUE(files.contains(u"Ostrand Digital/Fenk Karaoke UI Smoke.ini"_s)) << files.join(u' ').toStdString();
    // The portable document and the session trace follow the two variables.
    EXPECT_TRUE(files.contains(u"fenk.json"_s)) << files.join(u' ').toStdString();
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [](const QString& f) { return f.startsWith(u"data/logs/session-"_s); }))
        << files.join(u' ').toStdString();
    // The operator's own places stay untouched.
    EXPECT_TRUE(filesBelow(desk.path("config")).isEmpty()) << filesBelow(desk.path("config")).join(u' ').toStdString();
    EXPECT_TRUE(filesBelow(desk.path("data")).isEmpty()) << filesBelow(desk.path("data")).join(u' ').toStdString();

    // The next run wipes what the last one left, unless a rule keeps it.
    touch(smokeDirectory + u"/left-over"_s);
    ASSERT_EQ(runChild(kShell, {u"--ui-smoke="_s + desk.root() + u"/a/y.png"_s}, desk.environment()).exitCode, 0);
    EXPECT_FALSE(QFile::exists(smokeDirectory + u"/left-over"_s));
    touch(smokeDirectory + u"/left-over"_s);
    ASSERT_EQ(runChild(kShell, {u"--ui-smoke="_s + desk.root() + u"/a/restart.png"_s, u"--window-mode-smoke=windowed"_s},
                       desk.environment())
                  .exitCode,
              0);
    EXPECT_TRUE(QFile::exists(smokeDirectory + u"/left-over"_s));
}

TEST(SmokeIsolation, AMediaOptionAloneIsANormalStart)
{
    ChildDesk desk;
    const ChildRun run = runChild(kShell, {u"--media-smoke-audio="_s + desk.root() + u"/m/a.mp3"_s}, desk.environment());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.errText().toStdString();
    EXPECT_TRUE(run.errText().contains(u"test window uiSmokeMode false smokeAudioMuted false"_s))
        << run.errText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(desk.root() + u"/m/.fenk-ui-smoke-settings"_s));
    EXPECT_TRUE(QFileInfo::exists(desk.path("data") + u"/Ostrand Digital/Fenk Karaoke/logs"_s));
}

struct RefusalCase {
    const char* name;
    // Prepares the place of the smoke directory below the run's folder.
    std::function<void(const ChildDesk&, const QString& runFolder)> prepare;
};

TEST(SmokeIsolation, ADirectoryTheRunDidNotMakeOrCannotMakeEndsWithTwo)
{
    const RefusalCase kCases[] = {
        {"a link to a folder of files (with a marker, even)",
         [](const ChildDesk& desk, const QString& runFolder) {
             const QString target = desk.root() + u"/precious"_s;
             touch(target + u"/song.kfn"_s);
             touch(target + u"/.fenk-ui-smoke-owner"_s);
             QDir().mkpath(runFolder);
             QFile::link(target, runFolder + u"/.fenk-ui-smoke-settings"_s);
         }},
        {"a folder someone put there without the marker",
         [](const ChildDesk&, const QString& runFolder) { touch(runFolder + u"/.fenk-ui-smoke-settings/song.kfn"_s); }},
        {"a folder of another user",
         [](const ChildDesk& desk, const QString& runFolder) {
             QDir().mkpath(runFolder);
             desk.openToEveryone();
             const QString directory = runFolder + u"/.fenk-ui-smoke-settings"_s;
             ASSERT_EQ(QProcess::execute(u"setpriv"_s, {u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s,
                                                         u"sh"_s, u"-c"_s,
                                                         u"mkdir \"$0\" && echo x > \"$0/.fenk-ui-smoke-owner\" && echo x > \"$0/song.kfn\""_s,
                                                         directory}),
                       0);
         }},
        {"a file where the folder of the image should be",
         [](const ChildDesk&, const QString& runFolder) {
             touch(runFolder + u"/song.kfn"_s);
             QFile::rename(runFolder + u"/song.kfn"_s, runFolder + u"/file"_s);
         }},
    };
    for (const RefusalCase& row : kCases) {
        SCOPED_TRACE(row.name);
        ChildDesk desk;
        const QString runFolder = desk.root() + u"/run"_s;
        row.prepare(desk, runFolder);
        const bool fileInTheWay = QFileInfo(runFolder + u"/file"_s).isFile();
        const QString image = fileInTheWay ? runFolder + u"/file/x.png"_s : runFolder + u"/x.png"_s;
        const QStringList before = filesBelow(desk.root());
        const ChildRun run = runChild(kProgram, {u"--ui-smoke="_s + image}, desk.environment());
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.errText().contains(u"Smoke isolation failed: "_s)) << run.errText().toStdString();
        // Nothing was removed, and the run stopped before it wrote anything.
        EXPECT_EQ(filesBelow(desk.root()), before);
    }
}

} // namespace
