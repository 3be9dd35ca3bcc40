// The portable settings document near its 1 MiB limit (members the program
// does not write, which every write keeps, make up the bulk):
// - the GUI-thread part of a background save (capture, build and the size
//   check's serialisation) against serialising the same object alone;
// - the background part (read, merge, serialise, write with fsync) against
//   writing the same bytes with write and fsync;
// - the start-up and poll read against parsing the file alone;
// - the filler group's store load with ten playlists of 10,000 tracks
//   against parsing the same "filler/playlistsJson" alone;
// - the same three pairs over a document that the state's own sections
//   fill: filler playlists with as many tracks as fit the limit beside
//   4,096 lyric selections and 128 scheduled ads.
#include "platform/qt-quick/filler_settings.h"
#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/portable_settings.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "core/api/fenk_api.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

using fenk::qtquick::FenkOperatorStateTestAccess;
using fenk::qtquick::FenkQtQuickOperatorState;

QString documentPath()
{
    return qEnvironmentVariable("FENK_PORTABLE_SETTINGS_PATH");
}

// A file of about 1,000,000 bytes (the limit is 1,048,576): the state's own sections plus unknown members.
void writeLargeDocument()
{
    QJsonObject bulk;
    for (int i = 0; i < 16000; ++i)
        bulk.insert(QStringLiteral("entry%1").arg(i, 5, 10, QLatin1Char('0')),
                    QStringLiteral("a value kept by another version %1").arg(i));
    const QJsonObject document{{QStringLiteral("version"), 1}, {QStringLiteral("otherVersion"), bulk}};
    QFile file(documentPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(document).toJson()) <= 0)
        std::abort();
}

std::unique_ptr<FenkQtQuickOperatorState> loadedState()
{
    writeLargeDocument();
    auto state = std::make_unique<FenkQtQuickOperatorState>();
    if (!FenkOperatorStateTestAccess::savePortableSettings(*state, true))
        std::abort();
    return state;
}

// Ten playlists of 10,000 absolute paths, stored the way the settings save stores them.
QByteArray storeFillerPlaylists()
{
    QJsonObject playlists;
    for (int list = 0; list < 10; ++list) {
        QJsonArray tracks;
        for (int track = 0; track < 10000; ++track)
            tracks.append(QStringLiteral("/srv/music/Filler %1/Artist %2 - Title %2.mp3").arg(list).arg(track));
        playlists.insert(QStringLiteral("Playlist %1").arg(list), tracks);
    }
    const QByteArray json = QJsonDocument(playlists).toJson(QJsonDocument::Compact);
    QSettings settings;
    settings.clear();
    settings.setValue(QStringLiteral("filler/playlistName"), QStringLiteral("Playlist 3"));
    settings.setValue(QStringLiteral("filler/playlistsJson"), json);
    settings.sync();
    return json;
}

void BM_LoadFillerStore(benchmark::State& st)
{
    storeFillerPlaylists();
    QSettings settings;
    const fenk::qtquick::FenkFillerSettingsState fallback;
    for (auto _ : st) {
        const fenk::qtquick::FenkFillerSettingsState loaded = fenk::qtquick::fenkLoadFillerSettings(settings, fallback);
        if (loaded.playlists.size() != 10 || loaded.tracks.size() != 10000)
            std::abort();
        benchmark::DoNotOptimize(loaded);
    }
}

void BM_ParseFillerPlaylistsJsonAlone(benchmark::State& st)
{
    const QByteArray json = storeFillerPlaylists();
    st.counters["jsonBytes"] = static_cast<double>(json.size());
    for (auto _ : st)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(json).object());
}

// ---- The full document: every byte is one the state writes itself.

constexpr int kLyricSelections = 4096;
constexpr int kScheduledAds = 128;
constexpr int kFillerPlaylists = 4;

