// Start-up of the program, measured from outside: from the moment the
// benchmark starts the child to the "Ready" stage the entry stamps with the
// monotonic clock, for the entry with the test documents and for the
// operator program itself with a published index generation of 100,000
// tracks to load. Against, in the same run, (a) Qt's own floor (a GUI
// application loading an empty window) and (b) loading a media index cache
// of 100,000 songs through the core alone. Also the CD+G frame provider at
// 600 by 600 against QImage::scaled of the same frame.
//
// And under Xvfb with openbox: from the start of the program to the operator
// window's first frame on screen, with a published library index of
// 100,000 generated songs, against a bare ApplicationWindow started and
// timed the same way; the medians and their ratio are printed at the end.
// The first frame once more with every lazily hosted dialog created at
// start, and the start to "Ready" and on to the splash's hiding, against the
// same bare window.
#include "core/api/fenk_api.h"
#include "platform/qt-quick/cdg_image_provider.h"

#include "generated_index.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kSongs = 100000;
constexpr int kSongsPerFolder = 500;

double monotonicNowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A karaoke library of kSongs empty "Artist - Title.mp3" files and its
// cache file, made once per run.
struct Library {
    QTemporaryDir root;
    QString media;
    QString cache;

    Library()
    {
        media = root.filePath(u"media"_s);
        cache = root.filePath(u"media-index.cache"_s);
        for (int folder = 0; folder < kSongs / kSongsPerFolder; ++folder) {
            const QString dir = u"%1/Artist %2"_s.arg(media).arg(folder, 4, 10, QChar(u'0'));
            QDir().mkpath(dir);
            for (int song = 0; song < kSongsPerFolder; ++song) {
                QFile file(u"%1/Artist %2 - Song %3.mp3"_s.arg(dir).arg(folder).arg(song));
                if (!file.open(QIODevice::WriteOnly))
                    throw std::runtime_error("cannot write the library");
            }
        }
        fenk_core* core = fenk_core_create();
        const int songs = fenk_load_or_rebuild_index(core, media.toUtf8().constData(), cache.toUtf8().constData());
        fenk_core_destroy(core);
        if (songs != kSongs)
            throw std::runtime_error("the index holds " + std::to_string(songs) + " songs");
    }
};

Library& library()
{
    static Library shared;
    return shared;
}

// Starts `program` and waits until each of `stamps` has matched a stderr
// line, whose first capture is the child's monotonic time stamp; returns the
// seconds from the start to each stamp, in the order of `stamps`.
std::vector<double> secondsToStamps(const QString& program, const QStringList& arguments,
                                    const std::vector<QRegularExpression>& stamps,
                                    const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setReadChannel(QProcess::StandardError);
    const double startedMs = monotonicNowMs();
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        throw std::runtime_error("the program did not start");
    std::vector<double> seconds(stamps.size(), -1);
    std::size_t missing = stamps.size();
    QByteArray seen;
    while (process.waitForReadyRead(30000) || process.canReadLine()) {
        while (process.canReadLine()) {
            const QString line = QString::fromUtf8(process.readLine());
            seen += line.toUtf8();
            for (std::size_t index = 0; index < stamps.size(); ++index) {
                const QRegularExpressionMatch match = stamps[index].match(line);
                if (seconds[index] >= 0 || !match.hasMatch())
                    continue;
                seconds[index] = (match.captured(1).toDouble() - startedMs) / 1000.0;
                --missing;
            }
            if (missing == 0) {
                process.kill();
                process.waitForFinished(10000);
                return seconds;
            }
        }
    }
    throw std::runtime_error("a stamp line is missing: " + seen.toStdString());
}

double secondsToReady(const QString& program, const QStringList& arguments, const QRegularExpression& ready,
                      const QProcessEnvironment& environment)
{
    return secondsToStamps(program, arguments, {ready}, environment).front();
}

QProcessEnvironment childEnvironment(const QTemporaryDir& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"HOME"_s, home.path());
    environment.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
    environment.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
    environment.insert(u"XDG_CACHE_HOME"_s, home.filePath(u"cache"_s));
    return environment;
}

