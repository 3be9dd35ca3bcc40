#pragma once

// Counters and limits that the job queues, the task executor and the undo
// history share, and the checks the embedded-lyric selection applies to each
// lyric record, so that every caller counts, saturates and limits alike.
// Pure: nothing is recorded and nothing fails. Callers hold their own locks
// around the counters they update. Any thread.

#include <cstdint>

namespace fenk::core::detail {

// The next identity after `previous`. Wraps to 0 after the largest value:
// 0 means the identity space is exhausted and the submission is refused.
std::uint64_t queueIdentity(std::uint64_t previous) noexcept;

// `count` + 1, staying at the largest value instead of wrapping.
std::uint64_t queueRejectionCount(std::uint64_t count) noexcept;

// The larger of the stored high-water mark and what is pending now.
std::uint64_t queueHighWater(std::uint64_t highWater, std::uint64_t observed) noexcept;

// base + count × unitBytes, saturating at the largest value, for size
// estimates of snapshots and deltas.
std::uint64_t historyCapacityBytes(std::uint64_t base, std::uint64_t count,
                                   std::uint64_t unitBytes) noexcept;

// The flat interface's metadata estimate: a + 160 + b + 48 × slots + d, each
// step saturating.
std::uint64_t historyMetadataBytes(std::uint64_t a, std::uint64_t b, std::uint64_t slots,
                                   std::uint64_t d) noexcept;

// True when the metadata estimate says the history must shrink: more than 512
// actions, or at least two actions over 128 MiB.
bool historyMetadataTrim(std::uint64_t actions, std::uint64_t bytes) noexcept;

// The history's capacity for a requested one: 1 for 0, at most 512.
std::uint64_t historyActionLimit(std::uint64_t requested) noexcept;

// True while the oldest action should go: over 128 MiB and more than one
// action left, so the newest action always stays.
bool historyByteEviction(std::uint64_t actions, std::uint64_t bytes) noexcept;

// True (within bounds) when a lyric record's language and description are
// both at most 64 KiB.
bool lyricIdentityBounds(std::uint64_t languageBytes, std::uint64_t descriptionBytes) noexcept;

// The admission code of a lyric record. `kind`: 0 plain (USLT), 1 synchronised
// (SYLT), 2 other. Codes: 1 usable, 4 marked unusable, 5 synchronised in MPEG
// frames, 6 synchronised in another unknown time-stamp format, 7 synchronised
// in milliseconds but not lyrics, 8 a record of kind 2.
int lyricRecordAdmission(int kind, bool unusable, int timestampFormat, int contentType) noexcept;

} // namespace fenk::core::detail
