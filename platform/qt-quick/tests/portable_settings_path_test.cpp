#include "platform/qt-quick/portable_settings_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fenk::qtquick {
namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(m_name, value);
    }
    ~ScopedVariable()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

TEST(PortableSettingsPath, TheVariableNamesTheFileAndBlanksMeanTheDefault)
{
    const QString defaultPath =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("Fenk/fenk.json"));
    struct Case {
        const char* name;
        QByteArray value;
        QString want;
    };
    const Case kCases[] = {
        {"blanks only use the default location", "  \t ", defaultPath},
        {"empty uses the default location", "", defaultPath},
        {"an absolute path is taken trimmed", "  /srv/desk/fenk.json ", QStringLiteral("/srv/desk/fenk.json")},
        {"a relative path is taken from the current folder", "desk/fenk.json",
         QDir::current().absoluteFilePath(QStringLiteral("desk/fenk.json"))},
    };
    for (const Case& row : kCases) {
        ScopedVariable variable("FENK_PORTABLE_SETTINGS_PATH", row.value);
        EXPECT_EQ(fenkPortableSettingsPath().toStdString(), row.want.toStdString()) << row.name;
    }
}

TEST(PortableSettingsPath, TheTemporaryFallbackIsAFolderOfThisUserAlone)
{
    const QString own = QStringLiteral("fenk-%1").arg(static_cast<qulonglong>(geteuid()));
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> prepare;
        bool usable;
    };
    const Case kCases[] = {
        {"a missing folder is made with mode 0700", [](const QString&) {}, true},
        {"an existing private folder is taken",
         [](const QString& folder) { ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0700), 0); }, true},
        {"a folder others can enter is refused",
         [](const QString& folder) {
             ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0700), 0);
             ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
         },
         false},
        {"a folder of another user is refused",
         [](const QString& folder) {
             ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0700), 0);
             // Root (as in CI) can hand the folder over; anyone else
             // cannot, and then the folder is not theirs to begin with.
             if (geteuid() == 0) {
                 ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
             }
         },
         geteuid() != 0},
        {"a symbolic link to a private folder is refused",
         [](const QString& folder) {
             const QString target = folder + QStringLiteral("-target");
             ASSERT_EQ(::mkdir(QFile::encodeName(target).constData(), 0700), 0);
             ASSERT_TRUE(QFile::link(target, folder));
         },
         false},
        {"a file in its place is refused",
         [](const QString& folder) {
             QFile file(folder);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         false},
    };
    for (const Case& row : kCases) {
        QTemporaryDir temporary;
        ASSERT_TRUE(temporary.isValid());
        ScopedVariable variable("TMPDIR", temporary.path().toUtf8());
        const QString folder = QDir(temporary.path()).filePath(own);
        row.prepare(folder);
        const QString got = fenkPrivateTemporaryFolder();
        if (!row.usable) {
            EXPECT_TRUE(got.isEmpty()) << row.name << ": " << got.toStdString();
            continue;
        }
        EXPECT_EQ(got.toStdString(), folder.toStdString()) << row.name;
        struct stat status {};
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &status), 0) << row.name;
        EXPECT_EQ(status.st_mode & 0777, 0700u) << row.name;
    }
}

} // namespace
} // namespace fenk::qtquick
