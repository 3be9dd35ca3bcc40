#include "core/primitives/walk_admission_kernel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kGainLimitDb = 12.0;
constexpr double kDefaultSampleRate = 44100.0;
// 20 / 0.45: below it the upper filter bound would fall under 20 Hz.
constexpr double kSmallestSampleRate = 44.44444444444444;
constexpr double kLowestFrequency = 20.0;

double admittedRate(double rate)
{
    return std::isfinite(rate) && rate >= kSmallestSampleRate ? rate : kDefaultSampleRate;
}

double admittedFrequency(double value, double sampleRate, double share)
{
    const double upper = share * admittedRate(sampleRate);
    if (!std::isfinite(value)) {
        return kLowestFrequency;
    }
    return std::min(std::max(value, kLowestFrequency), upper);
}

} // namespace

extern "C" double fenk_core_eq_control(uint32_t kind, double value, double sampleRate)
{
    switch (kind) {
    case 0:
        return std::isfinite(value) ? std::clamp(value, -kGainLimitDb, kGainLimitDb) : 0.0;
    case 1:
        return std::isfinite(value)
                   ? (std::clamp(value, -kGainLimitDb, kGainLimitDb) + kGainLimitDb) / 24.0
                   : 0.5;
    case 2:
        return std::isfinite(value)
                   ? std::clamp(std::clamp(value, 0.0, 1.0) * 24.0 - kGainLimitDb, -kGainLimitDb,
                                kGainLimitDb)
                   : 0.0;
    case 3:
        return admittedRate(value);
    case 4:
        return admittedFrequency(value, sampleRate, 0.45);
    case 5:
        return admittedFrequency(value, sampleRate, 0.46);
    default:
        return 0.0;
    }
}

extern "C" int32_t fenk_core_eq_gain(int32_t step)
{
    return std::clamp<int32_t>(step, -12, 12);
}

extern "C" uint32_t fenk_core_restart(uint16_t flags)
{
    if (flags & 0x0001u) {
        return 1;
    }
    if (flags & 0x0002u) {
        return 2;
    }
    if (flags & 0x0004u) {
        return 3;
    }
    if (flags & 0x0018u) {
        return 4;
    }
    // Recording is asked about before playback.
    if (flags & 0x0100u) {
        return 6;
    }
    if (flags & 0x00E0u) {
        return 5;
    }
    return 0;
}

extern "C" uint32_t fenk_core_directory(uint64_t depth, uint64_t maximumDepth, uint64_t directories,
                                        uint64_t maximumDirectories)
{
    if (depth > maximumDepth) {
        return 1;
    }
    if (directories >= maximumDirectories) {
        return 3;
    }
    return 0;
}

extern "C" bool fenk_core_tree_charge(uint64_t entries, uint64_t budget)
{
    return entries < budget;
}
