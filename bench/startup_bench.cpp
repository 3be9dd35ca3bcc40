// Start-up of the program, measured from outside: from the moment the
// benchmark starts the child to the "Ready" stage the entry stamps with the
// monotonic clock, for the entry with the test documents and for the
// operator program itself with a published index generation of 100,000
// tracks to load. Against, in the same run, (a) Qt's own floor (a GUI
// application loading an empty window) and (b) loading a media index cache
// of 100,000 songs through the core alone. Also the CD+G frame provider at
// 600 by 600 against QImage::scaled of the same frame.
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

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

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

// Starts `program` and waits for the stderr line matching `ready`, whose
// first capture is the child's monotonic time stamp; returns the seconds
// from the start to that stamp.
double secondsToReady(const QString& program, const QStringList& arguments, const QRegularExpression& ready,
                      const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setReadChannel(QProcess::StandardError);
    const double startedMs = monotonicNowMs();
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        throw std::runtime_error("the program did not start");
    QByteArray seen;
    while (process.waitForReadyRead(30000) || process.canReadLine()) {
        while (process.canReadLine()) {
            const QString line = QString::fromUtf8(process.readLine());
            seen += line.toUtf8();
            const QRegularExpressionMatch match = ready.match(line);
            if (match.hasMatch()) {
                process.kill();
                process.waitForFinished(10000);
                return (match.captured(1).toDouble() - startedMs) / 1000.0;
            }
        }
    }
    throw std::runtime_error("no ready line: " + seen.toStdString());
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

// The operator program's own folders: a data root whose index folder holds
// a generation of kSongs tracks, and a store past the start-up profile gate.
struct ProgramDesk {
    QTemporaryDir home;
    QString dataRoot = home.filePath(u"data-root"_s);

    ProgramDesk()
    {
        fenk_bench::publishGeneratedIndex(QDir(dataRoot).filePath(u"cache/plax-fuzzy-index"_s).toStdString(), kSongs,
                                          kSongs / 20);
        const QString store = home.filePath(u"config/Ostrand Digital/Fenk Karaoke.conf"_s);
        QDir().mkpath(QFileInfo(store).path());
        QFile file(store);
        if (!file.open(QIODevice::WriteOnly) || file.write("[application]\nshowProfileChooserAtStartup=false\n") < 0)
            throw std::runtime_error("cannot write the settings store");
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
        state.SetIterationTime(secondsToReady(QString::fromUtf8(FENK_PROGRAM), {}, ready, environment));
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

BENCHMARK_MAIN();
