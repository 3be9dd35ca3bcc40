#pragma once

// A sine as 16-bit PCM WAV made in memory, every channel the same tone, for
// the programs that should start no ffmpeg child: under ThreadSanitizer a
// child started by Qt's vfork-like clone leaves the sanitizer blind to the
// main thread's locks for the rest of the run, and where the lock calls
// themselves are timed a child's start would land in the figures.

#include <QByteArray>

#include <cmath>
#include <cstdint>
#include <numbers>

namespace fenk::qtquick::testing {

inline QByteArray sineWav(int seconds, int rate, int channels, double frequencyHz, int amplitude)
{
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    const auto frameBytes = static_cast<std::uint32_t>(channels * 2);
    const std::uint32_t dataBytes = frames * frameBytes;
    QByteArray wav;
    wav.reserve(static_cast<qsizetype>(44 + dataBytes));
    const auto put = [&wav](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav.append(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    wav.append("RIFF");
    put(36 + dataBytes, 4);
    wav.append("WAVEfmt ");
    put(16, 4);
    put(1, 2); // PCM
    put(static_cast<std::uint32_t>(channels), 2);
    put(static_cast<std::uint32_t>(rate), 4);
    put(static_cast<std::uint32_t>(rate) * frameBytes, 4);
    put(frameBytes, 2);
    put(16, 2);
    wav.append("data");
    put(dataBytes, 4);
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        const auto sample = static_cast<std::int16_t>(
            std::lround(amplitude * std::sin(2 * std::numbers::pi * frequencyHz * frame / rate)));
        for (int channel = 0; channel < channels; ++channel)
            put(static_cast<std::uint16_t>(sample), 2);
    }
    return wav;
}

} // namespace fenk::qtquick::testing
