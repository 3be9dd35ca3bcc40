#include "core/session/operator_history.h"

#include "core/primitives/queue_limits.h"
#include "core/primitives/stability_primitives.h"
#include "core/session/history_deltas.h"
#include "core/session/snapshots.h"
#include "core/text/text_kernel.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace fenk::core {
namespace {

using detail::OperatorDelta;
using detail::historyCapacityBytes;
using detail::saturatingSizeSum;

constexpr std::uint64_t kDeltaByteLimit = 134217728;

// Fixed charges of the byte estimate. They stand for the in-memory size of
// each record on a 64-bit build, so that the budget tracks real memory
// without asking the allocator; slots are charged by reserved capacity.
constexpr std::uint64_t kStateBytes = 88;
constexpr std::uint64_t kStateSingerSlotBytes = 40;
constexpr std::uint64_t kStateQueueSlotBytes = 28;
constexpr std::uint64_t kDeltaBytes = 168;
constexpr std::uint64_t kSequenceDeltaBytes = 48;
constexpr std::uint64_t kOrderChangeSlotBytes = 20;
constexpr std::uint64_t kSingerChangeSlotBytes = 104;
constexpr std::uint64_t kQueueChangeSlotBytes = 68;

std::uint64_t nameBytes(const Singer& singer) noexcept
{
    return saturatingSizeSum(singer.name.capacity(), 1);
}

std::uint64_t stateBytes(const OperatorState& state) noexcept
{
    std::uint64_t bytes = historyCapacityBytes(kStateBytes, state.singers.capacity(), kStateSingerSlotBytes);
    bytes = saturatingSizeSum(bytes, historyCapacityBytes(0, state.queue.capacity(), kStateQueueSlotBytes));
    for (const Singer& singer : state.singers) {
        bytes = saturatingSizeSum(bytes, nameBytes(singer));
    }
    return bytes;
}

std::uint64_t deltaBytes(const OperatorDelta& delta) noexcept
{
    std::uint64_t singers = historyCapacityBytes(kSequenceDeltaBytes, delta.singers.order.capacity(),
                                                 kOrderChangeSlotBytes);
    singers = saturatingSizeSum(singers, historyCapacityBytes(0, delta.singers.changes.capacity(),
                                                              kSingerChangeSlotBytes));
    for (const detail::EntityChange<Singer>& change : delta.singers.changes) {
        if (change.before) {
            singers = saturatingSizeSum(singers, nameBytes(*change.before));
        }
        if (change.after) {
            singers = saturatingSizeSum(singers, nameBytes(*change.after));
        }
    }
    std::uint64_t queue = historyCapacityBytes(kSequenceDeltaBytes, delta.queue.order.capacity(),
                                               kOrderChangeSlotBytes);
    queue = saturatingSizeSum(queue, historyCapacityBytes(0, delta.queue.changes.capacity(),
                                                          kQueueChangeSlotBytes));
    return saturatingSizeSum(kDeltaBytes, saturatingSizeSum(singers, queue));
}

std::uint64_t listBytes(const std::vector<OperatorDelta>& deltas) noexcept
{
    std::uint64_t bytes = 0;
    for (const OperatorDelta& delta : deltas) {
        bytes = saturatingSizeSum(bytes, deltaBytes(delta));
    }
    return bytes;
}

bool sameNextIds(const OperatorState& a, const OperatorState& b) noexcept
{
    return a.nextSingerId == b.nextSingerId && a.nextQueueEntryId == b.nextQueueEntryId;
}

// Raises the session's next ids to the reference's when they fell below it,
// so that an id once handed out is never handed out again; `state` (the
// session's captured state) follows. False when the session refused.
bool preserveAllocationHighWater(Session& session, OperatorState& state, const OperatorState& reference)
{
    if (state.nextSingerId >= reference.nextSingerId && state.nextQueueEntryId >= reference.nextQueueEntryId) {
        return true;
    }
    OperatorState raised = state;
    raised.nextSingerId = std::max(state.nextSingerId, reference.nextSingerId);
    raised.nextQueueEntryId = std::max(state.nextQueueEntryId, reference.nextQueueEntryId);
    const std::int32_t nextSingerId = raised.nextSingerId;
    const std::int32_t nextQueueEntryId = raised.nextQueueEntryId;
    if (!session.restoreOperatorState(std::move(raised))) {
        return false;
    }
    state.nextSingerId = nextSingerId;
    state.nextQueueEntryId = nextQueueEntryId;
    return true;
}

} // namespace

struct OperatorHistory::Impl {
    std::uint64_t actionLimit = 1;
    // Oldest first; the last one is undone next.
    std::vector<OperatorDelta> undoDeltas;
    // The last one is redone next.
    std::vector<OperatorDelta> redoDeltas;
    // Present exactly while a transaction is open.
    std::optional<OperatorState> baseline;
    // The state the history last saw the session in or left it in.
    std::optional<OperatorState> synchronizedState;

    // The session was changed behind the history's back: nothing recorded
    // applies any more. The lists keep their reserved space.
    void resynchronize(OperatorState state) noexcept
    {
        undoDeltas.clear();
        redoDeltas.clear();
        baseline.reset();
        synchronizedState = std::move(state);
    }

    bool step(Session& session, bool forward);
};

OperatorHistory::OperatorHistory(std::uint64_t actionLimit) : m_impl(std::make_unique<Impl>())
{
    m_impl->actionLimit = detail::historyActionLimit(actionLimit);
    // Reserved once, so recording and moving deltas never reallocates.
    m_impl->undoDeltas.reserve(m_impl->actionLimit);
    m_impl->redoDeltas.reserve(m_impl->actionLimit);
}

