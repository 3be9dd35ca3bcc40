#pragma once

// The state invariants of an event or operator snapshot, checked over flat
// rows before a snapshot may be installed into a session. Pure: reads the row
// arrays, writes only the scratch array and the verdict; never throws, never
// allocates; any thread.

#include "core/primitives/plax.h"

#ifdef __cplusplus
extern "C" {
#endif

// One rotation singer. The layout is shared with the callers: never reorder.
typedef struct FenkPlaxStateSinger {
    int32_t id;
    // 1 when the name holds a byte that is neither a control byte nor white
    // space, else 0.
    int32_t nameVisible;
} FenkPlaxStateSinger;

// One queue, current or history row. The layout is shared with the callers:
// never reorder.
typedef struct FenkPlaxStateEntry {
    int32_t id;
    int32_t singerId;
    // 1 when the row's song resolves in the library (or, for a history row,
    // may stay unbound), else 0.
    int32_t songResolves;
    int32_t reserved; // always 0
    // Seconds since the Unix epoch; 0 for queue and current rows.
    double playedAt;
} FenkPlaxStateEntry;

// Entry rows are the queue rows followed by the current row when
// `hasCurrent` is 1. With `historyAbsent` 1 no history rows may be given and
// the history checks are skipped. The scratch needs one word per row in all.
// Returns `verdict`, whose reason is 0 when every invariant holds.
FenkPlaxVerdict* fenk_core_state_preflight(FenkPlaxVerdict* verdict,
                                           const FenkPlaxStateSinger* singers, size_t singerCount,
                                           const FenkPlaxStateEntry* entries, size_t entryCount,
                                           const FenkPlaxStateEntry* history, size_t historyCount,
                                           uint32_t hasCurrent, uint32_t historyAbsent,
                                           int32_t nextSingerId, int32_t nextQueueEntryId,
                                           int32_t nextHistoryEntryId, double musicVolume,
                                           int32_t status, int32_t* scratch, size_t scratchLength);

#ifdef __cplusplus
}
#endif
