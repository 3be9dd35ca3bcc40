// The program itself, started as a child process with its own home and XDG
// folders: offscreen where no picture is needed, under Xvfb for the
// pictures. The test shell is the program's entry with the test-only
// interface documents compiled in.
#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QSize>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace {

using namespace Qt::Literals::StringLiterals;

const QString kShell = QString::fromUtf8(FENK_TEST_SHELL);
const QString kShellWithoutWindow = QString::fromUtf8(FENK_TEST_SHELL_WITHOUT_WINDOW);
const QString kShellWithBrokenWindow = QString::fromUtf8(FENK_TEST_SHELL_BROKEN_WINDOW);

struct ChildRun {
    int exitCode = -1;
    bool finished = false;
    QString out;
    QString err;
};

// One child's own folders: home, settings, data and a private runtime folder.
class Desk {
public:
    Desk()
    {
        for (const char* name : {"home", "config", "data", "cache", "runtime"})
            QDir().mkpath(path(name));
        ::chmod(QFile::encodeName(path("runtime")).constData(), 0700);
    }

    QString path(const char* name) const { return m_root.filePath(QString::fromUtf8(name)); }
    QString root() const { return m_root.path(); }
    // Where the program's own files go: the per-user application data location.
    QString dataLocation() const { return path("data") + u"/Ostrand Digital/Fenk Karaoke"_s; }
    QString logsFolder() const { return dataLocation() + u"/logs"_s; }
    QString settingsFile() const { return path("config") + u"/Ostrand Digital/Fenk Karaoke.conf"_s; }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The test program's own smoke data root is not the child's.
        environment.remove(u"FENK_UI_SMOKE_DATA_ROOT"_s);
        environment.insert(u"HOME"_s, path("home"));
        environment.insert(u"XDG_CONFIG_HOME"_s, path("config"));
        environment.insert(u"XDG_DATA_HOME"_s, path("data"));
        environment.insert(u"XDG_CACHE_HOME"_s, path("cache"));
        environment.insert(u"XDG_RUNTIME_DIR"_s, path("runtime"));
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"QT_MEDIA_BACKEND"_s, u"ffmpeg"_s);
        return environment;
    }

private:
    QTemporaryDir m_root;
};

ChildRun runProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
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
    run.finished = process.waitForFinished(60000);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(10000);
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QStringList linesMatching(const QString& text, const QString& pattern)
{
    QStringList found;
    const QRegularExpression expression(pattern);
    for (const QString& line : text.split(u'\n')) {
        if (expression.match(line).hasMatch())
            found.append(line);
    }
    return found;
}

QList<QJsonObject> traceRecords(const QString& out)
{
    QList<QJsonObject> records;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
        if (document.isObject())
            records.append(document.object());
    }
    return records;
}

QStringList diagnosticFiles(const QString& folder)
{
    return QDir(folder).entryList({u"fenk-*.json"_s}, QDir::Files, QDir::Name);
}

QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

