#include "core/session/history_deltas.h"

#include "core/primitives/extended_admission.h"
#include "core/primitives/stability_primitives.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

namespace fenk::core::detail {
namespace {

constexpr const char* kUniquePositiveIds = "Operator history requires unique positive IDs";

bool sameElement(const Singer& a, const Singer& b) noexcept
{
    return equalSinger(a, b);
}

bool sameElement(const OperatorQueueEntry& a, const OperatorQueueEntry& b) noexcept
{
    return a == b;
}

template <typename T>
bool sameSequence(const std::vector<T>& a, const std::vector<T>& b) noexcept
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const T& x, const T& y) { return sameElement(x, y); });
}

template <typename T>
bool sameIdsInOrder(const std::vector<T>& a, const std::vector<T>& b) noexcept
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const T& x, const T& y) { return x.id == y.id; });
}

// Applies one sequence of a delta to `sequence`, writing the result to `out`.
template <typename T>
bool applySequence(const std::vector<T>& sequence, const SequenceDelta<T>& delta, bool forward,
                   std::vector<T>& out)
{
    std::unordered_map<std::int32_t, T> entities = entityMap(sequence);
    OrderEdges edges = orderEdges(sequence);

    for (const EntityChange<T>& change : delta.changes) {
        const std::optional<T>& expected = forward ? change.before : change.after;
        const auto found = entities.find(change.id);
        if (expected) {
            if (found == entities.end() || !sameElement(found->second, *expected)) {
                return false;
            }
        } else if (found != entities.end()) {
            return false;
        }
    }
    for (const OrderChange& change : delta.order) {
        const std::optional<std::int32_t>& expected = forward ? change.nextBefore : change.nextAfter;
        if (nextFor(edges, change.id) != expected) {
            return false;
        }
    }

    for (const EntityChange<T>& change : delta.changes) {
        const std::optional<T>& target = forward ? change.after : change.before;
        if (target) {
            entities.insert_or_assign(change.id, *target);
        } else {
            entities.erase(change.id);
        }
    }
    for (const OrderChange& change : delta.order) {
        const std::optional<std::int32_t>& target = forward ? change.nextAfter : change.nextBefore;
        if (target) {
            edges.insert_or_assign(change.id, *target);
        } else {
            edges.erase(change.id);
        }
    }

    if (edges.size() != entities.size() + 1 || !edges.contains(0)) {
        return false;
    }
    std::vector<OrderNode> nodes;
    nodes.reserve(edges.size());
    for (const auto& [id, next] : edges) {
        if (id != 0 && !entities.contains(id)) {
            return false;
        }
        nodes.push_back(OrderNode{id, next});
    }
    std::sort(nodes.begin(), nodes.end(), [](const OrderNode& a, const OrderNode& b) { return a.id < b.id; });
    const std::optional<std::vector<std::int32_t>> chain = admitOrderGraph(nodes);
    if (!chain) {
        return false;
    }
    out.clear();
    out.reserve(chain->size());
    for (const std::int32_t id : *chain) {
        const auto found = entities.find(id);
        if (found == entities.end()) {
            return false;
        }
        out.push_back(std::move(found->second));
    }
    return true;
}

} // namespace

bool equalSinger(const Singer& a, const Singer& b) noexcept
{
    return a.id == b.id && a.name == b.name;
}

bool equalVisibleState(const OperatorState& a, const OperatorState& b) noexcept
{
    return sameSequence(a.singers, b.singers) && sameSequence(a.queue, b.queue) && a.current == b.current;
}

template <typename T>
std::unordered_map<std::int32_t, T> entityMap(const std::vector<T>& sequence)
{
    std::unordered_map<std::int32_t, T> map;
    map.reserve(sequence.size());
    for (const T& element : sequence) {
        if (element.id < 1 || !map.emplace(element.id, element).second) {
            throw std::invalid_argument(kUniquePositiveIds);
        }
    }
    return map;
}

template <typename T>
OrderEdges orderEdges(const std::vector<T>& sequence)
{
    OrderEdges edges;
    edges.reserve(sequence.size() + 1);
    std::int32_t previous = 0;
    for (const T& element : sequence) {
        edges.emplace(previous, element.id);
        previous = element.id;
    }
    edges.emplace(previous, 0);
    return edges;
}

std::optional<std::int32_t> nextFor(const OrderEdges& edges, std::int32_t id)
{
    const auto found = edges.find(id);
    if (found == edges.end()) {
        return std::nullopt;
    }
    return found->second;
}

