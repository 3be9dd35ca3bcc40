#include "platform/qt-quick/recovery_writer.h"

#include "platform/qt-quick/tests/helper_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>

namespace fenk::qtquick {
namespace {

const QString kOwnedElsewhere = QStringLiteral("Another Fenk process owns this event; close it before editing or saving");
const QString kFolderNotCreated = QStringLiteral("Could not create the event recovery folder");
const QString kLockFailed = QStringLiteral("Could not lock event recovery; the event is protected from writes");

QString helperProgram()
{
    return QStringLiteral(FENK_CHILD_HELPER);
}

std::optional<QByteArray> fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

struct EventFiles {
    QString recovery;
    QString backup;
    QString lock;
};

EventFiles eventFilesIn(const QString& folder)
{
    return {folder + QStringLiteral("/event-recovery.json"), folder + QStringLiteral("/event-recovery.backup.json"),
            folder + QStringLiteral("/event-recovery.json.lock")};
}

// A second program holding the event lock: another writer in a helper process,
// or flock(1), which holds a kernel lock on the same file.
struct Holder {
    const char* name;
    QString program;
    QStringList arguments;
    QByteArray readyLine;
};

std::vector<Holder> holdersOf(const EventFiles& files)
{
    return {
        {"another writer process", helperProgram(), {QStringLiteral("hold-writer"), files.recovery, files.backup}, "owns=1"},
        {"flock(1)", QStringLiteral("flock"),
         {files.lock, QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo owns=1; exec cat >/dev/null")}, "owns=1"},
    };
}

TEST(RecoveryWriterLock, AnotherProcessHoldingTheLockProtectsTheEvent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const EventFiles files = eventFilesIn(dir.path());
    for (const Holder& holder : holdersOf(files)) {
        QFile::remove(files.lock);
        HelperProcess process(holder.program, holder.arguments);
        ASSERT_TRUE(process.started()) << holder.name;
        ASSERT_EQ(process.readLine(QProcess::StandardOutput), holder.readyLine) << holder.name;
        const std::optional<QByteArray> lockBefore = fileBytes(files.lock);
        ASSERT_TRUE(lockBefore.has_value()) << holder.name;

        QElapsedTimer timer;
        timer.start();
        {
            bool called = false;
            const FenkRecoveryWriter writer(files.recovery, files.backup, [&called](const FenkRecoveryWriter::Result&) { called = true; });
            // The lock is tried once, without waiting for the other program.
            EXPECT_LT(timer.elapsed(), 2000) << holder.name;
            EXPECT_FALSE(writer.ownsLock()) << holder.name;
            EXPECT_EQ(writer.lockError(), kOwnedElsewhere) << holder.name;
            EXPECT_FALSE(called) << holder.name;
        }
        EXPECT_FALSE(QFileInfo::exists(files.recovery)) << holder.name;
        EXPECT_FALSE(QFileInfo::exists(files.backup)) << holder.name;
        // Destroying the protected writer leaves the other program's lock alone.
        EXPECT_EQ(fileBytes(files.lock), lockBefore) << holder.name;
        EXPECT_TRUE(process.finish()) << holder.name;
    }
}

TEST(RecoveryWriterLock, SavedFilesStayUntouchedWhileAnotherHoldsTheLock)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const EventFiles files = eventFilesIn(dir.path());
    const QByteArray saved = R"({"schemaVersion":2,"singers":[]})";
    const QByteArray backup = R"({"schemaVersion":1,"singers":[]})";
    writeFile(files.recovery, saved);
    writeFile(files.backup, backup);
    const QDateTime savedTime = QFileInfo(files.recovery).lastModified();

    HelperProcess holder(helperProgram(), {QStringLiteral("hold-writer"), files.recovery, files.backup});
    ASSERT_TRUE(holder.started());
    ASSERT_EQ(holder.readLine(QProcess::StandardOutput), "owns=1");
    for (int i = 0; i < 3; ++i) {
        const FenkRecoveryWriter writer(files.recovery, files.backup, {});
        EXPECT_FALSE(writer.ownsLock());
        EXPECT_EQ(writer.lockError(), kOwnedElsewhere);
    }
    EXPECT_EQ(fileBytes(files.recovery), saved);
    EXPECT_EQ(fileBytes(files.backup), backup);
    EXPECT_EQ(QFileInfo(files.recovery).lastModified(), savedTime);
    EXPECT_TRUE(holder.finish());
}

TEST(RecoveryWriterLock, TheLockIsFreeOnceTheOtherProgramHasGone)
{
    struct Case {
        const char* name;
        bool kill; // a crash leaves the lock file behind
    };
    const Case kCases[] = {
        {"the holder quit", false},
        {"the holder was killed", true},
    };
    for (const Case& c : kCases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const EventFiles files = eventFilesIn(dir.path());
        {
            HelperProcess holder(helperProgram(), {QStringLiteral("hold-writer"), files.recovery, files.backup});
            ASSERT_TRUE(holder.started()) << c.name;
            ASSERT_EQ(holder.readLine(QProcess::StandardOutput), "owns=1") << c.name;
            if (c.kill) {
                holder.process().kill();
                ASSERT_TRUE(holder.process().waitForFinished(20000)) << c.name;
                EXPECT_TRUE(QFileInfo::exists(files.lock)) << c.name;
            } else {
                ASSERT_TRUE(holder.finish()) << c.name;
            }
        }
        const FenkRecoveryWriter writer(files.recovery, files.backup, {});
        EXPECT_TRUE(writer.ownsLock()) << c.name;
        EXPECT_EQ(writer.lockError(), QString()) << c.name;

        // And now this program is the one the others are kept out by.
        HelperProcess second(helperProgram(), {QStringLiteral("probe-writer"), files.recovery, files.backup});
        ASSERT_TRUE(second.started()) << c.name;
        EXPECT_EQ(QString::fromUtf8(second.readLine(QProcess::StandardOutput)), QStringLiteral("owns=0\t") + kOwnedElsewhere) << c.name;
        EXPECT_TRUE(second.finish()) << c.name;
    }
}

TEST(RecoveryWriterLock, FolderIsCreatedAndTheLockReleasedAtDestruction)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const EventFiles files = eventFilesIn(dir.path() + QStringLiteral("/data/root"));
    {
        const FenkRecoveryWriter writer(files.recovery, files.backup, {});
        EXPECT_TRUE(writer.ownsLock());
        EXPECT_EQ(writer.lockError(), QString());
        EXPECT_TRUE(QFileInfo(dir.path() + QStringLiteral("/data/root")).isDir());
        EXPECT_TRUE(QFileInfo::exists(files.lock));
        // Only the lock: the event files are written by saves, not by taking the lock.
        EXPECT_FALSE(QFileInfo::exists(files.recovery));
        EXPECT_FALSE(QFileInfo::exists(files.backup));
    }
    EXPECT_FALSE(QFileInfo::exists(files.lock));
}

TEST(RecoveryWriterLock, FailuresOtherThanAnotherOwner)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A plain file where the folder should be: the folder cannot be created.
    const QString blocker = dir.path() + QStringLiteral("/blocker");
    writeFile(blocker, "not a folder");
    const EventFiles blocked = eventFilesIn(blocker + QStringLiteral("/data"));
    {
        const FenkRecoveryWriter writer(blocked.recovery, blocked.backup, {});
        EXPECT_FALSE(writer.ownsLock());
        EXPECT_EQ(writer.lockError(), kFolderNotCreated);
    }
    EXPECT_EQ(fileBytes(blocker), QByteArray("not a folder"));

    // A folder the program may read but not write: the lock file cannot be made.
    // The test runs as root, so the writer runs in a child without privileges.
    const QString readOnly = dir.path() + QStringLiteral("/read-only");
    ASSERT_TRUE(QDir().mkpath(readOnly));
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0755), 0);
    const EventFiles denied = eventFilesIn(readOnly);
    HelperProcess unprivileged(QStringLiteral("setpriv"),
                               {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups"),
                                helperProgram(), QStringLiteral("probe-writer"), denied.recovery, denied.backup});
    ASSERT_TRUE(unprivileged.started());
    EXPECT_EQ(QString::fromUtf8(unprivileged.readLine(QProcess::StandardOutput)), QStringLiteral("owns=0\t") + kLockFailed);
    EXPECT_TRUE(unprivileged.finish());
    EXPECT_FALSE(QFileInfo::exists(denied.lock));
}

} // namespace
} // namespace fenk::qtquick
