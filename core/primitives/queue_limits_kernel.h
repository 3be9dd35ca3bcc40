#pragma once

// Counters and limits shared by the job queues, the task executor and the
// undo history, and the two checks applied to each embedded lyric record.
// Pure; no kernel here fails, so none takes a verdict. Any thread.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

uint64_t fenk_core_queue_identity(uint64_t previous);
uint64_t fenk_core_queue_rejections(uint64_t count);
uint64_t fenk_core_queue_high_water(uint64_t highWater, uint64_t observed);

uint64_t fenk_core_history_capacity(uint64_t base, uint64_t count, uint64_t unitBytes);
uint64_t fenk_core_history_metadata(uint64_t a, uint64_t b, uint64_t slots, uint64_t d);
bool fenk_core_history_trim(uint64_t actions, uint64_t bytes);
uint64_t fenk_core_history_limit(uint64_t requested);
bool fenk_core_history_evict(uint64_t actions, uint64_t bytes);

bool fenk_core_lyric_identity(uint64_t languageBytes, uint64_t descriptionBytes);
int32_t fenk_core_lyric_record(int32_t kind, bool unusable, int32_t timestampFormat,
                               int32_t contentType);

#ifdef __cplusplus
}
#endif
