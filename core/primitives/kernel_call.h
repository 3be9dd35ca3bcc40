#pragma once

// Internal helpers shared by the wrappers that sit on the flat kernels.

#include "core/primitives/plax.h"
#include "core/primitives/primitive_diagnostics.h"

#include <cstdint>
#include <string_view>

namespace fenk::core::detail {

inline const std::uint8_t* bytesOf(std::string_view text) noexcept
{
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

// Records the one failure a wrapper reports for a kernel rejection.
inline void recordVerdict(PrimitiveTarget target, const FenkPlaxVerdict& verdict,
                          std::uint64_t length) noexcept
{
    recordPrimitiveFailure(target, verdict.reason, verdict.offset, length, verdict.expected,
                           verdict.actual);
}

} // namespace fenk::core::detail
