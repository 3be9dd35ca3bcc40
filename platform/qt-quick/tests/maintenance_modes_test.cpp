// The manual update test through the program: every row a child process with
// its own home and XDG folders.
#include "child_program.h"

#include "platform/qt-quick/command_line.h"
#include "platform/qt-quick/maintenance_modes.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QMap>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace fenk::qtquick;
using namespace fenk::qtquick::test;
using namespace Qt::Literals::StringLiterals;

const QString kProgram = QString::fromUtf8(FENK_PROGRAM);
const QString kShell = QString::fromUtf8(FENK_TEST_SHELL);

QStringList filesBelow(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(folder).relativeFilePath(it.next()));
    found.sort();
    return found;
}

struct UnusableCase {
    const char* name;
    std::function<QString(const ChildDesk&)> folder;
};

TEST(ManualUpdateTest, AnUnusableFolderEndsWithTwoAndNoWord)
{
    const UnusableCase kCases[] = {
        {"relative", [](const ChildDesk&) { return u"rel"_s; }},
        {"empty", [](const ChildDesk&) { return QString(); }},
        {"a link to a folder",
         [](const ChildDesk& desk) {
             QFile::link(desk.path("home"), desk.root() + u"/link"_s);
             return desk.root() + u"/link"_s;
         }},
        {"a link to nothing",
         [](const ChildDesk& desk) {
             QFile::link(desk.root() + u"/nothing"_s, desk.root() + u"/dangling"_s);
             return desk.root() + u"/dangling"_s;
         }},
        {"below a file",
         [](const ChildDesk& desk) {
             QFile file(desk.root() + u"/file"_s);
             file.open(QIODevice::WriteOnly);
             return desk.root() + u"/file/test"_s;
         }},
    };
    for (const UnusableCase& row : kCases) {
        SCOPED_TRACE(row.name);
        ChildDesk desk;
        const QString folder = row.folder(desk);
        // A usable folder first: the unusable one still ends the run.
        const ChildRun run = runChild(kProgram,
                                      {u"--manual-update-test="_s + desk.root() + u"/first"_s,
                                       u"--manual-update-test="_s + folder},
                                      desk.environment(), {}, 60000, desk.path("home"));
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.isEmpty()) << run.out.constData();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
        EXPECT_FALSE(QFileInfo::exists(desk.path("home") + u"/rel"_s));
    }
}

TEST(ManualUpdateTest, TheRunLivesInANewOwnerOnlyFolderAndPlaysMedia)
{
    ChildDesk desk;
    const QString folder = desk.root() + u"/tests/update-1"_s;
    const ChildRun run = runChild(kShell, {u"--manual-update-test="_s + folder}, desk.environment());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.errText().toStdString();
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    const QStringList files = filesBelow(folder);
    EXPECT_TRUE(files.contains(u"settings/Ostrand Digital/Fenk Manual Update Test.ini"_s)) << files.join(u' ').toStdString();
    EXPECT_TRUE(files.contains(u"settings/fenk.json"_s)) << files.join(u' ').toStdString();
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [](const QString& f) { return f.startsWith(u"data/logs/session-"_s); }))
        << files.join(u' ').toStdString();
    EXPECT_TRUE(filesBelow(desk.path("config")).isEmpty()) << filesBelow(desk.path("config")).join(u' ').toStdString();
    EXPECT_TRUE(filesBelow(desk.path("data")).isEmpty()) << filesBelow(desk.path("data")).join(u' ').toStdString();
    // The data root moved, yet this is no smoke run: the players attach media.
    EXPECT_TRUE(run.errText().contains(u"test window uiSmokeMode false smokeAudioMuted false"_s))
        << run.errText().toStdString();
}

TEST(ManualUpdateTest, ALaterRemoteLanLiftsTheLoopbackRule)
{
    QMap<QByteArray, QByteArray> environment;
    const auto apply = [&environment](const QList<FenkEnvironmentChange>& changes) {
        for (const FenkEnvironmentChange& change : changes) {
            if (change.value)
                environment.insert(change.name, *change.value);
            else
                environment.remove(change.name);
        }
    };
    // The entry applies the test folder's variables before the option scan.
    apply(manualUpdateTestEnvironment(u"/t/update"_s));
    EXPECT_EQ(environment.value("FENK_REMOTE_LOOPBACK"), QByteArray("1"));
    EXPECT_EQ(environment.value("FENK_UI_SMOKE_DATA_ROOT"), QByteArray("/t/update/data"));
    EXPECT_EQ(environment.value("FENK_PORTABLE_SETTINGS_PATH"), QByteArray("/t/update/settings/fenk.json"));
    EXPECT_EQ(environment.value("FENK_UPDATE_TEST_ROOT"), QByteArray("/t/update"));
    EXPECT_EQ(environment.value("FENK_UPDATE_TEST_READY_ONLY"), QByteArray("1"));
    EXPECT_TRUE(environment.value("FENK_UPDATE_MANIFEST_URL").startsWith("https://"));
    EXPECT_TRUE(environment.value("FENK_UPDATE_MANIFEST_URL").endsWith("/updates/private/fenk-update-test.json"));
    apply(scannedStartupOptions({u"FenkQtQuick"_s, u"--manual-update-test=/t/update"_s, u"--remote-lan"_s}, u"/"_s, true)
              .environmentChanges);
    EXPECT_FALSE(environment.contains("FENK_REMOTE_LOOPBACK"));
    EXPECT_EQ(environment.value("FENK_REMOTE_LAN"), QByteArray("1"));
}

} // namespace
