#pragma once

// Internal to the operator history: one operator action recorded as the
// difference between the operator-visible state before and after it. Both
// sequences (rotation and queue) are keyed by element id and their order is
// kept as successor links, so a move stores a few links and an edit in place
// stores only the edited element. Next ids are never part of a delta.

#include "core/session/snapshots.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace fenk::core::detail {

// One element created (no `before`), removed (no `after`) or edited in place.
template <typename T>
struct EntityChange {
    std::int32_t id = 0;
    std::optional<T> before;
    std::optional<T> after;
};

// One changed successor link; id 0 is the head, a successor of 0 the end. A
// side is absent when the id does not exist on that side.
struct OrderChange {
    std::int32_t id = 0;
    std::optional<std::int32_t> nextBefore;
    std::optional<std::int32_t> nextAfter;

    bool operator==(const OrderChange&) const = default;
};

template <typename T>
struct SequenceDelta {
    std::vector<OrderChange> order;
    std::vector<EntityChange<T>> changes;
};

struct OperatorDelta {
    SequenceDelta<Singer> singers;
    SequenceDelta<OperatorQueueEntry> queue;
    std::optional<OperatorQueueEntry> currentBefore;
    std::optional<OperatorQueueEntry> currentAfter;
    // When false the two current rows are empty and ignored.
    bool currentChanged = false;
};

// Id to successor id, with 0 as the head key and 0 as the end value.
using OrderEdges = std::unordered_map<std::int32_t, std::int32_t>;

bool equalSinger(const Singer& a, const Singer& b) noexcept;

// Singers, queue rows and current row compared; next ids are not.
bool equalVisibleState(const OperatorState& a, const OperatorState& b) noexcept;

// Throws std::invalid_argument "Operator history requires unique positive
// IDs" for an id below 1 or a repeated id.
template <typename T>
std::unordered_map<std::int32_t, T> entityMap(const std::vector<T>& sequence);

// The first occurrence of a repeated id keeps its link.
template <typename T>
OrderEdges orderEdges(const std::vector<T>& sequence);

std::optional<std::int32_t> nextFor(const OrderEdges& edges, std::int32_t id);

// 0 first when `withHead`, then the ids of `before` in order, then the ids
// only `after` holds, in their order.
template <typename T>
std::vector<std::int32_t> orderedUnionIds(const std::vector<T>& before, const std::vector<T>& after,
                                          bool withHead);

template <typename T>
SequenceDelta<T> makeSequenceDelta(const std::vector<T>& before, const std::vector<T>& after);

OperatorDelta makeOperatorDelta(const OperatorState& baseline, const OperatorState& after);

// `forward` redoes the action, otherwise it is undone. False when `state` is
// not exactly the side the delta expects or the order does not rebuild into
// one chain; `out` is then to be ignored. Throws like entityMap.
bool applyDelta(const OperatorState& state, const OperatorDelta& delta, bool forward,
                OperatorState& out);

} // namespace fenk::core::detail
