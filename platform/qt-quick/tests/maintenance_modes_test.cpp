// The repair inspection and the manual update test through the program:
// every row a child process with its own home and XDG folders.
#include "child_program.h"

#include "platform/qt-quick/command_line.h"
#include "platform/qt-quick/maintenance_modes.h"
#include "platform/qt-quick/tests/update_repair_fixture.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>
#include <utime.h>

namespace {

using namespace fenk::qtquick;
using namespace fenk::qtquick::test;
using namespace Qt::Literals::StringLiterals;

const QString kProgram = QString::fromUtf8(FENK_PROGRAM);
const QString kShell = QString::fromUtf8(FENK_TEST_SHELL);
const QString kLockHolder = QString::fromUtf8(FENK_LOCK_HOLDER);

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

// Every file below `folder` with its bytes, hidden ones included.
QMap<QString, QByteArray> treeOf(const QString& folder)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        tree.insert(QDir(folder).relativeFilePath(path),
                    it.fileInfo().isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("entry"));
    }
    return tree;
}

// A data folder to inspect, the live places of this desk's run, and a
// prepared update whose snapshot names those places.
struct InspectionDesk {
    ChildDesk desk;
    QString root = QFileInfo(desk.root()).canonicalFilePath() + u"/event"_s;
    QString portable = QFileInfo(desk.root()).canonicalFilePath() + u"/portable"_s;
    QProcessEnvironment environment = desk.environment();
    // The child's default settings store: the native format in user scope.
    test::SettingsIdentity settings{u"Ostrand Digital"_s, u"Fenk Karaoke"_s,
                                    desk.path("config") + u"/Ostrand Digital/Fenk Karaoke.conf"_s, 0, 0};
    QJsonObject locations = test::sourceLocations(root, portable + u"/fenk.json"_s,
                                                  portable + u"/profile-security.fenk"_s, settings);
    QString snapshot;
    std::unique_ptr<QProcess> holder;

    InspectionDesk()
    {
        QDir().mkpath(root);
        QDir().mkpath(portable);
        environment.insert(u"FENK_PORTABLE_SETTINGS_PATH"_s, portable + u"/fenk.json"_s);
    }
    // Leaves the folder as an update hand-off that awaits its first start.
    void prepare(const QString& folder)
    {
        snapshot = test::writeSnapshot(folder, test::retainedComponents(locations), u"1.3.5"_s);
        ASSERT_FALSE(snapshot.isEmpty());
        ASSERT_TRUE(test::writeRecord(folder, test::pendingRecord(snapshot)));
    }
    void prepare() { prepare(root); }
    void setBackend(const char* key, const QJsonValue& value)
    {
        QJsonObject backend = locations.value(u"qtSettings"_s).toObject();
        backend.insert(QString::fromLatin1(key), value);
        locations.insert(u"qtSettings"_s, backend);
    }
    // A second program keeps the event's lock, as a running show would.
    void holdEvent()
    {
        const QString lock = root + u"/event-recovery.json.lock"_s;
        holder = std::make_unique<QProcess>();
        holder->start(kLockHolder, {lock});
        ASSERT_TRUE(holder->waitForReadyRead(10000));
        ASSERT_EQ(holder->readLine().trimmed(), QByteArray("locked"));
        // Older than Qt's default stale time: still held while its owner runs.
        const struct utimbuf old {::time(nullptr) - 120, ::time(nullptr) - 120};
        ASSERT_EQ(::utime(QFile::encodeName(lock).constData(), &old), 0);
    }
    // Whether the lock is still held: a second holder is refused.
    bool eventStillHeld() const
    {
        QProcess probe;
        probe.start(kLockHolder, {root + u"/event-recovery.json.lock"_s});
        probe.waitForReadyRead(10000);
        const QByteArray answer = probe.readLine().trimmed();
        probe.closeWriteChannel();
        probe.waitForFinished(10000);
        return answer == "refused";
    }
    ~InspectionDesk()
    {
        if (holder) {
            holder->closeWriteChannel();
            holder->waitForFinished(10000);
        }
    }
};

