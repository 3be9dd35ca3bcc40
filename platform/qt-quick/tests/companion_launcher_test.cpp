// The companion launcher through the program: the test shell is linked into a
// folder of the test's own, so that folder is the program's folder, and the
// companions there are small scripts that record how they were started.
#include "child_program.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace fenk::qtquick::test;
using namespace Qt::Literals::StringLiterals;

const QString kShell = QString::fromUtf8(FENK_TEST_SHELL);

// A folder beside the build's programs (so a hard link works) holding the
// shell and the companions.
class ProgramFolder {
public:
    ProgramFolder() : m_folder(QCoreApplication::applicationDirPath() + u"/companion-XXXXXX"_s)
    {
        m_program = m_folder.filePath(u"FenkQtQuick"_s);
        if (::link(QFile::encodeName(kShell).constData(), QFile::encodeName(m_program).constData()) != 0)
            QFile::copy(kShell, m_program);
    }
    QString path() const { return m_folder.path(); }
    QString program() const { return m_program; }
    QString record() const { return m_folder.filePath(u"launched.txt"_s); }

    void addCompanion(const char* name, const QByteArray& body, QFileDevice::Permissions permissions)
    {
        QFile file(m_folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body);
        file.close();
        ASSERT_TRUE(file.setPermissions(permissions));
    }

    // The lines the companions wrote, once `count` are there (at most 10 s).
    QStringList recordedLines(int count) const
    {
        QElapsedTimer waited;
        waited.start();
        QStringList lines;
        do {
            QFile file(record());
            if (file.open(QIODevice::ReadOnly))
                lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
            if (lines.size() >= count)
                break;
            QThread::msleep(50);
        } while (waited.elapsed() < 10000);
        return lines;
    }

private:
    QTemporaryDir m_folder;
    QString m_program;
};

const QByteArray kRecordingScript = "#!/bin/sh\nprintf '%s|%s\\n' \"$(pwd -P)\" \"$#\" >> \"$(dirname \"$0\")/launched.txt\"\n";
constexpr auto kExecutable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr auto kNotExecutable = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QStringList launchLines(const QString& errors)
{
    QStringList lines;
    static const QRegularExpression pattern(u"test window launch .*"_s);
    auto it = pattern.globalMatch(errors);
    while (it.hasNext())
        lines.append(it.next().captured(0));
    return lines;
}

TEST(CompanionLauncher, StartsDetachedInTheProgramFolderWithoutArgumentsEveryTime)
{
    ChildDesk desk;
    ProgramFolder folder;
    folder.addCompanion("fenk-resonel", kRecordingScript, kExecutable);
    const ChildRun run =
        runChild(folder.program(), {u"--test-launch=resonel,resonel"_s, u"extra-word"_s}, desk.environment(), {}, 60000,
                 desk.path("home"));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.errText().toStdString();
    EXPECT_EQ(launchLines(run.errText()),
              (QStringList{u"test window launch resonel true toast Launched Fenk Resonel."_s,
                           u"test window launch resonel true toast Launched Fenk Resonel."_s}));
    const QString canonical = QFileInfo(folder.path()).canonicalFilePath();
    EXPECT_EQ(folder.recordedLines(2), (QStringList{canonical + u"|0"_s, canonical + u"|0"_s}));
}

TEST(CompanionLauncher, AMissingOrUnusableCompanionIsReportedByName)
{
    ChildDesk desk;
    ProgramFolder folder;
    folder.addCompanion("fenk-resonel", kRecordingScript, kNotExecutable);
    const ChildRun missing = runChild(folder.program(), {u"--test-launch=resonel,tremmel"_s}, desk.environment());
    ASSERT_TRUE(missing.finished);
    EXPECT_EQ(launchLines(missing.errText()),
              (QStringList{
                  u"test window launch resonel false toast Fenk Resonel is not available. Install the full Fenk package with its companion apps."_s,
                  u"test window launch tremmel false toast Fenk Tremmel is not available. Install the full Fenk package with its companion apps."_s}));

    // Executable but no program the system can start.
    folder.addCompanion("fenk-tremmel", QByteArray("\x7f" "ELF garbage", 12), kExecutable);
    const ChildRun broken = runChild(folder.program(), {u"--test-launch=tremmel"_s}, desk.environment());
    EXPECT_EQ(launchLines(broken.errText()),
              (QStringList{u"test window launch tremmel false toast Could not launch Fenk Tremmel."_s}));
    EXPECT_FALSE(QFile::exists(folder.record()));
}

} // namespace