void BM_ProgramStartToReady(benchmark::State& state)
{
    library();
    const QRegularExpression ready(u"Start-up stage \"Ready\" 1 at monotonic ([0-9.]+) ms"_s);
    for (auto _ : state) {
        QTemporaryDir home;
        const QProcessEnvironment environment = childEnvironment(home);
        state.SetIterationTime(
            secondsToReady(QString::fromUtf8(FENK_TEST_SHELL), {u"--test-window-stay"_s}, ready, environment));
    }
}
BENCHMARK(BM_ProgramStartToReady)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

// A settings store past the start-up profile gate, under the desk's
// configuration folder.
void writeStorePastTheGate(const QTemporaryDir& desk)
{
    const QString store = desk.filePath(u"config/Ostrand Digital"_s);
    QDir().mkpath(store);
    QFile settings(store + u"/Fenk Karaoke.conf"_s);
    if (!settings.open(QIODevice::WriteOnly) || settings.write("[application]\nshowProfileChooserAtStartup=false\n") < 0)
        throw std::runtime_error("cannot write the settings store");
}

const std::filesystem::path& publishedIndex();

// The operator program's own folders: a data root whose index folder holds
// a generation of kSongs tracks, and a store past the start-up profile gate.
struct ProgramDesk {
    QTemporaryDir home;
    QString dataRoot = home.filePath(u"data-root"_s);

    ProgramDesk()
    {
        std::filesystem::create_directories(QDir(dataRoot).filePath(u"cache"_s).toStdString());
        std::filesystem::copy(publishedIndex(), QDir(dataRoot).filePath(u"cache/plax-fuzzy-index"_s).toStdString(),
                              std::filesystem::copy_options::recursive);
        writeStorePastTheGate(home);
    }
};

void BM_OperatorProgramWithLibraryStartToReady(benchmark::State& state)
{
    static ProgramDesk desk;
    const QRegularExpression ready(u"Start-up stage \"Ready\" 1 at monotonic ([0-9.]+) ms"_s);
    for (auto _ : state) {
        // Each start restores nothing: the last one was killed mid-show.
        for (const QString& name : {u"event-recovery.json"_s, u"event-recovery.backup.json"_s})
            QFile::remove(QDir(desk.dataRoot).filePath(name));
        QProcessEnvironment environment = childEnvironment(desk.home);
        environment.insert(u"FENK_UI_SMOKE_DATA_ROOT"_s, desk.dataRoot);
        environment.insert(u"FENK_PORTABLE_SETTINGS_PATH"_s, desk.home.filePath(u"portable.json"_s));
        environment.insert(u"QT_QUICK_BACKEND"_s, u"software"_s);
        state.SetIterationTime(secondsToReady(QString::fromUtf8(FENK_OPERATOR_PROGRAM), {}, ready, environment));
    }
}
BENCHMARK(BM_OperatorProgramWithLibraryStartToReady)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7);