void storeLyricSelections()
{
    QSettings settings;
    settings.clear();
    for (int i = 0; i < kLyricSelections; ++i) {
        const QString key = QString::fromLatin1(
            QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha256).toHex());
        const QJsonObject selection{{QStringLiteral("kind"), QStringLiteral("synchronized")},
                                    {QStringLiteral("language"), QStringLiteral("eng")},
                                    {QStringLiteral("description"), QStringLiteral("Lead vocal, take %1").arg(i)}};
        settings.setValue(QStringLiteral("lyrics/records/") + key,
                          QJsonDocument(selection).toJson(QJsonDocument::Compact));
    }
    settings.sync();
}

QVariantList scheduledAds()
{
    QVariantList ads;
    for (int i = 0; i < kScheduledAds; ++i)
        ads << QVariantMap{{QStringLiteral("title"), QStringLiteral("Sponsor %1").arg(i)},
                           {QStringLiteral("text"), QStringLiteral("Two for one at the bar until ten, offer %1").arg(i)},
                           {QStringLiteral("mediaType"), QStringLiteral("image")},
                           {QStringLiteral("mediaPath"), QStringLiteral("/srv/ads/sponsor-%1.png").arg(i)},
                           {QStringLiteral("startTime"), QStringLiteral("18:00")},
                           {QStringLiteral("endTime"), QStringLiteral("02:00")},
                           {QStringLiteral("daysOfWeek"), QVariantList{4, 5, 6}},
                           {QStringLiteral("durationSeconds"), 30}};
    return ads;
}

void applyFillerTracks(FenkQtQuickOperatorState& state, int tracks)
{
    fenk::qtquick::FenkFillerSettingsState filler = FenkOperatorStateTestAccess::captureFillerSettings(state);
    filler.playlists.clear();
    for (int list = 0; list < kFillerPlaylists; ++list) {
        QStringList paths;
        for (int track = list; track < tracks; track += kFillerPlaylists)
            paths << QStringLiteral("/srv/music/Filler %1/Artist %2 - Title %2.mp3").arg(list).arg(track);
        filler.playlists.insert(QStringLiteral("Playlist %1").arg(list), paths);
    }
    filler.playlistName = QStringLiteral("Playlist 0");
    filler.tracks = filler.playlists.value(filler.playlistName);
    FenkOperatorStateTestAccess::applyFillerSettings(state, filler);
}

qsizetype documentBytes(const FenkQtQuickOperatorState& state)
{
    return QJsonDocument(FenkOperatorStateTestAccess::portableDocument(state)).toJson(QJsonDocument::Indented).size();
}

// The most filler tracks that keep the written document within the limit.
int tracksThatFit(FenkQtQuickOperatorState& state)
{
    const qsizetype limit = fenk_settings_max_portable_bytes();
    applyFillerTracks(state, 0);
    const qsizetype base = documentBytes(state);
    applyFillerTracks(state, 1000);
    const double perTrack = static_cast<double>(documentBytes(state) - base) / 1000.0;
    int tracks = static_cast<int>(static_cast<double>(limit - base) / perTrack);
    for (;; tracks -= 16) {
        applyFillerTracks(state, tracks);
        if (documentBytes(state) <= limit)
            return tracks;
    }
}

std::unique_ptr<FenkQtQuickOperatorState> fullDocumentState(int* tracks = nullptr)
{
    QFile::remove(documentPath());
    storeLyricSelections();
    auto state = std::make_unique<FenkQtQuickOperatorState>();
    if (!FenkOperatorStateTestAccess::replaceScheduledAudienceAds(*state, scheduledAds(), false, false))
        std::abort();
    const int fitting = tracksThatFit(*state);
    if (tracks)
        *tracks = fitting;
    if (!FenkOperatorStateTestAccess::savePortableSettings(*state, true))
        std::abort();
    return state;
}

// The number of filler tracks the last full document held.
int g_fullDocumentTracks = 0;

std::unique_ptr<FenkQtQuickOperatorState> fullDocument()
{
    return fullDocumentState(&g_fullDocumentTracks);
}

