// The identity migration: copyLegacyData's refusals in this process, and the
// start-up step through the program, each start a child process whose home
// and XDG folders hold a former identity's tree made by the test.
#include "child_program.h"

#include "platform/qt-quick/identity_migration.h"
#include "platform/qt-quick/tests/profile_security_reference.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <utime.h>

namespace {

using namespace fenk::qtquick;
using namespace fenk::qtquick::test;
using namespace Qt::Literals::StringLiterals;

const QString kShell = QString::fromUtf8(FENK_TEST_SHELL);
const QString kLockHolder = QString::fromUtf8(FENK_LOCK_HOLDER);
const QString kProgram = QString::fromUtf8(FENK_PROGRAM);

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Relative path to content digest, hidden entries included, links not followed.
QMap<QString, QByteArray> treeOf(const QString& folder)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        tree.insert(QDir(folder).relativeFilePath(path),
                    info.isSymLink() ? "link" : info.isDir() ? "folder"
                                                              : QCryptographicHash::hash(contents(path), QCryptographicHash::Sha256).toHex());
    }
    return tree;
}

void setAge(const QString& path, int seconds)
{
    const time_t then = ::time(nullptr) - seconds;
    const struct utimbuf times {then, then};
    ::utime(QFile::encodeName(path).constData(), &times);
}

// The former and the current identity's places below one child's folders.
struct Identities {
    ChildDesk desk;
    QString formerSettings() const { return desk.path("config") + u"/Dunmere Digital Foundry/Fenk Karaoke.conf"_s; }
    QString currentSettings() const { return desk.path("config") + u"/Ostrand Digital/Fenk Karaoke.conf"_s; }
    // Where the migration stages the current identity's data folder.
    QString stagingParent() const { return desk.path("data") + u"/Ostrand Digital"_s; }
    QString formerData() const { return desk.path("data") + u"/Dunmere Digital Foundry/Fenk Karaoke"_s; }
    QString currentData() const { return desk.path("data") + u"/Ostrand Digital/Fenk Karaoke"_s; }
    QString formerConfig() const { return desk.path("config") + u"/Dunmere Digital Foundry/Fenk Karaoke"_s; }
    QString currentConfig() const { return desk.path("config") + u"/Ostrand Digital/Fenk Karaoke"_s; }
    QString migrationLock() const { return desk.path("config") + u"/Ostrand Digital/Fenk Karaoke.ostrand-migration.lock"_s; }

    void setFormer(const QString& key, const QVariant& value) const
    {
        QSettings settings(formerSettings(), QSettings::IniFormat);
        settings.setValue(key, value);
    }
    void setCurrent(const QString& key, const QVariant& value) const
    {
        QSettings settings(currentSettings(), QSettings::IniFormat);
        settings.setValue(key, value);
    }
    QVariant current(const QString& key) const { return QSettings(currentSettings(), QSettings::IniFormat).value(key); }
    bool receipt() const { return current(u"migration/ostrandIdentityV2"_s).toBool(); }

    void makeFormerTree() const
    {
        setFormer(u"library/folder"_s, u"/media/former"_s);
        setFormer(u"remote/port"_s, 9090);
        writeFile(formerData() + u"/event-recovery.json"_s, R"({"singers":["Ann"]})");
        writeFile(formerData() + u"/logs/.hidden"_s, "hidden\n");
        writeFile(formerData() + u"/history/2025/night.jsonl"_s, QByteArray(70000, 'h'));
        QDir().mkpath(formerData() + u"/empty-folder"_s);
        writeFile(formerConfig() + u"/themes/mine.json"_s, R"({"name":"mine"})");
    }

    ChildRun start(const QProcessEnvironment& environment) const { return runChild(kShell, {}, environment); }
    ChildRun start() const { return start(desk.environment()); }
};

// Stages of a start seen from outside: a folder of the staging kind beside a
// new root.
QStringList stagingFolders(const QString& parent)
{
    return QDir(parent).entryList({u".ostrand-migration-*"_s}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QThread::msleep(2);
    }
    return true;
}