void BM_QtFloorStartToWindow(benchmark::State& state)
{
    const QRegularExpression ready(u"floor ready at monotonic ([0-9.]+) ms"_s);
    for (auto _ : state) {
        QTemporaryDir home;
        state.SetIterationTime(
            secondsToReady(QString::fromUtf8(FENK_STARTUP_FLOOR), {}, ready, childEnvironment(home)));
    }
}
BENCHMARK(BM_QtFloorStartToWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

void BM_CoreLoadsTheCache(benchmark::State& state)
{
    Library& songs = library();
    const QByteArray media = songs.media.toUtf8();
    const QByteArray cache = songs.cache.toUtf8();
    for (auto _ : state) {
        fenk_core* core = fenk_core_create();
        const auto begin = std::chrono::steady_clock::now();
        const int loaded = fenk_load_or_rebuild_index(core, media.constData(), cache.constData());
        const auto end = std::chrono::steady_clock::now();
        const bool rebuilt = fenk_last_index_rebuilt(core) != 0;
        fenk_core_destroy(core);
        if (loaded != kSongs || rebuilt)
            state.SkipWithError("the cache was not loaded as it is");
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    }
}
BENCHMARK(BM_CoreLoadsTheCache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

// An X server of 1920 x 1080 with openbox, for the whole run.
struct Display {
    QProcess server;
    QProcess manager;
    QString name;

    Display()
    {
        if (QStandardPaths::findExecutable(u"Xvfb"_s).isEmpty() || QStandardPaths::findExecutable(u"openbox"_s).isEmpty())
            throw std::runtime_error("Xvfb and openbox are needed");
        // The server writes its display number to standard output.
        server.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1920x1080x24"_s, u"-nolisten"_s,
                                 u"tcp"_s});
        if (!server.waitForStarted(10000))
            throw std::runtime_error("Xvfb did not start");
        while (!server.canReadLine()) {
            if (!server.waitForReadyRead(20000))
                throw std::runtime_error("Xvfb reported no display");
        }
        name = u":"_s + QString::fromUtf8(server.readLine()).trimmed();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"DISPLAY"_s, name);
        manager.setProcessEnvironment(environment);
        manager.start(u"openbox"_s, {});
        if (!manager.waitForStarted(10000))
            throw std::runtime_error("openbox did not start");
        // Ready once it has claimed the screen.
        for (int attempt = 0; attempt < 100; ++attempt) {
            QProcess check;
            check.setProcessEnvironment(environment);
            check.start(u"xprop"_s, {u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s});
            check.waitForFinished(5000);
            if (check.exitCode() == 0 && check.readAllStandardOutput().contains("window id"))
                return;
            QThread::msleep(50);
        }
        throw std::runtime_error("openbox did not take the screen");
    }
    ~Display()
    {
        manager.kill();
        manager.waitForFinished(5000);
        server.terminate();
        if (!server.waitForFinished(5000))
            server.kill();
    }
};

Display& display()
{
    static Display shared;
    return shared;
}

// The generation of 100,000 generated songs the program imports at start, as
// the indexer would have published it; made once, copied into every run's
// data root.
const std::filesystem::path& publishedIndex()
{
    static QTemporaryDir root;
    static const std::filesystem::path index = [] {
        const std::filesystem::path path = std::filesystem::path(root.path().toStdString()) / "plax-fuzzy-index";
        fenk_bench::publishGeneratedIndex(path, kSongs, 4000);
        return path;
    }();
    return index;
}

// A fresh desk for one start: home, settings store past the profile gate,
// data root holding the published library.
QProcessEnvironment operatorDesk(const QTemporaryDir& desk)
{
    QProcessEnvironment environment = childEnvironment(desk);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    environment.insert(u"DISPLAY"_s, display().name);
    environment.insert(u"FENK_UI_SMOKE_DATA_ROOT"_s, desk.filePath(u"smoke"_s));
    environment.insert(u"FENK_PORTABLE_SETTINGS_PATH"_s, desk.filePath(u"portable/fenk.json"_s));
    environment.insert(u"XDG_RUNTIME_DIR"_s, desk.filePath(u"runtime"_s));
    QDir().mkpath(desk.filePath(u"runtime"_s));
    QFile(desk.filePath(u"runtime"_s)).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writeStorePastTheGate(desk);
    std::filesystem::create_directories(desk.filePath(u"smoke/cache"_s).toStdString());
    std::filesystem::copy(publishedIndex(), desk.filePath(u"smoke/cache/plax-fuzzy-index"_s).toStdString(),
                          std::filesystem::copy_options::recursive);
    return environment;
}

std::map<std::string, std::vector<double>>& timedStarts()
{
    static std::map<std::string, std::vector<double>> seconds;
    return seconds;
}

