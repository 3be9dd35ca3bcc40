// The operator history family of the flat interface: one call of the core's
// OperatorHistory on the core's own session each. No text is left for
// fenk_last_error; a caught exception gives the neutral result.

#include "core/api/core_handle.h"
#include "core/session/operator_history.h"

#include <cstdint>

using fenk::core::detail::coreCall;

namespace {

constexpr int kActionLimit = static_cast<int>(fenk::core::kMaxOperatorHistoryActions);
constexpr int kMetadataByteLimit = 134217728;

int countOf(std::uint64_t count) noexcept
{
    return static_cast<int>(count);
}

} // namespace

extern "C" {

int fenk_operator_history_begin(fenk_core* core)
{
    return coreCall(core, 0, [](fenk_core& c) { return c.operatorHistory.begin(c.session) ? 1 : 0; });
}

int fenk_operator_history_commit(fenk_core* core)
{
    return coreCall(core, -1, [](fenk_core& c) {
        if (!c.operatorHistory.transactionOpen()) {
            return -1;
        }
        if (c.operatorHistory.commit(c.session)) {
            return 1;
        }
        // Still open: the commit could not complete. Closed: nothing visible
        // changed, so nothing was recorded.
        return c.operatorHistory.transactionOpen() ? -1 : 0;
    });
}

void fenk_operator_history_cancel(fenk_core* core)
{
    coreCall(core, 0, [](fenk_core& c) {
        c.operatorHistory.cancel();
        return 0;
    });
}

int fenk_operator_history_undo(fenk_core* core)
{
    return coreCall(core, 0, [](fenk_core& c) { return c.operatorHistory.undo(c.session) ? 1 : 0; });
}

int fenk_operator_history_redo(fenk_core* core)
{
    return coreCall(core, 0, [](fenk_core& c) { return c.operatorHistory.redo(c.session) ? 1 : 0; });
}

void fenk_operator_history_clear(fenk_core* core)
{
    coreCall(core, 0, [](fenk_core& c) {
        c.operatorHistory.clear();
        return 0;
    });
}

int fenk_operator_history_transaction_open(fenk_core* core)
{
    return coreCall(core, 0, [](fenk_core& c) { return c.operatorHistory.transactionOpen() ? 1 : 0; });
}

int fenk_operator_history_undo_count(fenk_core* core)
{
    return coreCall(core, 0, [](fenk_core& c) { return countOf(c.operatorHistory.undoCount()); });
}

int fenk_operator_history_redo_count(fenk_core* core)
{
    return coreCall(core, 0, [](fenk_core& c) { return countOf(c.operatorHistory.redoCount()); });
}

uint64_t fenk_operator_history_delta_bytes(fenk_core* core)
{
    return coreCall(core, std::uint64_t{0}, [](fenk_core& c) { return c.operatorHistory.deltaBytes(); });
}

uint64_t fenk_operator_history_resident_bytes(fenk_core* core)
{
    return coreCall(core, std::uint64_t{0}, [](fenk_core& c) { return c.operatorHistory.residentBytes(); });
}

int fenk_operator_history_action_limit(void)
{
    return kActionLimit;
}

int fenk_operator_history_metadata_byte_limit(void)
{
    return kMetadataByteLimit;
}

uint64_t fenk_operator_history_estimate_metadata_bytes(uint64_t a, uint64_t b, uint64_t c, uint64_t d)
{
    return fenk::core::estimateOperatorHistoryMetadataBytes(a, b, c, d);
}

int fenk_operator_history_should_trim_metadata(uint64_t count, uint64_t bytes)
{
    return fenk::core::shouldTrimOperatorHistoryMetadata(count, bytes) ? 1 : 0;
}

} // extern "C"
