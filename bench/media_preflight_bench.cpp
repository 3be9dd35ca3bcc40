// Media preflight over a generated library of 2,000 songs (1,500 MP3+CD+G
// pairs, 300 MP3s with LRC files, 100 karaoke ZIPs, 100 songs whose files are
// gone), against ffprobe run over the same audio files and against a pass
// that only asks whether each song's file exists. Songs per second.

#include "platform/qt-quick/media_preflight.h"
#include "core/api/fenk_api.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

using namespace Qt::Literals::StringLiterals;
using namespace fenk::qtquick;

constexpr int kPairs = 1500;
constexpr int kLyricSongs = 300;
constexpr int kZips = 100;
constexpr int kBroken = 100;
constexpr int kSongs = kPairs + kLyricSongs + kZips + kBroken;

struct Library {
    QTemporaryDir dir;
    QList<QVariant> songs;
    QStringList audio; // the files the preflight test-decodes
};

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(300'000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray cdgBytes(int packets)
{
    QByteArray bytes(packets * 24, '\0');
    for (int i = 0; i < packets; ++i) {
        bytes[i * 24] = 9;
        bytes[i * 24 + 1] = 1;
    }
    return bytes;
}

QVariantMap song(int id, const QString& path, const QString& format)
{
    return {{u"songId"_s, id},  {u"title"_s, u"Title %1"_s.arg(id)}, {u"artist"_s, u"Artist"_s},
            {u"path"_s, path}, {u"format"_s, format},                {u"cdgPath"_s, QString()}};
}

// Made once: a 30-second tone MP3 (the test decode reads only its start), a
// CD+G stream and a karaoke ZIP of both, copied under a name per song, four
// songs to a folder, as a library sorted by artist keeps few files side by
// side.
Library& library()
{
    static Library* made = [] {
        auto* l = new Library;
        const QDir root(l->dir.path());
        const QString mp3 = root.filePath(u"source.mp3"_s);
        const QString cdg = root.filePath(u"source.cdg"_s);
        const QString zip = root.filePath(u"source.zip"_s);
        if (!run(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                               u"sine=frequency=440:duration=30:sample_rate=44100"_s, u"-ac"_s, u"2"_s, u"-c:a"_s,
                               u"libmp3lame"_s, mp3}))
            return l;
        writeAll(cdg, cdgBytes(30 * 300));
        run(u"/usr/bin/python3"_s, {u"-c"_s,
                                    u"import sys, zipfile\n"
                                    "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                    "    z.write(sys.argv[2], 'song.mp3')\n"
                                    "    z.write(sys.argv[3], 'song.cdg')\n"_s,
                                    zip, mp3, cdg});
        const QByteArray mp3Bytes = readAll(mp3);
        const QByteArray cdgData = readAll(cdg);
        const QByteArray zipBytes = readAll(zip);
        const QByteArray lrc = "[00:01.00]Hello\n[00:02.00]World\n";
        int id = 0;
        const auto folder = [&root](int n) {
            const QString path = root.filePath(u"artist-%1"_s.arg(n / 4));
            QDir().mkpath(path);
            return QDir(path);
        };
        for (int i = 0; i < kPairs; ++i, ++id) {
            const QDir d = folder(id);
            const QString path = d.filePath(u"Artist %1 - Title.mp3"_s.arg(id));
            writeAll(path, mp3Bytes);
            writeAll(d.filePath(u"Artist %1 - Title.cdg"_s.arg(id)), cdgData);
            l->songs.append(song(id, path, u"mp3"_s));
            l->audio.append(path);
        }
        for (int i = 0; i < kLyricSongs; ++i, ++id) {
            const QDir d = folder(id);
            const QString path = d.filePath(u"Artist %1 - Title.mp3"_s.arg(id));
            writeAll(path, mp3Bytes);
            writeAll(d.filePath(u"Artist %1 - Title.lrc"_s.arg(id)), lrc);
            l->songs.append(song(id, path, u"mp3"_s));
            l->audio.append(path);
        }
        for (int i = 0; i < kZips; ++i, ++id) {
            const QString path = folder(id).filePath(u"Artist %1 - Title.zip"_s.arg(id));
            writeAll(path, zipBytes);
            l->songs.append(song(id, path, u"zip"_s));
        }
        for (int i = 0; i < kBroken; ++i, ++id)
            l->songs.append(song(id, folder(id).filePath(u"Artist %1 - Gone.mp3"_s.arg(id)), u"mp3"_s));
        return l;
    }();
    return *made;
}

void BM_MediaPreflight(benchmark::State& state)
{
    Library& l = library();
    if (l.songs.size() != kSongs) {
        state.SkipWithError("the library could not be made");
        return;
    }
    for (auto _ : state) {
        const QVariantMap result = buildMediaPreflightResult(
            l.songs, fenk_settings_max_stored_cdg_pair_issues(), {},
            [](const QString& format) { return fenk_song_requires_cdg_pair(format.toUtf8().constData()) != 0; }, {});
        if (result.value(u"checked"_s).toInt() != kSongs || result.value(u"issueCount"_s).toInt() != kBroken
            || result.value(u"decoderChecked"_s).toInt() != kPairs + kLyricSongs)
            state.SkipWithError("unexpected verdicts");
        state.counters["decodeMsMean"] =
            result.value(u"decoderTotalMs"_s).toDouble() / std::max(1, result.value(u"decoderChecked"_s).toInt());
    }
    state.SetItemsProcessed(state.iterations() * kSongs);
}
BENCHMARK(BM_MediaPreflight)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// One ffprobe process per audio file: what a script over the library costs.
void BM_FfprobeSameAudio(benchmark::State& state)
{
    Library& l = library();
    for (auto _ : state) {
        for (const QString& path : l.audio) {
            if (!run(u"ffprobe"_s, {u"-v"_s, u"error"_s, path})) {
                state.SkipWithError("ffprobe failed");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * l.audio.size());
}
BENCHMARK(BM_FfprobeSameAudio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The floor: only whether each song's file exists.
void BM_ExistenceOnly(benchmark::State& state)
{
    Library& l = library();
    for (auto _ : state) {
        int present = 0;
        for (const QVariant& entry : l.songs)
            present += QFileInfo::exists(entry.toMap().value(u"path"_s).toString());
        if (present != kSongs - kBroken)
            state.SkipWithError("unexpected file count");
        benchmark::DoNotOptimize(present);
    }
    state.SetItemsProcessed(state.iterations() * kSongs);
}
BENCHMARK(BM_ExistenceOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The decoder back end the program uses; Qt 6.4 would otherwise pick GStreamer.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