// Large former files (sparse, so quick to make) keep the copy busy for a
// while after the walk.
void addLargeFiles(const Identities& identities, int count)
{
    for (int i = 0; i < count; ++i) {
        QFile file(identities.formerData() + u"/large/part-%1.bin"_s.arg(i));
        QDir().mkpath(QFileInfo(file).absolutePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(256) << 20));
    }
}

// Starts the program over a former tree with large files and returns once
// its staging folder holds a first copied file: the walk is over and the
// copy is under way.
bool startedInTheMiddleOfTheCopy(Identities& identities, QProcess& child)
{
    identities.makeFormerTree();
    addLargeFiles(identities, 4);
    child.setProcessEnvironment(identities.desk.environment());
    child.start(kShell, {});
    const QString parent = identities.stagingParent();
    return waitFor([&] {
        const QStringList staging = stagingFolders(parent);
        return !staging.isEmpty() && !treeOf(parent + u'/' + staging.first()).isEmpty();
    });
}

// ---------------------------------------------------------------------------

struct CopyCase {
    const char* name;
    std::function<void(const QString& root)> prepare;
    const char* legacy;
    const char* fresh;
    bool ok;
    const char* error;
};

TEST(CopyLegacyData, RootsThatAreNotPlainFoldersAreRefused)
{
    const CopyCase kCases[] = {
        {"equal paths need nothing", [](const QString& r) { writeFile(r + u"/old/a"_s, "a"); }, "old", "old", true, ""},
        {"no former root needs nothing", [](const QString&) {}, "old", "new", true, ""},
        {"former root is a file", [](const QString& r) { writeFile(r + u"/old"_s, "a"); }, "old", "new", false,
         "Legacy data root is not a regular directory."},
        {"former root is a link",
         [](const QString& r) {
             writeFile(r + u"/real/a"_s, "a");
             QFile::link(r + u"/real"_s, r + u"/old"_s);
         },
         "old", "new", false, "Legacy data root is not a regular directory."},
        {"new root is a link",
         [](const QString& r) {
             writeFile(r + u"/old/a"_s, "a");
             QDir().mkpath(r + u"/elsewhere"_s);
             QFile::link(r + u"/elsewhere"_s, r + u"/new"_s);
         },
         "old", "new", false, "New data root is a symbolic link."},
        {"new root is a file",
         [](const QString& r) {
             writeFile(r + u"/old/a"_s, "a");
             writeFile(r + u"/new"_s, "n");
         },
         "old", "new", false, "New data root is not a directory."},
        {"new root with a hidden file is kept",
         [](const QString& r) {
             writeFile(r + u"/old/a"_s, "a");
             writeFile(r + u"/new/.kept"_s, "k");
         },
         "old", "new", true, ""},
        {"no parent for the new root",
         [](const QString& r) {
             writeFile(r + u"/old/a"_s, "a");
             writeFile(r + u"/file"_s, "f");
         },
         "old", "file/new", false, "Cannot create migration parent."},
        {"an empty new root is replaced", [](const QString& r) {
             writeFile(r + u"/old/a"_s, "a");
             QDir().mkpath(r + u"/new"_s);
         },
         "old", "new", true, ""},
    };
    for (const CopyCase& row : kCases) {
        SCOPED_TRACE(row.name);
        QTemporaryDir root;
        row.prepare(root.path());
        const QString legacy = root.filePath(QString::fromLatin1(row.legacy));
        const QString fresh = root.filePath(QString::fromLatin1(row.fresh));
        const QMap<QString, QByteArray> before = treeOf(root.path());
        QString error = u"untouched"_s;
        EXPECT_EQ(ostrand::copyLegacyData(legacy, fresh, &error), row.ok);
        EXPECT_EQ(error, row.ok ? u"untouched"_s : QString::fromLatin1(row.error));
        const QMap<QString, QByteArray> after = treeOf(root.path());
        if (!row.ok || QString::fromLatin1(row.name).endsWith(u"nothing") || QString::fromLatin1(row.name).endsWith(u"kept"))
            EXPECT_EQ(after, before);
        else
            EXPECT_EQ(after.value(QString::fromLatin1(row.fresh) + u"/a"_s), before.value(u"old/a"_s));
        EXPECT_TRUE(stagingFolders(root.path()).isEmpty());
    }
}

