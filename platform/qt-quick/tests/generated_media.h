#pragma once

// Media made by the tests with the ffmpeg program: sine tones in the common
// containers, and odd files for the failure rows.

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace fenk::qtquick::testing {

// Runs ffmpeg with `arguments` writing `name` in `dir`; the path, or empty
// (with a test failure) when ffmpeg failed.
inline QString makeMedia(const QTemporaryDir& dir, const QString& name, const QStringList& arguments)
{
    const QString path = dir.filePath(name);
    QProcess ffmpeg;
    QStringList all{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
    all << arguments << path;
    ffmpeg.start(QStringLiteral("ffmpeg"), all);
    const bool finished = ffmpeg.waitForFinished(60'000);
    EXPECT_TRUE(finished && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0)
        << name.toStdString() << ": " << ffmpeg.readAllStandardError().toStdString();
    return finished && ffmpeg.exitCode() == 0 ? path : QString();
}

// makeMedia for the programs that run under ThreadSanitizer. QProcess starts
// its child with a raw clone that the sanitizer does not intercept, and the
// child's start-up then corrupts its view of the parent's locks for the rest
// of the run; system() goes through the intercepted fork.
inline QString makeMediaThroughFork(const QTemporaryDir& dir, const QString& name, const QStringList& arguments)
{
    const QString path = dir.filePath(name);
    const auto quoted = [](QString word) {
        return QLatin1Char('\'') + word.replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
    };
    QString command = QStringLiteral("ffmpeg -v error -y");
    for (const QString& argument : arguments)
        command += QLatin1Char(' ') + quoted(argument);
    command += QLatin1Char(' ') + quoted(path);
    const int status = std::system(command.toUtf8().constData());
    EXPECT_EQ(status, 0) << command.toStdString();
    return status == 0 ? path : QString();
}

// A sine tone of `seconds` at `sampleRate` with `channels`, encoded by
// `codecArguments` (for example {"-c:a", "flac"}).
inline QString makeTone(const QTemporaryDir& dir, const QString& name, double seconds, int sampleRate,
                        int channels, const QStringList& codecArguments)
{
    QStringList arguments{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("sine=frequency=440:duration=%1:sample_rate=%2")
                              .arg(seconds)
                              .arg(sampleRate),
                          QStringLiteral("-ac"), QString::number(channels)};
    arguments << codecArguments;
    return makeMedia(dir, name, arguments);
}

// The five audio formats the player meets most, each a tone of `seconds`.
struct ToneFormat {
    const char* name;
    const char* fileName;
    QStringList codec;
};

inline const ToneFormat kToneFormats[] = {
    {"MP3", "tone.mp3", {QStringLiteral("-c:a"), QStringLiteral("libmp3lame")}},
    {"M4A", "tone.m4a", {QStringLiteral("-c:a"), QStringLiteral("aac")}},
    {"FLAC", "tone.flac", {QStringLiteral("-c:a"), QStringLiteral("flac")}},
    {"WAV", "tone.wav", {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")}},
    {"Ogg", "tone.ogg", {QStringLiteral("-c:a"), QStringLiteral("libvorbis")}},
};

// A short MP4 holding only a video stream.
inline QString makeSilentVideo(const QTemporaryDir& dir, const QString& name)
{
    return makeMedia(dir, name,
                     {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc=duration=1:size=64x48:rate=10"), QStringLiteral("-an"),
                      QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
}

} // namespace fenk::qtquick::testing