TEST(Program, ANormalStartShowsTheFourStagesAndEndsWithTheAcceptedQuit)
{
    Desk desk;
    const ChildRun run = runProgram(kShell, {}, desk.environment());
    ASSERT_TRUE(run.finished) << run.err.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList stages = linesMatching(run.err, u"splash stage \""_s);
    const QStringList want{
        u"splash stage \"Loading operator settings and recovery\" 0.38"_s,
        u"splash stage \"Starting media and operator services\" 0.72"_s,
        u"splash stage \"Opening operator workspace\" 0.92"_s,
        u"splash stage \"Ready\" 1"_s,
    };
    ASSERT_EQ(stages.size(), want.size()) << run.err.toStdString();
    for (qsizetype i = 0; i < want.size(); ++i)
        EXPECT_TRUE(stages.at(i).endsWith(want.at(i))) << stages.at(i).toStdString();
    // The entry stamps each stage with the monotonic clock, in order.
    const QStringList stamped = linesMatching(run.err, u"Start-up stage \".*\" [0-9.]+ at monotonic [0-9.]+ ms"_s);
    ASSERT_EQ(stamped.size(), 4) << run.err.toStdString();
    EXPECT_TRUE(stamped.last().contains(u"\"Ready\" 1 at monotonic"_s)) << stamped.last().toStdString();
    // The splash's hiding is stamped on the same clock, once, after its hold
    // and fade (650 and 230 ms for the stored "subtle"; coarse timers may
    // fire a little early).
    const QRegularExpression stamp(u"at monotonic ([0-9.]+) ms"_s);
    const QStringList hidden = linesMatching(run.err, u"Start-up splash hidden at monotonic [0-9.]+ ms"_s);
    ASSERT_EQ(hidden.size(), 1) << run.err.toStdString();
    const double readyMs = stamp.match(stamped.last()).captured(1).toDouble();
    const double hiddenMs = stamp.match(hidden.first()).captured(1).toDouble();
    EXPECT_GE(hiddenMs - readyMs, 800.0) << run.err.toStdString();
    // The splash finished before the window quit itself.
    const qsizetype finish = run.err.indexOf(u"splash finish"_s);
    const qsizetype quits = run.err.indexOf(u"test window quits"_s);
    EXPECT_GE(finish, 0);
    EXPECT_GT(quits, finish);
    // The session trace went to its file, with the quit record last.
    const QStringList traces = QDir(desk.logsFolder()).entryList({u"session-*.jsonl"_s}, QDir::Files);
    ASSERT_EQ(traces.size(), 1);
    QFile trace(desk.logsFolder() + u'/' + traces.first());
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QList<QJsonObject> records = traceRecords(QString::fromUtf8(trace.readAll()));
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records.first().value(u"event"_s), u"session.start"_s);
    EXPECT_EQ(records.last().value(u"event"_s), u"session.quit"_s);
    EXPECT_EQ(records.last().value(u"details"_s).toObject(), QJsonObject());
}

TEST(Program, CapabilitiesOnTheStreamOnly)
{
    Desk desk;
    const QStringList arguments{u"--diagnostic-stream-only"_s, u"--capabilities"_s};
    const ChildRun run = runProgram(kShell, arguments, desk.environment());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QList<QJsonObject> records = traceRecords(run.out);
    ASSERT_FALSE(records.isEmpty()) << run.out.toStdString();
    const QJsonObject start = records.first();
    EXPECT_EQ(start.value(u"event"_s), u"session.start"_s);
    const QJsonObject details = start.value(u"details"_s).toObject();
    EXPECT_EQ(details.value(u"appVersion"_s), u"1.3.6"_s);
    EXPECT_EQ(details.value(u"backend"_s), u"ffmpeg"_s);
    EXPECT_EQ(details.value(u"qtVersion"_s), QString::fromLatin1(qVersion()));
    EXPECT_EQ(details.value(u"pid"_s).toInteger() > 0, true);
    EXPECT_EQ(details.keys(), QStringList({u"appVersion"_s, u"architecture"_s, u"audioInputs"_s, u"audioOutputs"_s,
                                           u"backend"_s, u"kernelVersion"_s, u"osVersion"_s, u"pid"_s,
                                           u"platform"_s, u"qtVersion"_s, u"videoDisplays"_s, u"videoInputs"_s}));
    // Only the stream: no trace file.
    EXPECT_TRUE(QDir(desk.logsFolder()).entryList({u"session-*"_s}, QDir::Files).isEmpty());

    const QRegularExpression named(u"^(.*/logs/fenk-capabilities-\\d{8}-\\d{6}-\\d{3}\\.json)$"_s,
                                   QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = named.match(run.err);
    ASSERT_TRUE(match.hasMatch()) << run.err.toStdString();
    const QString path = match.captured(1);
    EXPECT_EQ(QFileInfo(path).path(), desk.logsFolder());
    const QJsonObject document = readJson(path);
    EXPECT_EQ(document.value(u"capabilities"_s).toObject().value(u"commandLine"_s).toArray(),
              QJsonArray({u"--capabilities"_s, u"--debugging"_s, u"--diagnostic-dump"_s, u"--crash-dumps"_s,
                          u"--no-crash-dumps"_s}));
    EXPECT_EQ(document.value(u"arguments"_s).toArray(), QJsonArray({kShell, arguments.at(0), arguments.at(1)}));
    // The run ended before the splash.
    EXPECT_FALSE(run.err.contains(u"splash stage"_s));
}

TEST(Program, CapabilitiesWinOverTheDiagnosticDump)
{
    Desk desk;
    const ChildRun run = runProgram(kShell, {u"--capabilities"_s, u"--diagnostic-dump"_s}, desk.environment());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList files = diagnosticFiles(desk.logsFolder());
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files.first().startsWith(u"fenk-capabilities-"_s));
    EXPECT_EQ(readJson(desk.logsFolder() + u'/' + files.first()).value(u"reason"_s), u"command-line"_s);
}

