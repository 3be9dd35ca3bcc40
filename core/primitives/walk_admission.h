#pragma once

// Equalizer, restart and media-walk admissions: thin forwards of the scalar
// kernels so the equalizer interface, the audio processing, the update
// restart and both media-folder walks agree on one set of bounds. None can
// fail. Any thread, the audio thread included.

#include <cstdint>

namespace fenk::core::detail {

// Verdict of a media-walk limit check. Numbers are shared with the kernel.
enum class MediaTreeLimitExceeded : std::uint32_t {
    None = 0,
    Depth = 1,
    Entries = 2,
    Directories = 3,
    Songs = 4,
};

struct MediaTreeLimits {
    std::uint64_t depth;
    std::uint64_t entries;
    std::uint64_t directories;
    std::uint64_t songs;
};

// The budgets both media-folder walks apply: a hostile or runaway tree stops
// with an error instead of exhausting memory or time.
inline constexpr MediaTreeLimits defaultMediaTreeLimits{64, 1000000, 100000, 500000};

// kind 0 band gain in dB, 1 gain to slider fraction, 2 slider fraction to
// gain, 3 sample rate, 4 filter band frequency, 5 meter band frequency; other
// kinds give 0. `sampleRate` matters only to kinds 4 and 5.
double admittedEqControl(std::uint32_t kind, double value, double sampleRate);
// The gain step clamped to -12..12.
std::int32_t admittedEqGain(std::int32_t step);
// 0 when nothing blocks an update restart, else the reason code 1..6.
std::uint32_t admittedRestart(std::uint16_t flags);
// None, Depth (depth above the maximum) or Directories (the maximum already
// reached).
MediaTreeLimitExceeded admittedDirectory(std::uint64_t depth, std::uint64_t maximumDepth,
                                         std::uint64_t directories,
                                         std::uint64_t maximumDirectories);
// True when `entries` is below `budget`, so one more may be charged.
bool admittedTreeCharge(std::uint64_t entries, std::uint64_t budget);

} // namespace fenk::core::detail
