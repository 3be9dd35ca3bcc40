// The deck route on a real PulseAudio null sink (started by
// run_with_null_sink.sh): media made with ffmpeg, recorded with parec from
// the sink's monitor, measured with sox.

#include "platform/qt-quick/audio_processor.h"
#include "platform/qt-quick/cdg_image_provider.h"
#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/tests/audio_processor_test_access.h"
#include "platform/qt-quick/tests/generated_media.h"
#include "platform/qt-quick/tests/karaoke_zip_fixtures.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"

#include "core/api/fenk_api.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>
#include <functional>
#include <mutex>
#include <thread>

namespace fenk::qtquick {
namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void spin(std::chrono::milliseconds duration, const std::function<bool()>& done = {})
{
    const auto until = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (done && done())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// parec from a null sink's monitor (the default one of the script unless
// named) into a raw float file.
class Recording {
public:
    explicit Recording(const QString& path, const QString& sink = qEnvironmentVariable("FENK_NULL_SINK"))
        : m_path(path)
    {
        m_parec.setStandardOutputFile(path);
        m_parec.start(QStringLiteral("parec"),
                      {QStringLiteral("--device=%1.monitor").arg(sink),
                       QStringLiteral("--format=float32le"), QStringLiteral("--rate=48000"),
                       QStringLiteral("--channels=2"), QStringLiteral("--raw"), QStringLiteral("--latency-msec=10")});
        EXPECT_TRUE(m_parec.waitForStarted(5'000));
        spin(std::chrono::milliseconds(300));
    }
    ~Recording() { stop(); }
    void stop()
    {
        if (m_parec.state() == QProcess::NotRunning)
            return;
        spin(std::chrono::milliseconds(300));
        m_parec.terminate();
        m_parec.waitForFinished(5'000);
    }

private:
    QString m_path;
    QProcess m_parec;
};

QString runSox(const QStringList& arguments)
{
    QProcess sox;
    sox.start(QStringLiteral("sox"), arguments);
    EXPECT_TRUE(sox.waitForFinished(60'000));
    EXPECT_EQ(sox.exitCode(), 0) << sox.readAllStandardError().toStdString();
    return QString::fromUtf8(sox.readAllStandardError() + sox.readAllStandardOutput());
}

struct Heard {
    double seconds = 0;
    // The strongest frequency of one second heard, to 0.5 Hz.
    double peakFrequencyHz = 0;
};

// sox's own "Rough frequency" counts crossings, which the resampling of the
// null sink disturbs; the peak of a DFT scan over 1 s is exact to its step.
double peakFrequency(const std::vector<float>& mono, int rate, double fromHz, double toHz)
{
    double best = 0;
    double bestPower = -1;
    const std::size_t count = std::min<std::size_t>(mono.size(), static_cast<std::size_t>(rate));
    for (double f = fromHz; f <= toHz; f += 0.5) {
        const double w = 2 * 3.14159265358979323846 * f / rate;
        double re = 0;
        double im = 0;
        for (std::size_t i = 0; i < count; ++i) {
            re += mono[i] * std::cos(w * static_cast<double>(i));
            im += mono[i] * std::sin(w * static_cast<double>(i));
        }
        if (re * re + im * im > bestPower) {
            bestPower = re * re + im * im;
            best = f;
        }
    }
    return best;
}

// Everything that is not silence: leading, trailing and inner gaps of more
// than 50 ms below 0.5 % are cut, then sox measures the rest. The peak
// frequency is taken from the second that `window` (sox trim arguments)
// cuts from it.
Heard measure(const QTemporaryDir& dir, const QString& raw,
              const QStringList& window = {QStringLiteral("0.5"), QStringLiteral("1")})
{
    const QString trimmed = dir.filePath(QStringLiteral("heard.wav"));
    runSox({QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-r"), QStringLiteral("48000"),
            QStringLiteral("-e"), QStringLiteral("floating-point"), QStringLiteral("-b"), QStringLiteral("32"),
            QStringLiteral("-c"), QStringLiteral("2"), raw, trimmed, QStringLiteral("silence"), QStringLiteral("1"),
            QStringLiteral("0.005"), QStringLiteral("0.5%"), QStringLiteral("-1"), QStringLiteral("0.05"),
            QStringLiteral("0.5%")});
    const QString stat = runSox({trimmed, QStringLiteral("-n"), QStringLiteral("stat")});
    Heard heard;
    heard.seconds = QRegularExpression(QStringLiteral("Length \\(seconds\\):\\s+([0-9.]+)"))
                        .match(stat)
                        .captured(1)
                        .toDouble();
    // One second of the left channel, as mono float.
    const QString mono = dir.filePath(QStringLiteral("heard.f32"));
    runSox(QStringList{trimmed, QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-e"),
            QStringLiteral("floating-point"), QStringLiteral("-b"), QStringLiteral("32"), mono,
            QStringLiteral("remix"), QStringLiteral("1"), QStringLiteral("trim")} +
           window);
    const QByteArray bytes = fileBytes(mono);
    std::vector<float> samples(static_cast<std::size_t>(bytes.size()) / sizeof(float));
    // A silent recording trims to nothing, and memcpy takes no null pointer.
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    heard.peakFrequencyHz = peakFrequency(samples, 48'000, 200, 800);
    return heard;
}

QString makeSine(const QTemporaryDir& dir, const QString& name, double seconds, int rate, int frequency)
{
    return testing::makeMedia(
        dir, name,
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=%1:duration=%2:sample_rate=%3").arg(frequency).arg(seconds).arg(rate),
         QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
         QStringLiteral("-b:a"), QStringLiteral("192k")});
}

struct PlayResult {
    int drained = 0;
    QStringList errors;
    int snapshotRate = 0;
};

// Plays `path` on a deck of its own from memory, as the interface does, and
// waits for the deck to drain. `during` runs once, `at` ms into playback.
PlayResult play(const QString& path, double tempo, int key, qint64 at = -1,
                const std::function<void(FenkQtQuickAudioProcessor&)>& during = {})
{
    QByteArray bytes = fileBytes(path);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    FenkQtQuickAudioProcessor processor;
    PlayResult result;
    QObject::connect(&processor, &FenkQtQuickAudioProcessor::routeError, &processor,
                     [&](const QString& message) { result.errors << message; });
    QObject::connect(&processor, &FenkQtQuickAudioProcessor::bufferSnapshotChanged, &processor, [&] {
        const QVariantMap snapshot = processor.bufferSnapshot();
        if (snapshot.value(QStringLiteral("sampleRate")).toInt() > 0)
            result.snapshotRate = snapshot.value(QStringLiteral("sampleRate")).toInt();
    });
    QObject::connect(&processor, &FenkQtQuickAudioProcessor::drained, &processor, [&] { ++result.drained; });
    processor.setTempoAndKey(tempo, key);
    processor.setTransportState(QStringLiteral("playing"));
    processor.bufferOutput()->setSource(&buffer, QUrl::fromLocalFile(path));
    processor.bufferOutput()->play();
    const auto started = std::chrono::steady_clock::now();
    bool ran = !during;
    spin(std::chrono::milliseconds(60'000), [&] {
        if (!ran && std::chrono::steady_clock::now() - started >= std::chrono::milliseconds(at)) {
            ran = true;
            during(processor);
        }
        return result.drained > 0 || !result.errors.isEmpty();
    });
    spin(std::chrono::milliseconds(300));
    return result;
}

TEST(DeckOnNullSink, PlaysTheWholeMediaAtItsTempo)
{
    if (qEnvironmentVariableIsEmpty("FENK_NULL_SINK"))
        GTEST_SKIP() << "needs the null sink of run_with_null_sink.sh";
    QTemporaryDir dir;
    const QString mp3 = makeSine(dir, QStringLiteral("ten.mp3"), 10, 48'000, 440);
    struct Case {
        const char* name;
        double tempo;
        double heardSeconds;
        double tolerance;
    };
    const Case cases[] = {
        {"tempo 1.0", 1.0, 10.0, 0.1},
        {"tempo 1.25", 1.25, 8.0, 0.15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString raw = dir.filePath(QStringLiteral("rec.raw"));
        PlayResult result;
        {
            Recording recording(raw);
            result = play(mp3, c.tempo, 0);
        }
        EXPECT_EQ(result.drained, 1);
        EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(QStringLiteral("; ")).toStdString();
        EXPECT_EQ(result.snapshotRate, 48'000);
        const Heard heard = measure(dir, raw);
        EXPECT_NEAR(heard.seconds, c.heardSeconds, c.tolerance);
    }
}

TEST(DeckOnNullSink, KeyUpSixSemitonesIsHeard)
{
    if (qEnvironmentVariableIsEmpty("FENK_NULL_SINK"))
        GTEST_SKIP() << "needs the null sink of run_with_null_sink.sh";
    QTemporaryDir dir;
    const QString mp3 = makeSine(dir, QStringLiteral("a440.mp3"), 4, 48'000, 440);
    const QString raw = dir.filePath(QStringLiteral("rec.raw"));
    PlayResult result;
    {
        Recording recording(raw);
        result = play(mp3, 1.0, 6);
    }
    EXPECT_EQ(result.drained, 1);
    EXPECT_NEAR(measure(dir, raw).peakFrequencyHz, 622.25, 2);
}

TEST(DeckOnNullSink, OpensTheSinkAtTheFilesRate)
{
    if (qEnvironmentVariableIsEmpty("FENK_NULL_SINK"))
        GTEST_SKIP() << "needs the null sink of run_with_null_sink.sh";
    QTemporaryDir dir;
    const QString mp3 = makeSine(dir, QStringLiteral("cd.mp3"), 2, 44'100, 440);
    const PlayResult result = play(mp3, 1.0, 0);
    EXPECT_EQ(result.drained, 1);
    EXPECT_EQ(result.snapshotRate, 44'100);
}

TEST(DeckOnNullSink, PauseAndResumeLoseNothing)
{
    if (qEnvironmentVariableIsEmpty("FENK_NULL_SINK"))
        GTEST_SKIP() << "needs the null sink of run_with_null_sink.sh";
    QTemporaryDir dir;
    const QString mp3 = makeSine(dir, QStringLiteral("six.mp3"), 6, 48'000, 440);
    const QString raw = dir.filePath(QStringLiteral("rec.raw"));
    PlayResult result;
    {
        Recording recording(raw);
        result = play(mp3, 1.0, 0, 3'000, [](FenkQtQuickAudioProcessor& processor) {
            processor.bufferOutput()->pause();
            processor.setTransportState(QStringLiteral("paused"));
            spin(std::chrono::milliseconds(2'000));
            processor.setTransportState(QStringLiteral("playing"));
            processor.bufferOutput()->play();
        });
    }
    EXPECT_EQ(result.drained, 1);
    // Qt 6.4's PulseAudio sink reports the idle state now and then while its
    // buffer is still well filled and audio is pending, so its idle count
    // says nothing here; a gap would show as missing audio instead, since
    // every silence over 50 ms is cut before measuring.
    EXPECT_NEAR(measure(dir, raw).seconds, 6.0, 0.1);
}

QString pactl(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    EXPECT_TRUE(process.waitForFinished(10'000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QVariantMap optionTitled(const FenkQtQuickOperatorState& state, const QString& title)
{
    for (const QVariant& option : state.audioOutputOptions()) {
        if (option.toMap().value(QStringLiteral("title")).toString() == title)
            return option.toMap();
    }
    return {};
}

// A second sink of the test's own is chosen, taken away and brought back
// while the state runs. Qt 6.4's PulseAudio device list follows the server
// but emits no audioOutputsChanged, so the state is refreshed as the
// settings dialog's refresh button does.
TEST(DeckOnNullSink, TheChosenOutputGoesAndComesBack)
{
    if (qEnvironmentVariableIsEmpty("FENK_NULL_SINK"))
        GTEST_SKIP() << "needs the null sink of run_with_null_sink.sh";
    const QStringList load{QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                           QStringLiteral("sink_name=fenk_chosen"),
                           QStringLiteral("sink_properties=device.description=FenkChosen")};
    QString module = pactl(load);
    const auto title = QStringLiteral("FenkChosen");
    const auto unavailable = QStringLiteral("Saved output unavailable");
    FenkQtQuickOperatorState state;
    const auto refreshUntil = [&](const std::function<bool()>& done) {
        spin(std::chrono::milliseconds(5'000), [&] {
            state.refreshAudioOutputDevices();
            return done();
        });
    };
    refreshUntil([&] { return !optionTitled(state, title).isEmpty(); });
    const QVariantMap chosen = optionTitled(state, title);
    ASSERT_FALSE(chosen.isEmpty());
    EXPECT_FALSE(chosen.value(QStringLiteral("default")).toBool());
    EXPECT_TRUE(chosen.value(QStringLiteral("connected")).toBool());
    EXPECT_EQ(state.audioOutputOptions().front().toMap().value(QStringLiteral("detail")).toString(),
              QStringLiteral("Current: FenkNull"));
    const QString id = chosen.value(QStringLiteral("id")).toString();

    state.setAudioOutputDeviceId(id);
    EXPECT_EQ(state.audioOutputDeviceName(), title);
    EXPECT_EQ(state.status(), QStringLiteral("Audio output set to FenkChosen"));

    pactl({QStringLiteral("unload-module"), module});
    refreshUntil([&] { return state.audioOutputDeviceName() == unavailable; });
    EXPECT_EQ(state.audioOutputDeviceName(), unavailable);
    EXPECT_EQ(state.audioOutputDeviceId(), id);
    const QVariantMap missing = state.audioOutputOptions().back().toMap();
    EXPECT_EQ(missing.value(QStringLiteral("id")).toString(), id);
    EXPECT_TRUE(missing.value(QStringLiteral("selected")).toBool());
    EXPECT_FALSE(missing.value(QStringLiteral("connected")).toBool());
    EXPECT_TRUE(optionTitled(state, title).isEmpty());

    module = pactl(load);
    refreshUntil([&] { return state.audioOutputDeviceName() == title; });
    EXPECT_EQ(state.audioOutputDeviceName(), title);
    EXPECT_TRUE(optionTitled(state, title).value(QStringLiteral("selected")).toBool());
    EXPECT_TRUE(optionTitled(state, unavailable).isEmpty());
    pactl({QStringLiteral("unload-module"), module});
}

// ---- Songs that the operator state prepares, played on its karaoke deck as
// the interface's player does: the state's media device goes into the deck's
// decoder, whose positions come back as progress and presentation times.

using Access = FenkOperatorStateTestAccess;

// `seconds` of CD+G: the colour table (entry 1 red) on a black screen, then
// the first packet of every 30-fps frame paints one more solid red 6 x 12
// tile, row by row; the other packets are empty.
QByteArray redTiles(double seconds)
{
    const int packets = static_cast<int>(seconds * 300);
    QByteArray bytes = testing::cdgPacket(1, {0}) + testing::cdgPacket(30, {0, 0, 0x3C});
    for (int at = 2, tile = 0; at < packets; ++at) {
        if (at % 10 != 0) {
            bytes += QByteArray(24, '\0');
            continue;
        }
        const char row = static_cast<char>(tile / 50);
        const char column = static_cast<char>(tile % 50);
        ++tile;
        bytes += testing::cdgPacket(6, {0, 1, row, column, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
                                        0x3F, 0x3F, 0x3F});
    }
    return bytes;
}

int redPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == QColor(Qt::red) ? 1 : 0;
    }
    return count;
}

// Points the system temporary folder at a folder of the test's own, so the
// staging folders of the state's preparations can be counted.
class PrivateTemp {
public:
    PrivateTemp() : m_previous(qgetenv("TMPDIR")) { qputenv("TMPDIR", m_root.path().toUtf8()); }
    ~PrivateTemp() { qputenv("TMPDIR", m_previous); }
    PrivateTemp(const PrivateTemp&) = delete;
    PrivateTemp& operator=(const PrivateTemp&) = delete;
    QString path() const { return m_root.path(); }
    QStringList staging() const { return testing::stagingFoldersIn(m_root.path()); }

private:
    QTemporaryDir m_root;
    QByteArray m_previous;
};

// One song queued for one singer and started at once, as "Play now" does.
struct Show {
    FenkQtQuickOperatorState state;
    fenk_core* core = Access::core(state);
    int singer = fenk_add_singer(core, "Ann");
    QList<double> restores;
    QStringList errors;
    int drained = 0;
    qint64 duration = -1;
    // The first and the last position the deck reported while it played.
    qint64 firstPosition = -1;
    qint64 lastPosition = -1;
    // Off where the test samples the presentation time itself.
    bool presentsAtPositionReports = true;

    Show()
    {
        QObject::connect(&state, &FenkQtQuickOperatorState::restorePlaybackPositionRequested, &state,
                         [this](double position) { restores.append(position); });
        FenkQtQuickAudioProcessor* deck = processor();
        QObject::connect(deck, &FenkQtQuickAudioProcessor::routeError, &state,
                         [this](const QString& message) { errors << message; });
        QObject::connect(deck, &FenkQtQuickAudioProcessor::drained, &state, [this] { ++drained; });
        FenkDeckDecoder* decoder = deck->bufferOutput();
        QObject::connect(decoder, &FenkDeckDecoder::durationChanged, &state, [this](qint64 ms) { duration = ms; });
        QObject::connect(decoder, &FenkDeckDecoder::positionChanged, &state, [this](qint64 ms) {
            if (!playing)
                return;
            if (firstPosition < 0)
                firstPosition = ms;
            lastPosition = ms;
            if (presentsAtPositionReports)
                state.updatePresentationTime(static_cast<double>(ms));
            state.updatePlaybackProgress(static_cast<double>(ms), static_cast<double>(duration));
        });
    }
    FenkQtQuickAudioProcessor* processor() const
    {
        return qobject_cast<FenkQtQuickAudioProcessor*>(state.mainAudioPipeline());
    }
    // Adds the song at `path`, queues it and plays it now, answering "Yes"
    // when a loaded performance makes the state ask; true once its media is
    // published.
    bool start(const QString& path)
    {
        const int songId = fenk_add_song(core, path.toUtf8().constData(), "Song", "Artist", "");
        if (songId <= 0 || fenk_enqueue_for_singer(core, songId, singer) <= 0)
            return false;
        state.refresh();
        state.playQueueEntryNow(fenk_queue_count(core) - 1);
        if (state.status() == QStringLiteral("Confirm loading queued song"))
            state.confirmQueueActivation();
        const auto published = [&] {
            return state.currentPath() == path && state.currentMediaDevice() != nullptr &&
                   Access::mediaBuffers(state).activeMediaBufferPath == path;
        };
        spin(std::chrono::milliseconds(30'000),
             [&] { return published() || !state.mediaPreparationError().isEmpty(); });
        return published();
    }
    // Hands the published media to the deck and plays it from `fromMs`
    // until the deck drains or `finished` holds.
    void play(qint64 fromMs, const std::function<bool()>& finished)
    {
        FenkDeckDecoder* decoder = processor()->bufferOutput();
        processor()->setTransportState(QStringLiteral("playing"));
        decoder->setSource(state.currentMediaDevice(), state.currentMediaUrl());
        if (fromMs > 0)
            decoder->seek(fromMs);
        playing = true;
        decoder->play();
        spin(std::chrono::milliseconds(60'000), [&] { return drained > 0 || !errors.isEmpty() || finished(); });
        playing = false;
        decoder->stop();
        processor()->setTransportState(QStringLiteral("stopped"));
    }

private:
    bool playing = false;
};

TEST(DeckOnNullSink, AKaraokeArchivePlaysWhileItsStagedGraphicsAreShown)
{
    if (qEnvironmentVariableIsEmpty("FENK_NULL_SINK"))
        GTEST_SKIP() << "needs the null sink of run_with_null_sink.sh";
    // A 4 s tone and 4 s of graphics that paint one more red tile with every
    // frame, packed by Python's zipfile.
    testing::KaraokeParts parts(4.0);
    testing::writeFile(parts.cdg, redTiles(4.0));
    const QString archive = parts.archive(QStringLiteral("song.zip"));
    QTemporaryDir recordings;
    PrivateTemp temp;
    Show show;
    FenkCdgImageProvider provider;
    show.state.setCdgImageProvider(&provider);
    int framesSampled = 0;
    QObject::connect(&show.state, &FenkQtQuickOperatorState::cdgFrameSampled, &show.state, [&] { ++framesSampled; });

    ASSERT_TRUE(show.start(archive)) << show.state.mediaPreparationError().toStdString();
    const QString graphics = show.state.currentCdgPath();
    EXPECT_TRUE(graphics.startsWith(temp.path())) << graphics.toStdString();
    EXPECT_TRUE(graphics.endsWith(QStringLiteral("/graphics.cdg"))) << graphics.toStdString();
    ASSERT_EQ(temp.staging().size(), 1);
    spin(std::chrono::milliseconds(10'000), [&] { return Access::cdg(show.state).adoptedCdgPath == graphics; });
    ASSERT_EQ(Access::cdg(show.state).adoptedCdgPath, graphics) << "the renderer shows the staged graphics";

    const QString raw = recordings.filePath(QStringLiteral("archive.raw"));
    const qulonglong renderedBefore = show.processor()->renderedFrames();
    const int framesBefore = framesSampled;
    {
        Recording recording(raw);
        show.play(0, [] { return false; });
    }
    EXPECT_EQ(show.drained, 1);
    EXPECT_TRUE(show.errors.isEmpty()) << show.errors.join(QStringLiteral("; ")).toStdString();
    EXPECT_GT(show.processor()->renderedFrames(), renderedBefore + 48'000);
    const Heard heard = measure(recordings, raw);
    EXPECT_NEAR(heard.seconds, 4.0, 0.3) << "the recording is not silent";
    EXPECT_NEAR(heard.peakFrequencyHz, 440, 2);
    // One frame for each position report while it played, of the staged file.
    EXPECT_GT(framesSampled - framesBefore, 10);
    EXPECT_FALSE(show.state.cdgFrameDataUrl().isEmpty());
    QSize size;
    const QImage shown = provider.requestImage(QString(), &size, QSize());
    ASSERT_FALSE(shown.isNull());
    // Each tile is 6 x 12 red pixels; well over a hundred were painted.
    EXPECT_GT(redPixels(shown), 100 * 72);

    // The deck drained: the interface finishes the performance, and the
    // next song becomes current.
    show.state.finishCurrentPlayback();
    ASSERT_TRUE(show.start(parts.mp3));
    EXPECT_FALSE(show.state.currentCdgPath().startsWith(temp.path())) << "the core's companion, not a staged file";
    spin(std::chrono::milliseconds(500));
    EXPECT_TRUE(temp.staging().isEmpty()) << "no staging folder of the archive is left";
    EXPECT_FALSE(QFileInfo::exists(graphics));
}

// CD+G whose picture tells which 30-fps frame it shows: a block of 18 tiles
// in palette entry 1 on black, and at the first packet of every frame n the
// colour table gives entry 1 the colour of n (red 8 + the top three bits,
// green and blue four bits each, so never black).
constexpr int kFrameColourRow = 8;
constexpr int kFrameColourFirstColumn = 16;

QByteArray frameNumberedCdg(double seconds)
{
    const int packets = static_cast<int>(seconds * 300);
    QByteArray bytes;
    for (int at = 0, tile = 0; at < packets; ++at) {
        if (at % 10 == 0) {
            const int frame = at / 10;
            const int red = 8 | ((frame >> 8) & 7);
            const int green = (frame >> 4) & 15;
            const int blue = frame & 15;
            bytes += testing::cdgPacket(30, {0, 0, static_cast<char>((red << 2) | (green >> 2)),
                                             static_cast<char>(((green & 3) << 4) | blue)});
        } else if (tile < 18) {
            const char column = static_cast<char>(kFrameColourFirstColumn + tile++);
            bytes += testing::cdgPacket(6, {0, 1, kFrameColourRow, column, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
                                            0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F});
        } else {
            bytes += QByteArray(24, '\0');
        }
    }
    return bytes;
}

// The frame number a picture of frameNumberedCdg shows.
int shownFrame(const QImage& image)
{
    const QColor colour = image.pixelColor(kFrameColourFirstColumn * 6 + 27, kFrameColourRow * 12 + 6);
    return (((colour.red() / 17) & 7) << 8) | ((colour.green() / 17) << 4) | (colour.blue() / 17);
}

int frameIndexAt(qint64 milliseconds) { return static_cast<int>(milliseconds * 30 / 1000); }

// As the main window does: the presentation time sampled at 60 Hz from the
// deck's heard position, the picture checked at every publication against
// the heard position of the latest sample (or of the one before, when the
// frame was rendered just before it).
TEST(DeckOnNullSink, CdgFramesFollowTheHeardPositionAndItsSeek)
{
    if (qEnvironmentVariableIsEmpty("FENK_NULL_SINK"))
        GTEST_SKIP() << "needs the null sink of run_with_null_sink.sh";
    QTemporaryDir dir;
    // 440 Hz up to 60 s, 660 Hz after it.
    const QString mp3 = testing::makeMedia(
        dir, QStringLiteral("song.mp3"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("aevalsrc=exprs='0.5*sin(2*PI*if(lt(t,60),440,660)*t)':s=48000:d=66"), QStringLiteral("-ac"),
         QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
         QStringLiteral("192k")});
    const QString cdg = dir.filePath(QStringLiteral("song.cdg"));
    testing::writeFile(cdg, frameNumberedCdg(66));
    Show show;
    show.presentsAtPositionReports = false;
    FenkCdgImageProvider provider;
    show.state.setCdgImageProvider(&provider);
    ASSERT_TRUE(show.start(mp3)) << show.state.mediaPreparationError().toStdString();
    // The first picture after the load, the one at 250 ms, is out of the way.
    spin(std::chrono::milliseconds(10'000), [&] { return !show.state.cdgFrameDataUrl().isEmpty(); });
    ASSERT_EQ(Access::cdg(show.state).adoptedCdgPath, cdg);
    ASSERT_FALSE(show.state.cdgFrameDataUrl().isEmpty());

    FenkDeckDecoder* decoder = show.processor()->bufferOutput();
    QObject::connect(&show.state, &FenkQtQuickOperatorState::seekRequested, decoder,
                     [decoder](double ms) { decoder->seek(static_cast<qint64>(ms)); });
    // Frame indexes of the latest sample and of the one before it.
    int sampled[2] = {-1, -1};
    qint64 sampledMilliseconds = -1;
    const auto sample = [&] {
        const qint64 heard = decoder->position();
        sampledMilliseconds = heard;
        show.state.updatePresentationTime(static_cast<double>(heard));
        sampled[1] = sampled[0];
        sampled[0] = frameIndexAt(heard);
        return heard;
    };
    bool seeked = false;
    bool counting = false;
    int publishedIn10s = 0;
    int lastShown = -1;
    int firstShownAfterSeek = -1;
    QStringList mismatches;
    QObject::connect(&show.state, &FenkQtQuickOperatorState::cdgFrameChanged, &show.state, [&] {
        QSize size;
        const int shown = shownFrame(provider.requestImage(QString(), &size, QSize()));
        if (shown != sampled[0] && shown != sampled[1])
            mismatches << QStringLiteral("frame %1 shown at heard frame %2").arg(shown).arg(sampled[0]);
        // Until the worker reports after a start or a seek, the deck gives
        // the position of the audio handed over, a few frames ahead of the
        // heard one; so the order is checked from a second after either on.
        const bool settled = counting || (seeked && sampledMilliseconds >= 61'000);
        if (seeked && firstShownAfterSeek < 0)
            firstShownAfterSeek = shown;
        else if (settled && shown <= lastShown)
            mismatches << QStringLiteral("frame %1 after frame %2").arg(shown).arg(lastShown);
        lastShown = shown;
        publishedIn10s += counting ? 1 : 0;
    });

    const QString raw = dir.filePath(QStringLiteral("cdg.raw"));
    {
        Recording recording(raw);
        const auto period = std::chrono::microseconds(1'000'000 / 60);
        auto nextSample = std::chrono::steady_clock::now();
        show.play(0, [&] {
            const auto now = std::chrono::steady_clock::now();
            if (now < nextSample)
                return false;
            nextSample = std::max(nextSample + period, now);
            const qint64 heard = sample();
            counting = heard >= 1'000 && heard < 11'000;
            if (!seeked && heard >= 11'000) {
                seeked = true;
                show.state.seekPlayback(60'000);
                sample();
            }
            return seeked && heard >= 63'000;
        });
    }
    EXPECT_TRUE(show.errors.isEmpty()) << show.errors.join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(show.drained, 0);
    EXPECT_NEAR(publishedIn10s, 300, 10);
    EXPECT_TRUE(mismatches.isEmpty()) << mismatches.mid(0, 10).join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(firstShownAfterSeek, 1'800) << "the picture moved with the seek";
    EXPECT_GE(lastShown, frameIndexAt(62'900));
    // What was heard: the tone before 60 s first, the one after it last.
    EXPECT_NEAR(measure(dir, raw).peakFrequencyHz, 440, 2);
    EXPECT_NEAR(measure(dir, raw, {QStringLiteral("-1.5"), QStringLiteral("1")}).peakFrequencyHz, 660, 2);
}

TEST(DeckOnNullSink, AnUltraStarSongPlaysFromItsAuthoredStartAndFinishesAtItsEnd)
{
    if (qEnvironmentVariableIsEmpty("FENK_NULL_SINK"))
        GTEST_SKIP() << "needs the null sink of run_with_null_sink.sh";
    QTemporaryDir dir;
    makeSine(dir, QStringLiteral("song.mp3"), 6, 48'000, 440);
    // The song starts 1 s into the audio and ends at 3 s.
    const QString text = dir.filePath(QStringLiteral("song.txt"));
    testing::writeFile(text, "#TITLE:T\n#ARTIST:A\n#MP3:song.mp3\n#BPM:15\n#START:1\n#END:3000\n: 0 1 0 la\nE\n");
    Show show;
    ASSERT_TRUE(show.start(text)) << show.state.mediaPreparationError().toStdString();
    EXPECT_EQ(show.state.playbackPositionMilliseconds(), 1'000.0);
    ASSERT_EQ(show.restores.size(), 1);
    EXPECT_EQ(show.restores.front(), 1'000.0);

    const QString raw = dir.filePath(QStringLiteral("ultrastar.raw"));
    {
        Recording recording(raw);
        show.play(1'000, [&] { return show.state.status() == QStringLiteral("Playback finished"); });
    }
    EXPECT_TRUE(show.errors.isEmpty()) << show.errors.join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(show.state.status(), QStringLiteral("Playback finished")) << "finished at the authored end";
    EXPECT_EQ(show.drained, 0) << "long before the audio ran out";
    EXPECT_GE(show.firstPosition, 1'000) << "played from the authored start";
    EXPECT_LT(show.firstPosition, 1'300);
    EXPECT_GE(show.lastPosition, 3'000);
    EXPECT_LT(show.lastPosition, 3'300);
    EXPECT_TRUE(Access::queueProjection(show.state).currentPerformanceCompleted);
    EXPECT_STREQ(fenk_playback_status(show.core), "stopped");
    EXPECT_NEAR(measure(dir, raw).seconds, 2.0, 0.4);
}


// ---- The equalizer and the beat through the operator state's own decks

// A tone made by sox: `seconds` of `frequency` Hz at -12 dBFS, as WAV.
QString makeSoxTone(const QTemporaryDir& dir, const QString& name, double seconds, int frequency)
{
    const QString path = dir.filePath(name);
    runSox({QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"), QStringLiteral("-c"),
            QStringLiteral("2"), path, QStringLiteral("synth"), QString::number(seconds), QStringLiteral("sine"),
            QString::number(frequency), QStringLiteral("gain"), QStringLiteral("-12")});
    return path;
}

// The RMS level in dB of 1.5 s from the middle of what was heard, away from
// the ends where the decks and the sink settle.
double heardLevelDb(const QTemporaryDir& dir, const QString& raw)
{
    const QString trimmed = dir.filePath(QStringLiteral("level.wav"));
    runSox({QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-r"), QStringLiteral("48000"),
            QStringLiteral("-e"), QStringLiteral("floating-point"), QStringLiteral("-b"), QStringLiteral("32"),
            QStringLiteral("-c"), QStringLiteral("2"), raw, trimmed, QStringLiteral("silence"), QStringLiteral("1"),
            QStringLiteral("0.005"), QStringLiteral("0.5%"), QStringLiteral("-1"), QStringLiteral("0.05"),
            QStringLiteral("0.5%")});
    const QString stat = runSox({trimmed, QStringLiteral("-n"), QStringLiteral("trim"), QStringLiteral("0.75"),
                                 QStringLiteral("1.5"), QStringLiteral("stat")});
    const double rms = QRegularExpression(QStringLiteral("RMS\\s+amplitude:\\s+([0-9.]+)"))
                           .match(stat)
                           .captured(1)
                           .toDouble();
    return 20.0 * std::log10(rms);
}

// Plays `path` from memory on one of the state's decks and waits for it to drain.
void playOnDeck(FenkQtQuickAudioProcessor& processor, const QString& path,
                const std::function<void()>& whilePlaying = {})
{
    QByteArray bytes = fileBytes(path);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    int drained = 0;
    const QMetaObject::Connection connection =
        QObject::connect(&processor, &FenkQtQuickAudioProcessor::drained, &processor, [&] { ++drained; });
    processor.setTransportState(QStringLiteral("playing"));
    processor.bufferOutput()->setSource(&buffer, QUrl::fromLocalFile(path));
    processor.bufferOutput()->play();
    spin(std::chrono::milliseconds(60'000), [&] {
        if (whilePlaying)
            whilePlaying();
        return drained > 0;
    });
    QObject::disconnect(connection);
    processor.setTransportState(QStringLiteral("stopped"));
    processor.bufferOutput()->stop();
    spin(std::chrono::milliseconds(300));
}

TEST(DeckOnNullSink, EqualizerBandsAreHeardOnTheMainAndFillerDecks)
{
    if (qEnvironmentVariableIsEmpty("FENK_NULL_SINK"))
        GTEST_SKIP() << "needs the null sink of run_with_null_sink.sh";
    QTemporaryDir dir;
    const QString tone = makeSoxTone(dir, QStringLiteral("tone1250.wav"), 3, 1250);
    using Access = FenkOperatorStateTestAccess;
    struct Case {
        const char* name;
        FenkQtQuickAudioProcessor* (*deck)(FenkQtQuickOperatorState&);
        std::function<void(FenkQtQuickOperatorState&)> boost;
        double riseDb;
    };
    const Case kCases[] = {
        {"band 9 at +6 dB on the main deck", &Access::mainAudioProcessor,
         [](FenkQtQuickOperatorState& state) { state.setEqualizerBandGain(8, 6); }, 6},
        {"+10 dB on filler deck A is heard at half strength", &Access::fillerAudioProcessorA,
         [](FenkQtQuickOperatorState& state) { state.setFillerDeckEqualizerBandGain(false, 8, 10); }, 5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FenkQtQuickOperatorState state;
        state.setEqualizerProfilesPersist(false);
        FenkQtQuickAudioProcessor& deck = *c.deck(state);
        double levels[2] = {};
        for (int boosted = 0; boosted < 2; ++boosted) {
            if (boosted)
                c.boost(state);
            const QString raw = dir.filePath(QStringLiteral("eq.raw"));
            {
                Recording recording(raw);
                playOnDeck(deck, tone);
            }
            levels[boosted] = heardLevelDb(dir, raw);
        }
        EXPECT_NEAR(levels[1] - levels[0], c.riseDb, 0.5) << levels[0] << " dB, then " << levels[1] << " dB";
    }
}

// The beat detection hears a filler deck through the deck's own meters:
// onsets counted from real audio, named after the deck.
TEST(DeckOnNullSink, AFillerDeckFeedsTheBeatDetection)
{
    if (qEnvironmentVariableIsEmpty("FENK_NULL_SINK"))
        GTEST_SKIP() << "needs the null sink of run_with_null_sink.sh";
    QTemporaryDir dir;
    // A beat every 500 ms for 14 s: each a 1 kHz tone swelling from -40 dB
    // to -3 dB over 300 ms, then cut. The deck's peak meter falls by only
    // 30 % per update (about every 60 ms), so a bare click leaves too much
    // behind it to stand out; a level that climbs over several updates does.
    const QString track = testing::makeMedia(
        dir, QStringLiteral("beats120.wav"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("aevalsrc=exprs='if(lt(mod(t,0.5),0.3),pow(10,(-40+37*mod(t,0.5)/0.3)/20)*sin(2*PI*1000*t),0)'"
                        ":s=48000:d=14"),
         QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")});

    using Access = FenkOperatorStateTestAccess;
    FenkQtQuickOperatorState state;
    FenkQtQuickAudioProcessor& deck = *Access::fillerAudioProcessorA(state);
    Access::filler(state).fillerDeckAStatus = QStringLiteral("playing");
    double brightest = 0;
    playOnDeck(deck, track, [&] { brightest = std::max(brightest, state.effectsBeatLevel()); });
    EXPECT_GE(state.effectsBeatPulse(), 3);
    EXPECT_GT(brightest, 0.3);
    EXPECT_EQ(state.effectsBeatSource(), QStringLiteral("Deck A"));

    // Deck B is not heard: its meters fill its lights only.
    FenkQtQuickOperatorState quiet;
    Access::filler(quiet).fillerDeckBStatus = QStringLiteral("paused");
    playOnDeck(*Access::fillerAudioProcessorB(quiet), track);
    EXPECT_EQ(quiet.effectsBeatPulse(), 0);
    EXPECT_TRUE(quiet.effectsBeatSource().isEmpty());
}

// The state's karaoke deck plays on a second sink of the test's own, which
// is unloaded and loaded again. There is no fallback of ours to the system
// default: the saved id stays selected, the next source reports the missing
// device and opens no sink, and once a refresh has found the device again
// the deck plays on it. (The stream already open when the sink goes is the
// server's: PulseAudio moves it to its default sink by itself.)
TEST(DeckOnNullSink, TheStatesDeckLosesItsChosenOutputAndPlaysAgain)
{
    if (qEnvironmentVariableIsEmpty("FENK_NULL_SINK"))
        GTEST_SKIP() << "needs the null sink of run_with_null_sink.sh";
    QTemporaryDir dir;
    const QString mp3 = makeSine(dir, QStringLiteral("long.mp3"), 20, 48'000, 440);
    const auto sinkName = QStringLiteral("fenk_lost");
    const QStringList load{QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                           QStringLiteral("sink_name=%1").arg(sinkName),
                           QStringLiteral("sink_properties=device.description=FenkLost")};
    QString module = pactl(load);
    const auto title = QStringLiteral("FenkLost");
    const auto unavailable = QStringLiteral("Saved output unavailable");
    const auto missing = QStringLiteral("Selected audio output device is unavailable");
    const auto nothingDecoded = QStringLiteral("No decoded audio received from the media file.");
    FenkQtQuickOperatorState state;
    const auto refreshUntil = [&](const std::function<bool()>& done) {
        spin(std::chrono::milliseconds(5'000), [&] {
            state.refreshAudioOutputDevices();
            return done();
        });
    };
    refreshUntil([&] { return !optionTitled(state, title).isEmpty(); });
    const QString id = optionTitled(state, title).value(QStringLiteral("id")).toString();
    ASSERT_FALSE(id.isEmpty());
    state.setAudioOutputDeviceId(id);
    ASSERT_EQ(state.audioOutputDeviceName(), title);

    auto* deck = qobject_cast<FenkQtQuickAudioProcessor*>(state.mainAudioPipeline());
    ASSERT_NE(deck, nullptr);
    QStringList errors;
    QObject::connect(deck, &FenkQtQuickAudioProcessor::routeError, deck,
                     [&](const QString& message) { errors << message; });
    QByteArray bytes = fileBytes(mp3);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // As the interface starts the karaoke deck on a source it loads.
    const auto startDeck = [&] {
        deck->reset();
        deck->setTransportState(QStringLiteral("playing"));
        deck->bufferOutput()->setSource(&buffer, QUrl::fromLocalFile(mp3));
        deck->bufferOutput()->play();
    };
    const auto stopDeck = [&] {
        deck->setTransportState(QStringLiteral("stopped"));
        deck->bufferOutput()->stop();
    };
    // A second of audio heard on the chosen sink. PulseAudio takes the first
    // writes of a new stream and then, here, often nothing for over a
    // second, so the deck's own count of played frames says when.
    const auto hearOneSecond = [&](const QString& raw) {
        const qulonglong from = deck->renderedFrames();
        {
            Recording recording(raw, sinkName);
            startDeck();
            spin(std::chrono::milliseconds(10'000), [&] { return deck->renderedFrames() >= from + 60'000; });
        }
        stopDeck();
        return measure(dir, raw);
    };
    const Heard before = hearOneSecond(dir.filePath(QStringLiteral("before.raw")));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QStringLiteral("; ")).toStdString();
    EXPECT_GT(before.seconds, 1.0);
    EXPECT_NEAR(before.peakFrequencyHz, 440, 2);

    pactl({QStringLiteral("unload-module"), module});
    refreshUntil([&] { return state.audioOutputDeviceName() == unavailable; });
    EXPECT_EQ(state.audioOutputDeviceName(), unavailable);
    EXPECT_EQ(state.audioOutputDeviceId(), id);
    const QVariantMap saved = state.audioOutputOptions().back().toMap();
    EXPECT_EQ(saved.value(QStringLiteral("id")).toString(), id);
    EXPECT_TRUE(saved.value(QStringLiteral("selected")).toBool());
    EXPECT_FALSE(saved.value(QStringLiteral("connected")).toBool());
    // The next song: every block reports the missing device, no sink opens
    // and nothing is heard on the system default either.
    const qulonglong framesWhileMissing = deck->renderedFrames();
    const QString meanwhile = dir.filePath(QStringLiteral("meanwhile.raw"));
    {
        Recording recording(meanwhile);
        startDeck();
        spin(std::chrono::milliseconds(5'000), [&] { return errors.contains(nothingDecoded); });
        spin(std::chrono::milliseconds(500));
    }
    stopDeck();
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_EQ(errors.front(), missing);
    for (const QString& error : errors)
        EXPECT_TRUE(error == missing || error == nothingDecoded) << error.toStdString();
    EXPECT_EQ(state.status(), QStringLiteral("Playback error: %1").arg(errors.back()));
    EXPECT_EQ(deck->renderedFrames(), framesWhileMissing);
    EXPECT_LT(measure(dir, meanwhile).seconds, 0.05);

    module = pactl(load);
    refreshUntil([&] { return state.audioOutputDeviceName() == title; });
    ASSERT_EQ(state.audioOutputDeviceName(), title);
    EXPECT_TRUE(optionTitled(state, title).value(QStringLiteral("selected")).toBool());
    EXPECT_TRUE(optionTitled(state, unavailable).isEmpty());
    errors.clear();
    const Heard after = hearOneSecond(dir.filePath(QStringLiteral("after.raw")));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QStringLiteral("; ")).toStdString();
    EXPECT_GT(after.seconds, 1.0);
    EXPECT_NEAR(after.peakFrequencyHz, 440, 2);
    pactl({QStringLiteral("unload-module"), module});
}

} // namespace
} // namespace fenk::qtquick
