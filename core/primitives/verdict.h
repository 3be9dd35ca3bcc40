#pragma once

// Verdict writers shared by the kernel modules (C++ only, internal).

#include "core/primitives/plax.h"

namespace fenk::kernels::verdict {

// The PrimitiveReason numbers, spelled for kernels that cannot include the
// C++ wrapper headers.
enum Reason : uint32_t {
    kInvalidArgument = 1,
    kEmpty = 2,
    kInvalidStart = 3,
    kInvalidByte = 4,
    kOverflow = 5,
    kTooLarge = 6,
    kMismatch = 7,
    kCapacityMismatch = 8,
    kBudgetExceeded = 9,
    kInvalidContent = 10,
};

inline void accept(FenkPlaxVerdict* verdict)
{
    *verdict = FenkPlaxVerdict{0, 0, 0, 0};
}

inline void reject(FenkPlaxVerdict* verdict, uint32_t reason, uint64_t offset = 0,
                   uint64_t expected = 0, uint64_t actual = 0)
{
    *verdict = FenkPlaxVerdict{reason, offset, expected, actual};
}

} // namespace fenk::kernels::verdict