// ---- Each pair runs over both documents: the state comes from `make`.
using StateFactory = std::unique_ptr<FenkQtQuickOperatorState> (*)();

void reportDocument(benchmark::State& st)
{
    st.counters["fileBytes"] = static_cast<double>(QFile(documentPath()).size());
    if (g_fullDocumentTracks > 0)
        st.counters["fillerTracks"] = g_fullDocumentTracks;
}

void BM_SaveGuiThreadPart(benchmark::State& st, StateFactory make)
{
    auto state = make();
    reportDocument(st);
    for (auto _ : st) {
        const QJsonObject document = FenkOperatorStateTestAccess::portableDocument(*state);
        benchmark::DoNotOptimize(QJsonDocument(document).toJson(QJsonDocument::Indented));
    }
}

void BM_SerialiseBuiltDocumentAlone(benchmark::State& st, StateFactory make)
{
    auto state = make();
    const QJsonObject document = FenkOperatorStateTestAccess::portableDocument(*state);
    for (auto _ : st)
        benchmark::DoNotOptimize(QJsonDocument(document).toJson(QJsonDocument::Indented));
}

void BM_SaveBackgroundPart(benchmark::State& st, StateFactory make)
{
    auto state = make();
    const QJsonObject document = FenkOperatorStateTestAccess::portableDocument(*state);
    reportDocument(st);
    for (auto _ : st) {
        const std::lock_guard<std::mutex> lock(fenk::qtquick::portableSettingsWriteMutex());
        if (!fenk::qtquick::writePortableSettingsFile(documentPath(), document).value(QStringLiteral("ok")).toBool())
            std::abort();
    }
}

void BM_WriteAndFsyncSameBytesAlone(benchmark::State& st, StateFactory make)
{
    auto state = make();
    QFile file(documentPath());
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    const QByteArray bytes = file.readAll();
    const QByteArray path = QFile::encodeName(documentPath() + QStringLiteral(".plain"));
    for (auto _ : st) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size() || ::fsync(fd) != 0)
            std::abort();
        ::close(fd);
    }
}

void BM_LoadPortableSettings(benchmark::State& st, StateFactory make)
{
    auto state = make();
    for (auto _ : st) {
        if (!FenkOperatorStateTestAccess::loadPortableSettings(*state))
            std::abort();
    }
}

void BM_ParseFileAlone(benchmark::State& st, StateFactory make)
{
    auto state = make();
    for (auto _ : st) {
        QFile file(documentPath());
        if (!file.open(QIODevice::ReadOnly))
            std::abort();
        benchmark::DoNotOptimize(QJsonDocument::fromJson(file.readAll()).object());
    }
}

BENCHMARK_CAPTURE(BM_SaveGuiThreadPart, large, &loadedState)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SerialiseBuiltDocumentAlone, large, &loadedState)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SaveBackgroundPart, large, &loadedState)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WriteAndFsyncSameBytesAlone, large, &loadedState)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadPortableSettings, large, &loadedState)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ParseFileAlone, large, &loadedState)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadFillerStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseFillerPlaylistsJsonAlone)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveGuiThreadPart, full, &fullDocument)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SerialiseBuiltDocumentAlone, full, &fullDocument)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SaveBackgroundPart, full, &fullDocument)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WriteAndFsyncSameBytesAlone, full, &fullDocument)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadPortableSettings, full, &fullDocument)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ParseFileAlone, full, &fullDocument)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The media back end the program runs on: Qt 6.4 would pick GStreamer,
    // whose player the operator state's duration probe cannot construct here.
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Ostrand Digital"));
    QGuiApplication::setApplicationName(QStringLiteral("Fenk Karaoke"));
    // A store, a document and a data root of this run only.
    QTemporaryDir config;
    QTemporaryDir dataRoot;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    qputenv("FENK_UI_SMOKE_DATA_ROOT", dataRoot.path().toUtf8());
    qputenv("FENK_PORTABLE_SETTINGS_PATH", config.filePath(QStringLiteral("fenk.json")).toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