// ---------------------------------------------------------------------------

TEST(IdentityMigration, AFormerTreeIsCopiedOnceAndItsKeysAddedWithoutOverwriting)
{
    Identities identities;
    identities.makeFormerTree();
    identities.setCurrent(u"remote/port"_s, 8080);
    const QMap<QString, QByteArray> formerData = treeOf(identities.formerData());
    const QMap<QString, QByteArray> formerConfig = treeOf(identities.formerConfig());
    const QByteArray formerSettings = contents(identities.formerSettings());

    const ChildRun first = identities.start();
    ASSERT_TRUE(first.finished);
    ASSERT_EQ(first.exitCode, 0) << first.errText().toStdString();
    EXPECT_TRUE(identities.receipt());
    EXPECT_EQ(identities.current(u"library/folder"_s).toString(), u"/media/former"_s);
    EXPECT_EQ(identities.current(u"remote/port"_s).toInt(), 8080);
    // The start itself adds its logs to the new data root once published.
    QMap<QString, QByteArray> migrated = treeOf(identities.currentData());
    for (auto it = formerData.begin(); it != formerData.end(); ++it)
        EXPECT_EQ(migrated.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(treeOf(identities.currentConfig()), formerConfig);
    EXPECT_EQ(QFileInfo(identities.currentData()).permissions() & 0x0077, QFileDevice::Permissions());
    // The former program keeps its own copy, untouched.
    EXPECT_EQ(treeOf(identities.formerData()), formerData);
    EXPECT_EQ(contents(identities.formerSettings()), formerSettings);
    EXPECT_FALSE(QFileInfo::exists(identities.migrationLock()));
    EXPECT_TRUE(stagingFolders(identities.stagingParent()).isEmpty());

    // Once the receipt is there, nothing of the former identity is read again.
    identities.setFormer(u"library/later"_s, u"late"_s);
    writeFile(identities.formerConfig() + u"/later.json"_s, "{}");
    QDir(identities.currentConfig()).removeRecursively();
    const ChildRun second = identities.start();
    ASSERT_EQ(second.exitCode, 0) << second.errText().toStdString();
    EXPECT_FALSE(identities.current(u"library/later"_s).isValid());
    EXPECT_FALSE(QFileInfo::exists(identities.currentConfig()));
}

TEST(IdentityMigration, OnlyAMovedDataRootIsolatesTheRun)
{
    {
        SCOPED_TRACE("portable settings path alone");
        Identities identities;
        identities.makeFormerTree();
        QProcessEnvironment environment = identities.desk.environment();
        environment.insert(u"FENK_PORTABLE_SETTINGS_PATH"_s, identities.desk.root() + u"/portable/fenk.json"_s);
        const ChildRun run = identities.start(environment);
        ASSERT_EQ(run.exitCode, 0) << run.errText().toStdString();
        EXPECT_TRUE(identities.receipt());
        EXPECT_EQ(identities.current(u"library/folder"_s).toString(), u"/media/former"_s);
        EXPECT_TRUE(QFileInfo::exists(identities.currentData() + u"/event-recovery.json"_s));
    }
    {
        SCOPED_TRACE("moved data root");
        Identities identities;
        identities.makeFormerTree();
        QProcessEnvironment environment = identities.desk.environment();
        environment.insert(u"FENK_UI_SMOKE_DATA_ROOT"_s, identities.desk.root() + u"/root"_s);
        const ChildRun run = identities.start(environment);
        ASSERT_EQ(run.exitCode, 0) << run.errText().toStdString();
        EXPECT_FALSE(identities.receipt());
        EXPECT_FALSE(identities.current(u"library/folder"_s).isValid());
        EXPECT_FALSE(QFileInfo::exists(identities.currentData()));
        EXPECT_FALSE(QFileInfo::exists(identities.currentConfig()));
    }
}

TEST(IdentityMigration, NothingFormerStillWritesTheReceiptAndAFilledLocationIsLeftAlone)
{
    {
        SCOPED_TRACE("no former settings or folders");
        Identities identities;
        const ChildRun run = identities.start();
        ASSERT_EQ(run.exitCode, 0) << run.errText().toStdString();
        EXPECT_TRUE(identities.receipt());
    }
    {
        SCOPED_TRACE("a current data folder that holds files");
        Identities identities;
        identities.makeFormerTree();
        writeFile(identities.currentData() + u"/event-recovery.json"_s, R"({"singers":["Current"]})");
        const ChildRun run = identities.start();
        ASSERT_EQ(run.exitCode, 0) << run.errText().toStdString();
        EXPECT_EQ(contents(identities.currentData() + u"/event-recovery.json"_s), QByteArray(R"({"singers":["Current"]})"));
        EXPECT_FALSE(QFileInfo::exists(identities.currentData() + u"/history"_s));
        EXPECT_EQ(treeOf(identities.currentConfig()), treeOf(identities.formerConfig()));
        EXPECT_EQ(identities.current(u"remote/port"_s).toInt(), 9090);
        EXPECT_TRUE(identities.receipt());
    }
}

struct RefusedTreeCase {
    const char* name;
    std::function<void(const Identities&)> prepare;
};

TEST(IdentityMigration, LinksAndTooManyEntriesStopTheStart)
{
    const RefusedTreeCase kCases[] = {
        {"a link in the former tree",
         [](const Identities& identities) {
             QFile::link(identities.formerData() + u"/event-recovery.json"_s, identities.formerData() + u"/logs/link"_s);
         }},
        {"10,001 entries",
         [](const Identities& identities) {
             // The tree already holds 7 entries in the data root, "many" one more.
             for (int i = 0; i < 10001 - 8; ++i) {
                 QFile file(identities.formerData() + u"/many/%1"_s.arg(i));
                 if (i == 0)
                     QDir().mkpath(identities.formerData() + u"/many"_s);
                 ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             }
         }},
    };
    for (const RefusedTreeCase& row : kCases) {
        SCOPED_TRACE(row.name);
        Identities identities;
        identities.makeFormerTree();
        row.prepare(identities);
        const ChildRun run = identities.start();
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, QByteArray("Legacy data contains links, special files or too many entries.\n"));
        EXPECT_FALSE(QFileInfo::exists(identities.currentData()));
        EXPECT_FALSE(identities.receipt());
        EXPECT_TRUE(stagingFolders(identities.stagingParent()).isEmpty());
    }
    {
        SCOPED_TRACE("10,000 entries are still copied");
        Identities identities;
        identities.makeFormerTree();
        QDir().mkpath(identities.formerData() + u"/many"_s);
        for (int i = 0; i < 10000 - 8; ++i) {
            QFile file(identities.formerData() + u"/many/%1"_s.arg(i));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        const ChildRun run = identities.start();
        ASSERT_EQ(run.exitCode, 0) << run.errText().toStdString();
        EXPECT_TRUE(QFileInfo::exists(identities.currentData() + u"/many/9991"_s));
    }
}

TEST(IdentityMigration, AFormerLockHeldByARunningProgramStopsTheStartUntilItQuits)
{
    Identities identities;
    identities.makeFormerTree();
    const QString lockPath = identities.formerData() + u"/event-recovery.json.lock"_s;
    QProcess holder;
    holder.start(kLockHolder, {lockPath});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("locked"));
    // Older than Qt's default stale time: still held while its owner runs.
    setAge(lockPath, 120);

    const ChildRun refused = identities.start();
    ASSERT_TRUE(refused.finished);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.err, QByteArray("Close the legacy application before migrating its data.\n"));
    EXPECT_FALSE(QFileInfo::exists(identities.currentData()));
    EXPECT_FALSE(identities.receipt());
    EXPECT_TRUE(QFileInfo::exists(lockPath));

    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(10000));
    // A lock left behind by a program that died counts as free too.
    writeFile(identities.formerData() + u"/stale.lock"_s, "999999999\nFenkKaraoke\n\n");
    const ChildRun migrated = identities.start();
    ASSERT_EQ(migrated.exitCode, 0) << migrated.errText().toStdString();
    EXPECT_TRUE(identities.receipt());
    EXPECT_TRUE(QFileInfo::exists(identities.currentData() + u"/event-recovery.json"_s));
    EXPECT_FALSE(QFileInfo::exists(identities.currentData() + u"/event-recovery.json.lock"_s));
    EXPECT_FALSE(QFileInfo::exists(identities.currentData() + u"/stale.lock"_s));
}

