// The per-frame lyric work against what it replaces: the projection's
// refresh against a scan of every cue, a highlight change of the text item
// against laying out and rasterising the line again, and the companion
// search against listing the folder alone.

#include "platform/qt-quick/lyric_preparation.h"
#include "platform/qt-quick/lyrics/cached_lyric_text.h"
#include "platform/qt-quick/lyrics/lyric_projection.h"
#include "platform/qt-quick/lyrics/tests/lyric_text_test_access.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QVariantMap>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kCues = 5000;
constexpr double kSongMs = 5 * 60 * 1000;
constexpr double kFrameMs = 1000.0 / 60;

// Two voices taking turns, each line lasting until that voice's next line.
QVariantList twoVoiceTimeline()
{
    QVariantList cues;
    for (int i = 0; i < kCues; ++i) {
        const double start = i * (kSongMs / kCues);
        cues.append(QVariantMap{{QStringLiteral("text"), QStringLiteral("line %1 of the song").arg(i)},
                                {QStringLiteral("voice"), i % 2 ? QStringLiteral("Duet") : QStringLiteral("Lead")},
                                {QStringLiteral("startMs"), start},
                                {QStringLiteral("hasEnd"), false},
                                {QStringLiteral("words"), QVariantList{}}});
    }
    return cues;
}

void BM_ProjectionRefresh(benchmark::State& state)
{
    FenkLyricProjection projection;
    projection.setCues(twoVoiceTimeline());
    std::vector<int> visited;
    visited.reserve(20000);
    double t = 0;
    for (auto _ : state) {
        t += kFrameMs;
        if (t > kSongMs)
            t = kFrameMs;
        projection.setSourceTime(t);
        visited.push_back(projection.visitedNodes());
    }
    std::nth_element(visited.begin(), visited.begin() + static_cast<long>(visited.size() / 2), visited.end());
    state.counters["medianVisitedNodes"] = visited[visited.size() / 2];
}
BENCHMARK(BM_ProjectionRefresh);

// The reference: every cue compared with the time on every frame.
void BM_LinearScanOfAllCues(benchmark::State& state)
{
    FenkLyricProjection intake;
    intake.setCues(twoVoiceTimeline());
    struct Span {
        double startMs;
        double endMs;
    };
    std::vector<Span> spans;
    const double step = kSongMs / kCues;
    for (int i = 0; i < kCues; ++i)
        spans.push_back({i * step, i + 2 < kCues ? (i + 2) * step : 1e300});
    std::vector<int> active;
    active.reserve(16);
    double t = 0;
    for (auto _ : state) {
        t += kFrameMs;
        if (t > kSongMs)
            t = kFrameMs;
        active.clear();
        for (int i = 0; i < kCues; ++i) {
            if (spans[static_cast<std::size_t>(i)].startMs <= t && t < spans[static_cast<std::size_t>(i)].endMs)
                active.push_back(i);
        }
        benchmark::DoNotOptimize(active.data());
    }
}
BENCHMARK(BM_LinearScanOfAllCues);

const QString kLine = QStringLiteral("Twinkle twinkle little star how I wonder what you are");

void BM_TextHighlightChange(benchmark::State& state)
{
    FenkLyricText item;
    item.setText(kLine);
    item.setWidth(1200);
    FenkLyricTextTestAccess::polish(item);
    bool second = false;
    for (auto _ : state) {
        second = !second;
        item.setHighlightStart(second ? 8 : 0);
        item.setHighlightEnd(second ? 15 : 7);
    }
}
BENCHMARK(BM_TextHighlightChange);

// The reference: the same line shaped and drawn again, as a text item that
// keeps no caches does on every word.
void BM_TextRelayoutAndRaster(benchmark::State& state)
{
    FenkLyricText item;
    item.setWidth(1200);
    bool second = false;
    for (auto _ : state) {
        second = !second;
        item.setText(second ? kLine : kLine + QLatin1Char(' '));
        FenkLyricTextTestAccess::polish(item);
    }
}
BENCHMARK(BM_TextRelayoutAndRaster);

struct LargeFolder {
    LargeFolder()
    {
        const QDir root(dir.path());
        for (int i = 0; i < 9998; ++i) {
            const QByteArray name = QFile::encodeName(root.filePath(QStringLiteral("track-%1.mp3").arg(i)));
            ::close(::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        }
        media = root.filePath(QStringLiteral("song.mp3"));
        QFile(media).open(QIODevice::WriteOnly);
        QFile lrc(root.filePath(QStringLiteral("song.lrc")));
        lrc.open(QIODevice::WriteOnly);
        lrc.write("[00:01.00]Hello\n");
    }
    QTemporaryDir dir;
    QString media;
};

LargeFolder& largeFolder()
{
    static LargeFolder folder;
    return folder;
}

void BM_CompanionSearch(benchmark::State& state)
{
    const QString media = largeFolder().media;
    for (auto _ : state) {
        const FenkLyricPreparation result = fenkPrepareExternalLyrics(media, nullptr, {});
        benchmark::DoNotOptimize(result.timeline.get());
    }
}
BENCHMARK(BM_CompanionSearch)->Unit(benchmark::kMillisecond);

void BM_QDirIteratorListingAlone(benchmark::State& state)
{
    const QString folder = largeFolder().dir.path();
    for (auto _ : state) {
        int count = 0;
        QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        while (entries.hasNext()) {
            entries.next();
            ++count;
        }
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_QDirIteratorListingAlone)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // GStreamer crashes on constructing a media player here; our builds use FFmpeg.
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