template <typename T>
std::vector<std::int32_t> orderedUnionIds(const std::vector<T>& before, const std::vector<T>& after,
                                          bool withHead)
{
    const std::size_t size = saturatingSizeSum(saturatingSizeSum(before.size(), after.size()), withHead ? 1 : 0);
    std::vector<std::int32_t> ids;
    ids.reserve(size);
    std::unordered_set<std::int32_t> seen;
    seen.reserve(size);
    if (withHead) {
        ids.push_back(0);
        seen.insert(0);
    }
    for (const std::vector<T>* side : {&before, &after}) {
        for (const T& element : *side) {
            if (seen.insert(element.id).second) {
                ids.push_back(element.id);
            }
        }
    }
    return ids;
}

template <typename T>
SequenceDelta<T> makeSequenceDelta(const std::vector<T>& before, const std::vector<T>& after)
{
    SequenceDelta<T> delta;
    // An edit in place keeps length and ids: no maps are needed.
    if (sameIdsInOrder(before, after)) {
        for (std::size_t at = 0; at < before.size(); ++at) {
            if (!sameElement(before[at], after[at])) {
                delta.changes.push_back(EntityChange<T>{before[at].id, before[at], after[at]});
            }
        }
        return delta;
    }
    const std::unordered_map<std::int32_t, T> beforeMap = entityMap(before);
    const std::unordered_map<std::int32_t, T> afterMap = entityMap(after);
    const OrderEdges beforeEdges = orderEdges(before);
    const OrderEdges afterEdges = orderEdges(after);

    for (const std::int32_t id : orderedUnionIds(before, after, false)) {
        const auto was = beforeMap.find(id);
        const auto is = afterMap.find(id);
        const bool inBefore = was != beforeMap.end();
        const bool inAfter = is != afterMap.end();
        if (inBefore && inAfter && sameElement(was->second, is->second)) {
            continue;
        }
        EntityChange<T> change{id, std::nullopt, std::nullopt};
        if (inBefore) {
            change.before = was->second;
        }
        if (inAfter) {
            change.after = is->second;
        }
        delta.changes.push_back(std::move(change));
    }
    for (const std::int32_t id : orderedUnionIds(before, after, true)) {
        const std::optional<std::int32_t> nb = nextFor(beforeEdges, id);
        const std::optional<std::int32_t> na = nextFor(afterEdges, id);
        if (nb != na) {
            delta.order.push_back(OrderChange{id, nb, na});
        }
    }
    return delta;
}

OperatorDelta makeOperatorDelta(const OperatorState& baseline, const OperatorState& after)
{
    OperatorDelta delta;
    delta.singers = makeSequenceDelta(baseline.singers, after.singers);
    delta.queue = makeSequenceDelta(baseline.queue, after.queue);
    if (baseline.current != after.current) {
        delta.currentChanged = true;
        delta.currentBefore = baseline.current;
        delta.currentAfter = after.current;
    }
    return delta;
}

bool applyDelta(const OperatorState& state, const OperatorDelta& delta, bool forward, OperatorState& out)
{
    out.nextSingerId = state.nextSingerId;
    out.nextQueueEntryId = state.nextQueueEntryId;
    if (!applySequence(state.singers, delta.singers, forward, out.singers) ||
        !applySequence(state.queue, delta.queue, forward, out.queue)) {
        return false;
    }
    if (!delta.currentChanged) {
        out.current = state.current;
        return true;
    }
    const std::optional<OperatorQueueEntry>& expected = forward ? delta.currentBefore : delta.currentAfter;
    if (state.current != expected) {
        return false;
    }
    out.current = forward ? delta.currentAfter : delta.currentBefore;
    return true;
}

template std::unordered_map<std::int32_t, Singer> entityMap(const std::vector<Singer>&);
template std::unordered_map<std::int32_t, OperatorQueueEntry> entityMap(const std::vector<OperatorQueueEntry>&);
template OrderEdges orderEdges(const std::vector<Singer>&);
template OrderEdges orderEdges(const std::vector<OperatorQueueEntry>&);
template std::vector<std::int32_t> orderedUnionIds(const std::vector<Singer>&, const std::vector<Singer>&, bool);
template std::vector<std::int32_t> orderedUnionIds(const std::vector<OperatorQueueEntry>&,
                                                   const std::vector<OperatorQueueEntry>&, bool);
template SequenceDelta<Singer> makeSequenceDelta(const std::vector<Singer>&, const std::vector<Singer>&);
template SequenceDelta<OperatorQueueEntry> makeSequenceDelta(const std::vector<OperatorQueueEntry>&,
                                                             const std::vector<OperatorQueueEntry>&);

} // namespace fenk::core::detail
