#pragma once

// Snapshots of a session and the state invariants that guard installing one.
//
// An EventState is the whole event without the library; library replacement
// captures one before swapping the library and installs it afterwards. An
// OperatorState is what the operator arranges by hand; the operator history
// captures one around every action and installs one for undo and redo.
// Plain values, copied freely; nothing in them refers to the session.

#include "core/session/session.h"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace fenk::core {

struct EventState {
    std::int32_t nextSingerId = 1;
    std::int32_t nextQueueEntryId = 1;
    std::int32_t nextHistoryEntryId = 1;
    std::vector<Singer> singers;
    std::vector<QueueEntry> queue;
    std::optional<QueueEntry> current;
    std::deque<HistoryEntry> history;
    PlaybackState playback;
};

// A queue or current row reduced to ids; songs and names are looked up again
// when the row is installed.
struct OperatorQueueEntry {
    std::int32_t id = 0;
    std::int32_t singerId = 0;
    std::int32_t songId = 0;
    std::array<std::int32_t, kMaxPerformancePartners> partnerIds{};

    bool operator==(const OperatorQueueEntry&) const = default;
};

struct OperatorState {
    std::int32_t nextSingerId = 1;
    std::int32_t nextQueueEntryId = 1;
    std::vector<Singer> singers;
    std::vector<OperatorQueueEntry> queue;
    std::optional<OperatorQueueEntry> current;
};

// The state invariants of a snapshot about to be installed into `session`:
// counts within the event caps, positive unique ids below the next ids,
// entries of rotation singers with songs that resolve in the library,
// well-formed history rows and a playback status that fits. A refusal
// records one primitive failure (target 42) on the calling thread.
bool admitEventInvariants(const Session& session, const EventState& state);
// As above for an operator snapshot, without history and with the session's
// own playback status.
bool admitOperatorInvariants(const Session& session, const OperatorState& state);

} // namespace fenk::core