// One untimed start that runs until the program has imported the library:
// the timed starts open the same desk, so they time a real library load.
bool programImportsTheLibrary()
{
    QTemporaryDir desk;
    QProcess program;
    program.setProcessEnvironment(operatorDesk(desk));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QString::fromUtf8(FENK_OPERATOR_PROGRAM), {});
    const QString imported = u"\"imported\":%1"_s.arg(kSongs);
    bool found = false;
    for (int attempt = 0; attempt < 300 && !found && program.state() != QProcess::NotRunning; ++attempt) {
        QThread::msleep(100);
        const QDir logs(desk.filePath(u"smoke/logs"_s));
        for (const QString& name : logs.entryList(QDir::Files)) {
            QFile trace(logs.filePath(name));
            if (trace.open(QIODevice::ReadOnly) && trace.readAll().contains(imported.toUtf8()))
                found = true;
        }
    }
    program.kill();
    program.waitForFinished(10000);
    return found;
}

// Checked once per run, before the first timed start under Xvfb.
bool libraryImportsUnderXvfb()
{
    display();
    publishedIndex();
    static const bool imports = programImportsTheLibrary();
    return imports;
}

// Times starts to the operator window's first frame under `key`; with
// `eagerDialogs` the program creates every lazily hosted dialog with the
// window.
void timeOperatorFirstFrames(benchmark::State& state, const std::string& key, bool eagerDialogs)
{
    if (!libraryImportsUnderXvfb()) {
        state.SkipWithError("the program did not import the generated library");
        return;
    }
    // "Ready" goes with the frame as a counter: the lazy dialogs are created
    // before it.
    const std::vector<QRegularExpression> stamps{
        QRegularExpression(u"Main window first frame at monotonic ([0-9.]+) ms"_s),
        QRegularExpression(u"Start-up stage \"Ready\" 1 at monotonic ([0-9.]+) ms"_s),
    };
    for (auto _ : state) {
        QTemporaryDir desk;
        QProcessEnvironment environment = operatorDesk(desk);
        if (eagerDialogs)
            environment.insert(u"FENK_BENCH_EAGER_DIALOGS"_s, u"1"_s);
        const std::vector<double> seconds =
            secondsToStamps(QString::fromUtf8(FENK_OPERATOR_PROGRAM), {}, stamps, environment);
        timedStarts()[key].push_back(seconds[0]);
        timedStarts()[key + ", ready"].push_back(seconds[1]);
        state.counters["ready_ms"] = seconds[1] * 1000;
        state.SetIterationTime(seconds[0]);
    }
}

void BM_OperatorWindowFirstFrame(benchmark::State& state)
{
    timeOperatorFirstFrames(state, "operator window", false);
}
BENCHMARK(BM_OperatorWindowFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

void BM_OperatorWindowFirstFrameEagerDialogs(benchmark::State& state)
{
    timeOperatorFirstFrames(state, "operator window, eager dialogs", true);
}
BENCHMARK(BM_OperatorWindowFirstFrameEagerDialogs)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7);

// Under Xvfb with the library: from the start to "Ready" and on to the
// splash's hiding, in the same start. The splash takes the operator state's
// animation mode, which no stored setting changes yet: "subtle". The time is
// the one to the splash hidden; "Ready" goes with it as a counter.
void BM_OperatorStartToReadyAndSplashHiddenSubtle(benchmark::State& state)
{
    if (!libraryImportsUnderXvfb()) {
        state.SkipWithError("the program did not import the generated library");
        return;
    }
    const std::vector<QRegularExpression> stamps{
        QRegularExpression(u"Start-up stage \"Ready\" 1 at monotonic ([0-9.]+) ms"_s),
        QRegularExpression(u"Start-up splash hidden at monotonic ([0-9.]+) ms"_s),
    };
    for (auto _ : state) {
        QTemporaryDir desk;
        const std::vector<double> seconds =
            secondsToStamps(QString::fromUtf8(FENK_OPERATOR_PROGRAM), {}, stamps, operatorDesk(desk));
        timedStarts()["ready, subtle"].push_back(seconds[0]);
        timedStarts()["splash hidden, subtle"].push_back(seconds[1]);
        state.counters["ready_ms"] = seconds[0] * 1000;
        state.SetIterationTime(seconds[1]);
    }
}
BENCHMARK(BM_OperatorStartToReadyAndSplashHiddenSubtle)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7);