TEST(Program, DebuggingWritesTwoFilesBeforeTheSplash)
{
    struct Case {
        const char* name;
        QStringList arguments;
        bool crashDumps;
    };
    const Case kCases[] = {
        {"debugging", {u"--debugging"_s}, true},
        {"debugging without crash dumps", {u"--debugging"_s, u"--no-crash-dumps"_s}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Desk desk;
        // The splash reports its first stage; the files must already be there.
        QProcess process;
        process.setProcessEnvironment(desk.environment());
        process.setReadChannel(QProcess::StandardError);
        process.start(kShell, c.arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
        QByteArray seen;
        QStringList filesAtFirstStage;
        bool stageSeen = false;
        while (!stageSeen && process.waitForReadyRead(30000)) {
            seen += process.readAllStandardError();
            if (seen.contains("splash stage")) {
                stageSeen = true;
                filesAtFirstStage = diagnosticFiles(desk.logsFolder());
            }
        }
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << (seen + process.readAllStandardError()).constData();
        ASSERT_TRUE(stageSeen) << seen.constData();
        ASSERT_EQ(filesAtFirstStage.size(), 2) << filesAtFirstStage.join(u' ').toStdString();
        EXPECT_TRUE(filesAtFirstStage.at(0).startsWith(u"fenk-capabilities-"_s));
        EXPECT_TRUE(filesAtFirstStage.at(1).startsWith(u"fenk-diagnostics-"_s));
        for (const QString& name : filesAtFirstStage) {
            SCOPED_TRACE(name.toStdString());
            const QJsonObject document = readJson(desk.logsFolder() + u'/' + name);
            EXPECT_EQ(document.value(u"reason"_s), u"debugging-startup"_s);
            const QJsonObject caps = document.value(u"capabilities"_s).toObject();
            EXPECT_EQ(caps.value(u"crashDumps"_s), c.crashDumps);
            EXPECT_EQ(caps.value(u"debuggingMode"_s), true);
            EXPECT_EQ(caps.value(u"capabilitiesAtStartup"_s), true);
        }
    }
}

// Runs as nobody (the tests run as root, which no permission stops), or as
// the current user when the test itself has no privileges to drop.
ChildRun runAsUnprivileged(const QStringList& arguments, const QProcessEnvironment& environment)
{
    if (::geteuid() != 0)
        return runProgram(kShell, arguments, environment);
    QStringList wrapped{u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s, kShell};
    wrapped += arguments;
    return runProgram(u"setpriv"_s, wrapped, environment);
}

TEST(Program, AnUncreatableLogsFolderFallsBackToAPrivateOne)
{
    Desk desk;
    // The child must reach its folders and the program.
    ::chmod(QFile::encodeName(desk.root()).constData(), 0755);
    const QString runtime = desk.root() + u"/nobody-runtime"_s;
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(runtime).constData(), 65534, 65534), 0);
    }
    const QString readOnlyTmp = desk.root() + u"/closed-tmp"_s;
    QDir().mkpath(readOnlyTmp);
    ::chmod(QFile::encodeName(readOnlyTmp).constData(), 0555);
    // The data folder belongs to root and is read-only for the child. Its
    // settings folder is its own, as a user's is: the start writes the
    // identity migration's receipt there before anything else.
    ::chmod(QFile::encodeName(desk.path("data")).constData(), 0555);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(desk.path("config")).constData(), 65534, 65534), 0);
    }

    QProcessEnvironment environment = desk.environment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime);
    environment.insert(u"TMPDIR"_s, readOnlyTmp);
    const ChildRun fallback = runAsUnprivileged({u"--capabilities"_s}, environment);
    ASSERT_TRUE(fallback.finished);
    EXPECT_EQ(fallback.exitCode, 0) << fallback.err.toStdString();
    const QString privateLogs = runtime + u"/Fenk/logs"_s;
    const QStringList files = diagnosticFiles(privateLogs);
    ASSERT_EQ(files.size(), 1) << fallback.err.toStdString();
    EXPECT_TRUE(fallback.err.contains(privateLogs + u'/' + files.first())) << fallback.err.toStdString();
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(privateLogs).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // No private runtime folder and a temporary folder it cannot write: no
    // file, and the run says so with exit code 1.
    environment.remove(u"XDG_RUNTIME_DIR"_s);
    const ChildRun failed = runAsUnprivileged({u"--capabilities"_s}, environment);
    ASSERT_TRUE(failed.finished);
    EXPECT_EQ(failed.exitCode, 1) << failed.err.toStdString();
    EXPECT_TRUE(QDir(readOnlyTmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    ::chmod(QFile::encodeName(desk.path("data")).constData(), 0755);
    ::chmod(QFile::encodeName(readOnlyTmp).constData(), 0755);
}

TEST(Program, NoAudioOutputAndNoDisplayAreRecordedRightAfterTheStart)
{
    Desk desk;
    // Offscreen, without a sound server: nothing to play on, nothing to show on.
    QProcessEnvironment environment = desk.environment();
    environment.insert(u"PULSE_SERVER"_s, u"unix:/nonexistent"_s);
    const ChildRun run = runProgram(kShell, {u"--diagnostic-stream"_s}, environment);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QList<QJsonObject> records = traceRecords(run.out);
    ASSERT_GE(records.size(), 3) << run.out.toStdString();
    EXPECT_EQ(records.at(0).value(u"event"_s), u"session.start"_s);
    EXPECT_EQ(records.at(1).value(u"event"_s), u"hardware.audio.missing"_s);
    EXPECT_EQ(records.at(2).value(u"event"_s), u"hardware.video.missing"_s);
    const QJsonObject route{{u"route"_s, u"startup"_s}};
    EXPECT_EQ(records.at(1).value(u"details"_s).toObject(), route);
    EXPECT_EQ(records.at(2).value(u"details"_s).toObject(), route);
    EXPECT_EQ(records.at(0).value(u"details"_s).toObject().value(u"audioOutputs"_s).toInt(-1), 0);
}

TEST(Program, AnInheritedMediaBackendIsReplaced)
{
    Desk desk;
    QProcessEnvironment environment = desk.environment();
    environment.insert(u"QT_MEDIA_BACKEND"_s, u"gstreamer"_s);
    environment.insert(u"QT_LOGGING_RULES"_s, u"qt.multimedia.plugin.debug=true"_s);
    const ChildRun run = runProgram(kShell, {}, environment);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(u"loading backend \"ffmpeg\""_s)) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(u"loading backend \"gstreamer\""_s)) << run.err.toStdString();
}

