// The deck route on a real PulseAudio null sink (started by
// run_with_null_sink.sh): media made with ffmpeg, recorded with parec from
// the sink's monitor, measured with sox.

#include "platform/qt-quick/audio_processor.h"

#include "platform/qt-quick/tests/generated_media.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>
#include <functional>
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

// parec from the null sink's monitor into a raw float file.
class Recording {
public:
    explicit Recording(const QString& path) : m_path(path)
    {
        m_parec.setStandardOutputFile(path);
        m_parec.start(QStringLiteral("parec"),
                      {QStringLiteral("--device=%1.monitor").arg(qEnvironmentVariable("FENK_NULL_SINK")),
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
    // The strongest frequency of the first second heard, to 0.5 Hz.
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
// than 50 ms below 0.5 % are cut, then sox measures the rest.
Heard measure(const QTemporaryDir& dir, const QString& raw)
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
    // The first second of the left channel, as mono float.
    const QString mono = dir.filePath(QStringLiteral("heard.f32"));
    runSox({trimmed, QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-e"),
            QStringLiteral("floating-point"), QStringLiteral("-b"), QStringLiteral("32"), mono,
            QStringLiteral("remix"), QStringLiteral("1"), QStringLiteral("trim"), QStringLiteral("0.5"),
            QStringLiteral("1")});
    const QByteArray bytes = fileBytes(mono);
    std::vector<float> samples(static_cast<std::size_t>(bytes.size()) / sizeof(float));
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

} // namespace
} // namespace fenk::qtquick
