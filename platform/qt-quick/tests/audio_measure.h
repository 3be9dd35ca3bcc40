#pragma once

// Signals and measurements for the sound-chain tests: a sine generator, an
// FFT of our own for the dominant frequency, and RMS levels in dB. Kept
// independent of the code under test.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

namespace fenk::audio::test {

// Interleaved sine of `frames` frames, the same in every channel.
inline std::vector<float> sine(double frequencyHz, double amplitude, std::uint32_t sampleRate,
                               std::uint32_t channels, std::size_t frames)
{
    std::vector<float> samples(frames * channels);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const double t = static_cast<double>(frame) / sampleRate;
        const auto value =
            static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequencyHz * t));
        std::fill_n(samples.begin() + static_cast<std::ptrdiff_t>(frame * channels), channels, value);
    }
    return samples;
}

inline std::vector<double> channelOf(std::span<const float> interleaved, std::uint32_t channels,
                                     std::uint32_t channel)
{
    std::vector<double> out;
    out.reserve(interleaved.size() / channels);
    for (std::size_t i = channel; i < interleaved.size(); i += channels) {
        out.push_back(interleaved[i]);
    }
    return out;
}

// In-place iterative radix-2 FFT; the size must be a power of two.
inline void fft(std::vector<std::complex<double>>& data)
{
    const std::size_t n = data.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(data[i], data[j]);
        }
    }
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(length);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t start = 0; start < n; start += length) {
            std::complex<double> w(1.0, 0.0);
            for (std::size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> even = data[start + k];
                const std::complex<double> odd = data[start + k + length / 2] * w;
                data[start + k] = even + odd;
                data[start + k + length / 2] = even - odd;
                w *= step;
            }
        }
    }
}

// Frequency of the strongest component of the first power-of-two samples
// (Hann window, parabolic interpolation of the log magnitude around the peak).
inline double dominantFrequencyHz(std::span<const double> samples, double sampleRate)
{
    std::size_t n = 1;
    while (n * 2 <= samples.size()) {
        n *= 2;
    }
    std::vector<std::complex<double>> data(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                                   static_cast<double>(n - 1));
        data[i] = samples[i] * window;
    }
    fft(data);
    std::size_t peak = 1;
    for (std::size_t k = 1; k < n / 2 - 1; ++k) {
        if (std::abs(data[k]) > std::abs(data[peak])) {
            peak = k;
        }
    }
    const double left = std::log(std::abs(data[peak - 1]) + 1e-300);
    const double centre = std::log(std::abs(data[peak]) + 1e-300);
    const double right = std::log(std::abs(data[peak + 1]) + 1e-300);
    const double offset = 0.5 * (left - right) / (left - 2.0 * centre + right);
    return (static_cast<double>(peak) + offset) * sampleRate / static_cast<double>(n);
}

inline double rms(std::span<const double> samples)
{
    double sum = 0.0;
    for (double s : samples) {
        sum += s * s;
    }
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

inline double decibels(double ratio)
{
    return 20.0 * std::log10(ratio);
}

} // namespace fenk::audio::test
