#pragma once

// The two records every flat kernel of the core shares. Kernels are C-callable,
// never throw, and report each rejection through a verdict.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Written on every return of a fallible kernel; all zero when accepted.
// `reason` is a PrimitiveReason (1..10).
typedef struct FenkPlaxVerdict {
    uint32_t reason;
    uint64_t offset;
    uint64_t expected;
    uint64_t actual;
} FenkPlaxVerdict;

// A view into bytes owned by a kernel-side handle; valid until the handle is
// passed to its family's free function. `data` may be null only when
// `length` is 0.
typedef struct FenkPlaxBytes {
    const uint8_t* data;
    uint64_t length;
} FenkPlaxBytes;

// One field of a split line.
typedef struct FenkPlaxByteField {
    uint64_t offset;
    uint64_t length;
} FenkPlaxByteField;

#ifdef __cplusplus
}
#endif