TEST(IdentityMigration, AFormerFileChangedDuringTheCopyPublishesNothing)
{
    Identities identities;
    QProcess child;
    ASSERT_TRUE(startedInTheMiddleOfTheCopy(identities, child));
    const QString parent = identities.stagingParent();
    // Every former file changes, among them the one being copied now.
    QDirIterator it(identities.formerData(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("changed");
    }
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 2);
    EXPECT_EQ(child.readAllStandardError(), QByteArray("Legacy data changed during migration.\n"));
    EXPECT_FALSE(QFileInfo::exists(identities.currentData()));
    EXPECT_TRUE(stagingFolders(parent).isEmpty());
    EXPECT_FALSE(identities.receipt());
}

TEST(IdentityMigration, ASecondStartDuringAMigrationIsTurnedAwayEvenAfterThirtySeconds)
{
    Identities identities;
    identities.makeFormerTree();
    addLargeFiles(identities, 4);
    const QString parent = identities.stagingParent();
    QProcess first;
    first.setProcessEnvironment(identities.desk.environment());
    first.start(kShell, {});
    ASSERT_TRUE(waitFor([&] { return !stagingFolders(parent).isEmpty(); }));
    ASSERT_TRUE(QFileInfo::exists(identities.migrationLock()));
    setAge(identities.migrationLock(), 120);
    const ChildRun second = identities.start();
    EXPECT_EQ(second.exitCode, 2);
    EXPECT_EQ(second.err, QByteArray("Another identity migration is active.\n"));
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().constData();
    EXPECT_TRUE(identities.receipt());
    EXPECT_EQ(QFileInfo(identities.currentData() + u"/large/part-3.bin"_s).size(), qint64(256) << 20);
}