TEST(Program, ABadRemotePortKeepsTheStoredPortAndWarnsOnce)
{
    Desk desk;
    {
        QSettings stored(desk.settingsFile(), QSettings::IniFormat);
        stored.setValue(u"remote/port"_s, 8181);
    }
    const ChildRun run = runProgram(kShell, {u"--remote-port=abc"_s}, desk.environment());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList warnings = linesMatching(run.err, u"--remote-port"_s);
    ASSERT_EQ(warnings.size(), 1) << run.err.toStdString();
    EXPECT_TRUE(warnings.first().endsWith(
        u"Ignoring \"--remote-port=abc\": the song-request port must be a whole number from 1 to 65535; "
        "the stored port is kept"_s))
        << warnings.first().toStdString();
    QSettings stored(desk.settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(stored.value(u"remote/port"_s).toInt(), 8181);
}

TEST(Program, AnOperatorWindowThatFailsToLoadEndsWithOne)
{
    Desk desk;
    const ChildRun run = runProgram(kShellWithoutWindow, {}, desk.environment());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    // The splash came up and the run stopped before "Ready".
    EXPECT_TRUE(run.err.contains(u"splash stage \"Opening operator workspace\" 0.92"_s)) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(u"\"Ready\""_s));
}

TEST(Program, ABrokenOperatorWindowEndsWithOneAndTheEnginesError)
{
    Desk desk;
    const ChildRun run = runProgram(kShellWithBrokenWindow, {}, desk.environment());
    ASSERT_TRUE(run.finished) << "a window was left behind";
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    // The engine's report: the document, the line and the message.
    EXPECT_TRUE(run.err.contains(u"qrc:/qt/qml/FenkQtQuick/qml/Main.qml:7"_s)) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(u"popupType"_s)) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(u"\"Ready\""_s));
}

