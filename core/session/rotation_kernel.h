#pragma once

// The rotation plan: who sings next, and the skipped singers passed over on
// the way. Pure: touches nothing but its arguments; never throws, never
// allocates; any thread.

#include "core/primitives/plax.h"

#ifdef __cplusplus
extern "C" {
#endif

// One singer in rotation order, packed with no gaps. Never reorder.
typedef struct FenkPlaxRotationRow {
    int32_t singerId;
    int32_t hasQueuedSong; // 0 or 1
    int32_t state;         // 0 ready, 1 away, 2 skipped
} FenkPlaxRotationRow;

// Ready singers other than the performing one come first, the performing
// singer only when nobody else can sing; rows without a queued song are
// passed by. `rows` may be null only for count 0 and `ids` only for capacity
// 0; `next` and `written` are required. On reason 0 the next singer (0 for
// nobody) and the passed-over skipped singers are stored; on any other
// reason nothing is written.
FenkPlaxVerdict fenk_core_rotation_plan(const FenkPlaxRotationRow* rows, uint64_t count,
                                        int32_t performingSingerId, int32_t* ids,
                                        uint64_t capacity, int32_t* next, uint64_t* written);

#ifdef __cplusplus
}
#endif
