#include "core/primitives/walk_admission.h"

#include "core/primitives/walk_admission_kernel.h"

namespace fenk::core::detail {

double admittedEqControl(std::uint32_t kind, double value, double sampleRate)
{
    return fenk_core_eq_control(kind, value, sampleRate);
}

std::int32_t admittedEqGain(std::int32_t step)
{
    return fenk_core_eq_gain(step);
}

std::uint32_t admittedRestart(std::uint16_t flags)
{
    return fenk_core_restart(flags);
}

MediaTreeLimitExceeded admittedDirectory(std::uint64_t depth, std::uint64_t maximumDepth,
                                         std::uint64_t directories,
                                         std::uint64_t maximumDirectories)
{
    return static_cast<MediaTreeLimitExceeded>(
        fenk_core_directory(depth, maximumDepth, directories, maximumDirectories));
}

bool admittedTreeCharge(std::uint64_t entries, std::uint64_t budget)
{
    return fenk_core_tree_charge(entries, budget);
}

} // namespace fenk::core::detail