// The pictures: the splash at its services stage and the operator window
// after "Ready", on an X server of the test's own.
TEST(Program, PicturesOfTheSplashAndTheWindowUnderXvfb)
{
    if (QStandardPaths::findExecutable(u"Xvfb"_s).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    // -displayfd picks a free display and writes its number to standard output.
    QProcess xvfb;
    xvfb.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1920x1080x24"_s, u"-nolisten"_s, u"tcp"_s});
    ASSERT_TRUE(xvfb.waitForStarted(10000));
    while (!xvfb.canReadLine() && xvfb.waitForReadyRead(20000)) {
    }
    const QByteArray display = xvfb.readLine().trimmed();
    ASSERT_FALSE(display.isEmpty()) << "Xvfb reported no display";

    const QString pictures = QCoreApplication::applicationDirPath() + u"/pictures"_s;
    QDir(pictures).removeRecursively();
    QDir().mkpath(pictures);
    Desk desk;
    QProcessEnvironment environment = desk.environment();
    environment.insert(u"DISPLAY"_s, u":"_s + QString::fromLatin1(display));
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    // Under AddressSanitizer: the X keyboard library hands strndup names
    // that end at their length, not at a NUL, which the strict string check
    // reports inside that system library.
    // Mesa's GL driver, loaded for the scene graph, leaves allocations behind
    // in a module it unloads before the leak check, which no suppression can
    // name; the sanitizer runs draw with the software scene graph instead.
    if (environment.contains(u"ASAN_OPTIONS"_s)) {
        environment.insert(u"ASAN_OPTIONS"_s, environment.value(u"ASAN_OPTIONS"_s) + u":strict_string_checks=0"_s);
        environment.insert(u"QT_QUICK_BACKEND"_s, u"software"_s);
    }
    const ChildRun run = runProgram(kShell, {u"--test-grab-folder="_s + pictures}, environment);
    xvfb.terminate();
    xvfb.waitForFinished(10000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    struct Picture {
        const char* file;
        QSize size;
    };
    for (const Picture& picture : {Picture{"splash-starting-services.png", {520, 260}},
                                   Picture{"operator-window-ready.png", {1280, 820}}}) {
        SCOPED_TRACE(picture.file);
        const QImage image(pictures + u'/' + QString::fromUtf8(picture.file));
        ASSERT_FALSE(image.isNull()) << run.err.toStdString();
        EXPECT_EQ(image.size(), picture.size);
        // Not a blank frame: the text drew in a colour of its own.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 4) {
            for (int x = 0; x < image.width(); x += 4)
                colours.insert(image.pixel(x, y));
        }
        EXPECT_GT(colours.size(), 3);
    }
}

} // namespace
