// The program's start when an update repair is unfinished, each row a child
// process with its own folders and data root: the notice instead of the
// show, the automation harness's capture, the exact notice of each kind of
// record, a notice scene that cannot load, and a start without a splash.
#include "platform/qt-quick/tests/child_program.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::ChildDesk;
using test::ChildRun;
using test::runChild;

const QString kProgram = QString::fromUtf8(FENK_PROGRAM);
const QString kShell = QString::fromUtf8(FENK_TEST_SHELL);
const QString kShellWithoutSplash = QString::fromUtf8(FENK_TEST_SHELL_WITHOUT_SPLASH);

const QString kUnreadable = u"The update repair record cannot be read. Preserve the saved recovery data and review "
                            u"the repair before opening the show."_s;
const QString kInvalid = u"The update repair record is invalid. Preserve it and the saved recovery data for repair."_s;
const QString kRestoring = u"An update repair was interrupted. Complete the repair before opening the show. Your "
                           u"previous and current recovery snapshots remain saved."_s;
const QString kDataRestored = u"The saved checkpoint has been restored. Application repair and confirmation must "
                              u"finish before opening the show."_s;
const QString kNeedsReview =
    u"An update repair needs review before opening the show. Your current recovery data has been preserved."_s;

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray record(const char* state)
{
    return QByteArray(R"({"schemaVersion": 1, "state": ")") + state + R"("})";
}

struct RepairDesk {
    ChildDesk desk;
    QString dataRoot = desk.path("smoke");
    QString record = dataRoot + u"/update-data-repair.json"_s;
    QString picture = desk.path("repair.png");

    RepairDesk() { QDir().mkpath(dataRoot); }

    QProcessEnvironment environment(bool capture = true) const
    {
        QProcessEnvironment environment = desk.environment();
        environment.insert(u"FENK_UI_SMOKE_DATA_ROOT"_s, dataRoot);
        if (capture)
            environment.insert(u"FENK_UPDATE_REPAIR_SMOKE_PATH"_s, picture);
        return environment;
    }
};

TEST(UpdateRepairStartup, TheHarnessCapturesTheNoticeAndTheRunEndsWithStatus2)
{
    RepairDesk d;
    write(d.record, record("restoring"));
    const ChildRun run = runChild(kProgram, {}, d.environment());
    ASSERT_TRUE(run.finished) << run.errText().toStdString();
    EXPECT_EQ(run.exitCode, 2) << run.errText().toStdString();
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1) << run.outText().toStdString();
    const QJsonObject report = QJsonDocument::fromJson(lines.first()).object();
    EXPECT_TRUE(report.value(u"repairBlockedStartup"_s).toBool());
    EXPECT_TRUE(report.value(u"screenshotSaved"_s).toBool());
    EXPECT_TRUE(report.value(u"windowVisible"_s).isBool());
    EXPECT_TRUE(run.errText().contains(kRestoring + u'\n')) << run.errText().toStdString();
    // The show never started: no session trace of it.
    EXPECT_FALSE(QDir(d.dataRoot + u"/logs"_s).exists());
    const QImage picture(d.picture);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(600, 300));
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2)
            colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 8) << "a blank notice";
    QFile::copy(d.picture, QCoreApplication::applicationDirPath() + u"/update-repair-smoke.png"_s);
}

TEST(UpdateRepairStartup, EachKindOfRecordShowsItsExactNotice)
{
    struct Case {
        const char* name;
        std::function<void(const RepairDesk&)> make;
        QString message;
    };
    const Case kCases[] = {
        {"a symbolic link", [](const RepairDesk& d) {
             write(d.dataRoot + u"/real.json"_s, record("restoring"));
             QFile::link(d.dataRoot + u"/real.json"_s, d.record); }, kUnreadable},
        {"a folder", [](const RepairDesk& d) { QDir().mkpath(d.record); }, kUnreadable},
        {"16,385 bytes", [](const RepairDesk& d) {
             QByteArray bytes = record("restoring");
             bytes.insert(1, QByteArray(16385 - bytes.size(), ' '));
             write(d.record, bytes); }, kUnreadable},
        {"not a JSON object", [](const RepairDesk& d) { write(d.record, "[\"restoring\"]"); }, kInvalid},
        {"schema version 2", [](const RepairDesk& d) {
             write(d.record, R"({"schemaVersion": 2, "state": "restoring"})"); }, kInvalid},
        {"state restoring", [](const RepairDesk& d) { write(d.record, record("restoring")); }, kRestoring},
        {"state data-restored", [](const RepairDesk& d) { write(d.record, record("data-restored")); }, kDataRestored},
        {"another state", [](const RepairDesk& d) { write(d.record, record("verifying")); }, kNeedsReview},
    };
    for (const Case& c : kCases) {
        RepairDesk d;
        c.make(d);
        const ChildRun run = runChild(kProgram, {}, d.environment());
        ASSERT_TRUE(run.finished) << c.name;
        EXPECT_EQ(run.exitCode, 2) << c.name << ": " << run.errText().toStdString();
        EXPECT_TRUE(run.errText().split(u'\n').contains(c.message)) << c.name << ": " << run.errText().toStdString();
        EXPECT_TRUE(run.outText().contains(u"\"repairBlockedStartup\":true"_s)) << c.name;
    }
}

TEST(UpdateRepairStartup, ANoticeSceneThatCannotLoadEndsTheRunAtOnce)
{
    // The test shell holds no notice scene.
    RepairDesk d;
    write(d.record, record("data-restored"));
    const ChildRun run = runChild(kShell, {}, d.environment(false), QByteArray(), 20000);
    ASSERT_TRUE(run.finished) << "the run waited for a window that never came";
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.errText().split(u'\n').contains(kDataRestored)) << run.errText().toStdString();
    EXPECT_FALSE(run.errText().contains(u"splash stage"_s)) << "the show started";
}

TEST(UpdateRepairStartup, NoRecordStartsTheShowAndAMissingSplashDoesNotStopIt)
{
    RepairDesk d;
    const ChildRun run = runChild(kShellWithoutSplash, {}, d.environment(false));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.errText().toStdString();
    EXPECT_TRUE(run.errText().contains(u"StartupSplash.qml"_s)) << "the missing scene is reported";
    EXPECT_TRUE(run.errText().contains(u"test window"_s)) << run.errText().toStdString();
    EXPECT_FALSE(run.outText().contains(u"repairBlockedStartup"_s));
}

} // namespace
} // namespace fenk::qtquick
