#pragma once

// The program started as a child process with its own home, XDG folders and
// a private runtime folder, for the tests of the entry's modes.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace fenk::qtquick::test {

struct ChildRun {
    int exitCode = -1;
    bool finished = false;
    QByteArray out;
    QByteArray err;
    QString errText() const { return QString::fromUtf8(err); }
    QString outText() const { return QString::fromUtf8(out); }
};

class ChildDesk {
public:
    ChildDesk()
    {
        for (const char* name : {"home", "config", "data", "cache", "runtime"})
            QDir().mkpath(path(name));
        ::chmod(QFile::encodeName(path("runtime")).constData(), 0700);
    }

    QString path(const char* name) const { return m_root.filePath(QString::fromUtf8(name)); }
    QString root() const { return m_root.path(); }
    // Everything below the desk opened to other users, for the rows run as
    // another user.
    void openToEveryone() const
    {
        QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("a+rwX"), root()});
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The test program's own smoke data root is not the child's.
        environment.remove(QStringLiteral("FENK_UI_SMOKE_DATA_ROOT"));
        environment.remove(QStringLiteral("FENK_PORTABLE_SETTINGS_PATH"));
        environment.insert(QStringLiteral("HOME"), path("home"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), path("cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_MEDIA_BACKEND"), QStringLiteral("ffmpeg"));
        return environment;
    }

private:
    QTemporaryDir m_root;
};

// Runs `program` to its end (at most `timeoutMs`), feeding `input` to its
// standard input.
inline ChildRun runChild(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                         const QByteArray& input = QByteArray(), int timeoutMs = 60000,
                         const QString& workingFolder = QString())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(program, arguments);
    ChildRun run;
    if (!process.waitForStarted(10000))
        return run;
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    run.finished = process.waitForFinished(timeoutMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(10000);
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// A shell line run by /bin/sh with "$P" set to the program, for pipes and
// closed descriptors.
inline ChildRun runShell(const QString& line, const QString& program, const QProcessEnvironment& base)
{
    QProcessEnvironment environment = base;
    environment.insert(QStringLiteral("P"), program);
    return runChild(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line}, environment);
}

} // namespace fenk::qtquick::test