TEST(UpdateRepairInspection, TheReportSaysWhatARepairCouldTrust)
{
    const QString invalidRoot = u"Update repair root is invalid"_s;
    const QString nothingPending = u"No interrupted update is pending repair"_s;
    struct Case {
        const char* name;
        // Arranges the desk and gives the folder after the option.
        std::function<QString(InspectionDesk&)> arrange;
        int exitCode;
        bool dataVerified;
        QString error;
        bool destinationsVerified;
        QString destinationsError;
    };
    const Case kCases[] = {
        {"a relative folder, though it holds a prepared update",
         [](InspectionDesk& d) {
             d.prepare(d.desk.root() + u"/rel"_s);
             return u"rel"_s;
         },
         2, false, invalidRoot, false, QString()},
        {"a folder that does not exist", [](InspectionDesk& d) { return d.root + u"/missing"_s; }, 2, false,
         invalidRoot, false, QString()},
        {"a folder whose event a running program holds",
         [](InspectionDesk& d) {
             d.prepare();
             d.holdEvent();
             return d.root;
         },
         2, false, u"Close the Fenk process that owns this event before repair"_s, false, QString()},
        {"a folder without an interrupted update", [](InspectionDesk& d) { return d.root; }, 2, false,
         nothingPending, false, QString()},
        {"a record that is a folder",
         [](InspectionDesk& d) {
             QDir().mkpath(d.root + u"/update-transaction.json"_s);
             return d.root;
         },
         2, false, u"The update transaction must be a regular unlinked bounded file; preserve it for repair"_s, false,
         QString()},
        {"an update whose start was confirmed",
         [](InspectionDesk& d) {
             d.prepare();
             QJsonObject record = test::pendingRecord(d.snapshot);
             record.insert(u"state"_s, u"startup-confirmed"_s);
             test::writeRecord(d.root, record);
             return d.root;
         },
         2, false, nothingPending, false, QString()},
        {"a prepared hand-off whose places match",
         [](InspectionDesk& d) {
             d.prepare();
             return d.root;
         },
         0, true, QString(), true, QString()},
        {"the same folder named through a link",
         [](InspectionDesk& d) {
             d.prepare();
             QFile::link(d.root, d.desk.root() + u"/event-link"_s);
             return d.desk.root() + u"/event-link"_s;
         },
         0, true, QString(), true, QString()},
        {"the default places, without a portable settings document",
         [](InspectionDesk& d) {
             d.environment.remove(u"FENK_PORTABLE_SETTINGS_PATH"_s);
             const QString data = QFileInfo(d.desk.path("data")).canonicalFilePath();
             QDir().mkpath(data + u"/Fenk"_s);
             QDir().mkpath(data + u"/Ostrand Digital/Fenk Karaoke"_s);
             d.locations.insert(u"portableSettings"_s, data + u"/Fenk/fenk.json"_s);
             d.locations.insert(u"profileSecurity"_s, data + u"/Ostrand Digital/Fenk Karaoke/profile-security.fenk"_s);
             d.prepare();
             return d.root;
         },
         0, true, QString(), true, QString()},
        {"source locations that name another place",
         [](InspectionDesk& d) {
             QDir().mkpath(d.desk.root() + u"/elsewhere"_s);
             d.locations.insert(u"eventRecovery"_s, d.desk.root() + u"/elsewhere/event-recovery.json"_s);
             d.prepare();
             return d.root;
         },
         0, true, QString(), false, u"Retained eventRecovery location does not match the current repair destination"_s},
        {"a snapshot of another settings store",
         [](InspectionDesk& d) {
             d.setBackend("application", u"Fenk Manual Update Test"_s);
             d.prepare();
             return d.root;
         },
         0, true, QString(), false, u"Retained settings backend does not match this Fenk configuration"_s},
        {"a receipt that differs from the record",
         [](InspectionDesk& d) {
             d.prepare();
             const QString receipt = d.snapshot + u"/receipt.json"_s;
             QFile file(receipt);
             file.open(QIODevice::ReadOnly);
             QByteArray bytes = file.readAll();
             file.close();
             test::writeBytes(receipt, bytes.replace("2026-10-13", "2026-10-14"));
             return d.root;
         },
         2, false, u"Update recovery receipt differs from the recorded transaction"_s, false, QString()},
        {"a retained document changed after its receipt",
         [](InspectionDesk& d) {
             d.prepare();
             test::writeBytes(d.snapshot + u"/event-recovery.json"_s, R"({"schemaVersion":1,"singers":[9]})");
             return d.root;
         },
         2, false, u"Update snapshot component is unavailable or changed"_s, false, QString()},
    };
    const QStringList kKeys = {u"applicationError"_s,  u"applicationVerified"_s, u"dataVerified"_s,
                               u"destinationsError"_s, u"destinationsVerified"_s, u"error"_s,
                               u"restored"_s};
    static const QRegularExpression kKey(uR"re("([A-Za-z]+)":)re"_s);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        InspectionDesk d;
        const QString folder = c.arrange(d);
        const QMap<QString, QByteArray> before = treeOf(d.desk.root());
        const ChildRun run =
            runChild(kProgram, {u"--inspect-update-repair="_s + folder, u"--inspect-update-repair=/"_s},
                     d.environment, {}, 60000, d.desk.root());
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errText().toStdString();
        ASSERT_TRUE(run.out.endsWith('\n'));
        const QByteArray line = run.out.chopped(1);
        ASSERT_FALSE(line.contains('\n')) << run.outText().toStdString();
        // Compact, members in alphabetical order.
        QStringList keys;
        for (const QRegularExpressionMatch& key : kKey.globalMatch(QString::fromUtf8(line)))
            keys.append(key.captured(1));
        EXPECT_EQ(keys.join(u' ').toStdString(), kKeys.join(u' ').toStdString());
        EXPECT_EQ(QJsonDocument::fromJson(line).toJson(QJsonDocument::Compact), line);
        const QJsonObject report = QJsonDocument::fromJson(line).object();
        const auto flag = [&report](const QString& key) {
            const QJsonValue value = report.value(key);
            return value.isBool() ? (value.toBool() ? "true" : "false") : "not a boolean";
        };
        const auto text = [&report](const QString& key) { return report.value(key).toString().toStdString(); };
        EXPECT_STREQ(flag(u"dataVerified"_s), c.dataVerified ? "true" : "false");
        EXPECT_EQ(text(u"error"_s), c.error.toStdString());
        EXPECT_STREQ(flag(u"destinationsVerified"_s), c.destinationsVerified ? "true" : "false");
        EXPECT_EQ(text(u"destinationsError"_s), c.destinationsError.toStdString());
        EXPECT_STREQ(flag(u"applicationVerified"_s), "false");
        EXPECT_STREQ(flag(u"restored"_s), "false");
        EXPECT_EQ(text(u"applicationError"_s),
                  "Native application repair verification is not available on this platform");
        // Nothing changed, and a running owner keeps its event.
        EXPECT_EQ(treeOf(d.desk.root()), before);
        if (d.holder) {
            EXPECT_TRUE(d.eventStillHeld());
        }
    }
}

} // namespace