OperatorHistory::OperatorHistory(OperatorHistory&& other) noexcept = default;
OperatorHistory& OperatorHistory::operator=(OperatorHistory&& other) noexcept = default;
OperatorHistory::~OperatorHistory() = default;

bool OperatorHistory::begin(Session& session)
{
    Impl& impl = *m_impl;
    if (impl.baseline) {
        return false;
    }
    OperatorState state = session.captureOperatorState();
    if (!impl.synchronizedState) {
        impl.synchronizedState = state;
    } else if (!sameNextIds(state, *impl.synchronizedState) ||
               !detail::equalVisibleState(state, *impl.synchronizedState)) {
        if (!preserveAllocationHighWater(session, state, *impl.synchronizedState)) {
            return false;
        }
        impl.resynchronize(state);
    }
    impl.baseline = std::move(state);
    return true;
}

bool OperatorHistory::commit(Session& session)
{
    Impl& impl = *m_impl;
    if (!impl.baseline) {
        return false;
    }
    OperatorState after = session.captureOperatorState();
    if (!preserveAllocationHighWater(session, after, *impl.baseline)) {
        return false;
    }
    if (detail::equalVisibleState(after, *impl.baseline)) {
        impl.baseline.reset();
        impl.synchronizedState = std::move(after);
        return false;
    }
    OperatorDelta delta = detail::makeOperatorDelta(*impl.baseline, after);
    // Nothing below allocates or throws: the lists are reserved.
    impl.redoDeltas.clear();
    if (impl.undoDeltas.size() >= impl.actionLimit) {
        impl.undoDeltas.erase(impl.undoDeltas.begin());
    }
    impl.undoDeltas.push_back(std::move(delta));
    while (detail::historyByteEviction(impl.undoDeltas.size(), listBytes(impl.undoDeltas))) {
        impl.undoDeltas.erase(impl.undoDeltas.begin());
    }
    impl.baseline.reset();
    impl.synchronizedState = std::move(after);
    return true;
}

void OperatorHistory::cancel() noexcept
{
    m_impl->baseline.reset();
}

bool OperatorHistory::Impl::step(Session& session, bool forward)
{
    std::vector<OperatorDelta>& from = forward ? redoDeltas : undoDeltas;
    std::vector<OperatorDelta>& to = forward ? undoDeltas : redoDeltas;
    if (baseline || from.empty()) {
        return false;
    }
    // Changing what is on stage under a running performance would pull the
    // song away from the audience.
    if (from.back().currentChanged && session.playbackState().status != kPlaybackStopped) {
        return false;
    }
    OperatorState state = session.captureOperatorState();
    if (synchronizedState && sameNextIds(state, *synchronizedState) &&
        detail::equalVisibleState(state, *synchronizedState)) {
        OperatorState result;
        if (!detail::applyDelta(state, from.back(), forward, result)) {
            return false;
        }
        if (!session.restoreOperatorState(result)) {
            return false;
        }
        to.push_back(std::move(from.back()));
        from.pop_back();
        synchronizedState = std::move(result);
        return true;
    }
    if (synchronizedState && !preserveAllocationHighWater(session, state, *synchronizedState)) {
        return false;
    }
    resynchronize(std::move(state));
    return false;
}

bool OperatorHistory::undo(Session& session)
{
    return m_impl->step(session, false);
}

bool OperatorHistory::redo(Session& session)
{
    return m_impl->step(session, true);
}

void OperatorHistory::clear() noexcept
{
    m_impl->undoDeltas.clear();
    m_impl->redoDeltas.clear();
    m_impl->baseline.reset();
    m_impl->synchronizedState.reset();
}

bool OperatorHistory::transactionOpen() const noexcept
{
    return m_impl->baseline.has_value();
}

std::uint64_t OperatorHistory::undoCount() const noexcept
{
    return m_impl->undoDeltas.size();
}

std::uint64_t OperatorHistory::redoCount() const noexcept
{
    return m_impl->redoDeltas.size();
}

std::uint64_t OperatorHistory::actionLimit() const noexcept
{
    return m_impl->actionLimit;
}

std::uint64_t OperatorHistory::deltaByteLimit() const noexcept
{
    return kDeltaByteLimit;
}

std::uint64_t OperatorHistory::deltaBytes() const noexcept
{
    return saturatingSizeSum(listBytes(m_impl->undoDeltas), listBytes(m_impl->redoDeltas));
}

std::uint64_t OperatorHistory::residentBytes() const noexcept
{
    std::uint64_t bytes = deltaBytes();
    if (m_impl->baseline) {
        bytes = saturatingSizeSum(bytes, stateBytes(*m_impl->baseline));
    }
    if (m_impl->synchronizedState) {
        bytes = saturatingSizeSum(bytes, stateBytes(*m_impl->synchronizedState));
    }
    return bytes;
}

std::uint64_t estimateOperatorHistoryMetadataBytes(std::uint64_t a, std::uint64_t b, std::uint64_t c,
                                                   std::uint64_t d) noexcept
{
    return detail::historyMetadataBytes(a, b, c, d);
}

bool shouldTrimOperatorHistoryMetadata(std::uint64_t count, std::uint64_t bytes) noexcept
{
    return detail::historyMetadataTrim(count, bytes);
}

bool isStructurallyValidUtf8(std::string_view text) noexcept
{
    return fenk_core_utf8_valid(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

} // namespace fenk::core
