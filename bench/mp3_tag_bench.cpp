// The file editor's work on the GUI thread: writeId3Tag on a 10 MiB MP3
// against copying the same file with std::filesystem::copy_file, and the
// listing of a folder of 5,000 files (half of them without the .mp3 suffix,
// so they are sniffed) against a bare QDir listing of it.

#include "platform/qt-quick/mp3_tags.h"
#include "platform/qt-quick/operator_state.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

using namespace fenk::qtquick;

constexpr qint64 kMp3Bytes = 10 * 1024 * 1024;
constexpr int kListedFiles = 5000;

QTemporaryDir& workFolder()
{
    static QTemporaryDir folder;
    return folder;
}

// A tagged MP3 made by ffmpeg, padded with frame bytes to 10 MiB.
QString largeMp3()
{
    static const QString path = [] {
        const QString file = workFolder().filePath(QStringLiteral("large.mp3"));
        const QString command = QStringLiteral("ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440 -t 1 "
                                               "-c:a libmp3lame -id3v2_version 3 -metadata title=Bench '%1' </dev/null")
                                    .arg(file);
        if (std::system(command.toUtf8().constData()) != 0)
            return QString();
        QFile out(file);
        if (!out.open(QIODevice::Append))
            return QString();
        out.write(QByteArray(kMp3Bytes - out.size(), '\x55'));
        return file;
    }();
    return path;
}

QString listingFolder()
{
    static const QString path = [] {
        const QString folder = workFolder().filePath(QStringLiteral("listing"));
        QDir().mkpath(folder);
        const QByteArray frame("\xFF\xFB\x90\x00", 4);
        for (int i = 0; i < kListedFiles; ++i) {
            const bool suffix = i % 2 == 0;
            QFile file(QDir(folder).filePath(QStringLiteral("Artist %1 - Title %1.%2").arg(i).arg(suffix ? QStringLiteral("mp3") : QStringLiteral("bin"))));
            if (file.open(QIODevice::WriteOnly))
                file.write(frame + QByteArray(60, '\0'));
        }
        return folder;
    }();
    return path;
}

void BM_WriteId3TagOn10MiB(benchmark::State& state)
{
    const QString file = largeMp3();
    if (file.isEmpty()) {
        state.SkipWithError("ffmpeg could not make the MP3");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        QString error;
        if (!writeId3Tag(file, {{QStringLiteral("title"), QStringLiteral("Title %1").arg(++round)}}, &error))
            state.SkipWithError(error.toStdString().c_str());
    }
    state.SetBytesProcessed(state.iterations() * kMp3Bytes);
}
BENCHMARK(BM_WriteId3TagOn10MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyFileOf10MiB(benchmark::State& state)
{
    const QString file = largeMp3();
    if (file.isEmpty()) {
        state.SkipWithError("ffmpeg could not make the MP3");
        return;
    }
    const std::filesystem::path from = file.toStdString();
    const std::filesystem::path to = workFolder().filePath(QStringLiteral("copy.mp3")).toStdString();
    for (auto _ : state)
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    state.SetBytesProcessed(state.iterations() * kMp3Bytes);
}
BENCHMARK(BM_CopyFileOf10MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FileEditorListingOf5000Files(benchmark::State& state)
{
    const QString folder = listingFolder();
    FenkQtQuickOperatorState operatorState;
    for (auto _ : state)
        operatorState.loadFileEditorFolder(folder);
    if (operatorState.fileEditorRows().size() != kListedFiles)
        state.SkipWithError("not every file was listed");
}
BENCHMARK(BM_FileEditorListingOf5000Files)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareQDirListingOf5000Files(benchmark::State& state)
{
    const QString folder = listingFolder();
    for (auto _ : state)
        benchmark::DoNotOptimize(QDir(folder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name));
}
BENCHMARK(BM_BareQDirListingOf5000Files)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The operator state's media player needs Qt's FFmpeg back end.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QGuiApplication app(argc, argv);
    // The operator state keeps its files in a folder of this run.
    QTemporaryDir dataRoot;
    qputenv("FENK_UI_SMOKE_DATA_ROOT", dataRoot.path().toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