void BM_BareApplicationWindowFirstFrame(benchmark::State& state)
{
    const QRegularExpression frame(u"bare window first frame at monotonic ([0-9.]+) ms"_s);
    for (auto _ : state) {
        QTemporaryDir desk;
        QProcessEnvironment environment = childEnvironment(desk);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        environment.insert(u"DISPLAY"_s, display().name);
        const double seconds = secondsToReady(QString::fromUtf8(FENK_BARE_WINDOW), {}, frame, environment);
        timedStarts()["bare ApplicationWindow"].push_back(seconds);
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_BareApplicationWindowFirstFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7);

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

QImage cdgFrame()
{
    QImage frame(300, 216, QImage::Format_RGB32);
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x)
            frame.setPixel(x, y, qRgb((x / 6) * 5 % 256, (y / 12) * 13 % 256, (x + y) % 256));
    }
    return frame;
}

void BM_ProviderRequestImage600(benchmark::State& state)
{
    fenk::qtquick::FenkCdgImageProvider provider;
    provider.setFrame(cdgFrame());
    QSize size;
    for (auto _ : state) {
        QImage image = provider.requestImage(u"live/1/2"_s, &size, QSize(600, 600));
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ProviderRequestImage600);

void BM_QImageScaled600(benchmark::State& state)
{
    const QImage frame = cdgFrame();
    for (auto _ : state) {
        QImage image = frame.scaled(QSize(600, 600), Qt::KeepAspectRatio, Qt::FastTransformation);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_QImageScaled600);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& seconds = timedStarts();
    const auto timed = [&seconds](const char* key) {
        const auto found = seconds.find(key);
        return found == seconds.end() ? std::vector<double>() : found->second;
    };
    const std::vector<double> program = timed("operator window");
    const std::vector<double> eager = timed("operator window, eager dialogs");
    const std::vector<double> programReady = timed("operator window, ready");
    const std::vector<double> eagerReady = timed("operator window, eager dialogs, ready");
    const std::vector<double> bare = timed("bare ApplicationWindow");
    const std::vector<double> ready = timed("ready, subtle");
    const std::vector<double> hidden = timed("splash hidden, subtle");
    if (bare.empty())
        return 0;
    const double bareMs = medianOf(bare) * 1000;
    if (!program.empty()) {
        const double programMs = medianOf(program) * 1000;
        std::printf("First frame under Xvfb, median of %zu and %zu starts: operator window %.1f ms, bare "
                    "ApplicationWindow %.1f ms, ratio %.2f\n",
                    program.size(), bare.size(), programMs, bareMs, programMs / bareMs);
        if (!eager.empty()) {
            const double eagerMs = medianOf(eager) * 1000;
            const double programReadyMs = medianOf(programReady) * 1000;
            const double eagerReadyMs = medianOf(eagerReady) * 1000;
            std::printf("First frame under Xvfb with the lazy dialogs created at start, median of %zu starts: %.1f "
                        "ms, ratio %.2f to the lazily hosted window, %.2f to the bare ApplicationWindow; \"Ready\" "
                        "in the same starts %.1f ms against %.1f ms, ratio %.2f\n",
                        eager.size(), eagerMs, eagerMs / programMs, eagerMs / bareMs, eagerReadyMs, programReadyMs,
                        eagerReadyMs / programReadyMs);
        }
    }
    if (!ready.empty() && !hidden.empty()) {
        const double readyMs = medianOf(ready) * 1000;
        const double hiddenMs = medianOf(hidden) * 1000;
        std::printf("Start under Xvfb, animation \"subtle\", median of %zu starts: \"Ready\" %.1f ms, ratio %.2f; "
                    "splash hidden %.1f ms, ratio %.2f (to the bare ApplicationWindow's %.1f ms)\n",
                    ready.size(), readyMs, readyMs / bareMs, hiddenMs, hiddenMs / bareMs, bareMs);
    }
    return 0;
}