TEST(IdentityMigration, AStartKilledDuringTheCopyCompletesNextTimeWithAFreshStagingFolder)
{
    Identities identities;
    QProcess killed;
    ASSERT_TRUE(startedInTheMiddleOfTheCopy(identities, killed));
    const QString parent = identities.stagingParent();
    ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(10000));
    const QStringList left = stagingFolders(parent);
    ASSERT_EQ(left.size(), 1);
    const QMap<QString, QByteArray> leftTree = treeOf(parent + u'/' + left.first());

    const ChildRun again = identities.start();
    ASSERT_EQ(again.exitCode, 0) << again.errText().toStdString();
    EXPECT_TRUE(identities.receipt());
    EXPECT_EQ(QFileInfo(identities.currentData() + u"/large/part-3.bin"_s).size(), qint64(256) << 20);
    EXPECT_EQ(stagingFolders(parent), left);
    EXPECT_EQ(treeOf(parent + u'/' + left.first()), leftTree);
}

// ---------------------------------------------------------------------------
// The identity migration mode converts the profile security store.

ino_t inodeOf(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

TEST(IdentityMigrationMode, TheProfileSecurityStoreIsConvertedOnlyWhenItOpensWithinItsBounds)
{
    const QString refusal = u"Profile security migration refused an unreadable envelope.\n"_s;
    const QJsonObject inner =
        innerDocument(QJsonObject{{u"p1"_s, QJsonObject{{u"algorithm"_s, u"legacy-sha256"_s}, {u"hash"_s, QString(64, u'b')}}}});
    enum class Want { Completed, Untouched, Rewritten, Refused };
    struct Case {
        const char* name;
        // The store's bytes for the child's home; empty: no store.
        std::function<QByteArray(const QString& home)> store;
        bool asLink;
        Want want;
    };
    const auto envelope = [&](const char* schema, bool legacyKey, qsizetype padTo = 0) {
        return [=](const QString& home) {
            QByteArray bytes = QJsonDocument(referenceEnvelope(compact(inner), schema, legacyKey, home)).toJson();
            if (padTo > 0)
                bytes.append(QByteArray(padTo - bytes.size(), ' '));
            return bytes;
        };
    };
    const Case kCases[] = {
        {"no store", nullptr, false, Want::Completed},
        {"a current envelope is left as it is", envelope("fenk-profile-security-envelope-v2", false), false,
         Want::Untouched},
        {"a former envelope is rewritten as the current one", envelope("fenk-profile-security-envelope-v1", true),
         false, Want::Rewritten},
        {"an envelope that does not verify is refused",
         [&](const QString& home) {
             return envelope("fenk-profile-security-envelope-v1", true)(home).replace("\"mac\": \"", "\"mac\": \"00");
         },
         false, Want::Refused},
        {"a former envelope of another home is refused",
         [&](const QString&) { return envelope("fenk-profile-security-envelope-v1", true)(u"/home/elsewhere"_s); },
         false, Want::Refused},
        {"a former envelope padded to 2 MiB is refused unread", envelope("fenk-profile-security-envelope-v1", true, 2 << 20),
         false, Want::Refused},
        {"a link to a former envelope is no store", envelope("fenk-profile-security-envelope-v1", true), true,
         Want::Untouched},
    };
    for (const Case& row : kCases) {
        ChildDesk desk;
        const QString folder = desk.path("data") + u"/Ostrand Digital/Fenk Karaoke"_s;
        const QString path = folder + u"/profile-security.fenk"_s;
        const QString target = row.asLink ? desk.root() + u"/elsewhere.fenk"_s : path;
        QByteArray before;
        if (row.store) {
            before = row.store(desk.path("home"));
            writeFile(target, before);
            if (row.asLink) {
                QDir().mkpath(folder);
                ASSERT_TRUE(QFile::link(target, path)) << row.name;
            }
        }
        const ino_t inodeBefore = inodeOf(path);
        const ChildRun run = runChild(kProgram, {u"--migrate-ostrand-identity"_s}, desk.environment());
        ASSERT_TRUE(run.finished) << row.name;
        if (row.want == Want::Refused) {
            EXPECT_EQ(run.exitCode, 2) << row.name;
            EXPECT_EQ(run.errText(), refusal) << row.name;
            EXPECT_TRUE(run.out.isEmpty()) << row.name;
        } else {
            EXPECT_EQ(run.exitCode, 0) << row.name << run.errText().toStdString();
            EXPECT_EQ(run.outText(), u"Ostrand identity migration complete: "_s + desk.path("config") +
                                         u"/Ostrand Digital/Fenk Karaoke.conf\n"_s)
                << row.name;
        }
        EXPECT_EQ(QFileInfo(path).isSymLink(), row.asLink) << row.name;
        if (row.want == Want::Completed) {
            EXPECT_FALSE(QFileInfo::exists(path)) << row.name << ": no store is made";
        } else if (row.want == Want::Rewritten) {
            const QByteArray after = contents(path);
            const QJsonObject written = QJsonDocument::fromJson(after).object();
            EXPECT_EQ(written.value(u"schema"_s), u"fenk-profile-security-envelope-v2"_s) << row.name;
            EXPECT_EQ(after, QJsonDocument(written).toJson(QJsonDocument::Compact)) << row.name << ": compact JSON";
            EXPECT_EQ(referencePlaintext(written, desk.path("home"), false), compact(inner)) << row.name;
            EXPECT_NE(inodeOf(path), inodeBefore) << row.name << ": replaced by a rename, not written in place";
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{u"profile-security.fenk"_s})
                << row.name << ": no temporary file is left";
        } else {
            EXPECT_EQ(contents(target), before) << row.name;
            if (!row.asLink) {
                EXPECT_EQ(inodeOf(path), inodeBefore) << row.name;
            }
        }
    }
}

} // namespace
