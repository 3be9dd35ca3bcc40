#pragma once

// Bounded undo and redo over what the operator arranges by hand: the singers
// in rotation order, the queue rows and the current row. An action is
// bracketed by begin and commit; commit records the visible difference as one
// delta. The song library, the played history, the playback status and the
// music volume are not covered.
//
// No lock of its own: use it together with its session from one thread at a
// time. Bounded twice: at most `actionLimit` actions (1..512), and the oldest
// actions go while the recorded deltas are charged more than 128 MiB (the
// newest one always stays). An undone action keeps its ids used: the session
// never hands out a singer or queue-entry id twice.

#include "core/session/session.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace fenk::core {

// The most actions a history keeps, and the limit every core handle uses.
inline constexpr std::uint64_t kMaxOperatorHistoryActions = 512;

class OperatorHistory {
public:
    // The limit is clamped to 1..512 (0 gives 1).
    explicit OperatorHistory(std::uint64_t actionLimit);
    OperatorHistory(OperatorHistory&& other) noexcept;
    OperatorHistory& operator=(OperatorHistory&& other) noexcept;
    OperatorHistory(const OperatorHistory&) = delete;
    OperatorHistory& operator=(const OperatorHistory&) = delete;
    ~OperatorHistory();

    // Opens a transaction on the session's present state. A session changed
    // outside a transaction since the history last saw it drops every
    // recorded action first. False inside a transaction.
    bool begin(Session& session);
    // True when the change since begin was recorded as one action. False
    // without a transaction; false with the transaction closed when nothing
    // visible changed; false with it still open when the session refused to
    // raise its next ids. Thrown errors leave the transaction open.
    bool commit(Session& session);
    // Closes the transaction without recording; the session is not rolled
    // back.
    void cancel() noexcept;
    // True when the session was changed. False inside a transaction, with
    // nothing to undo, for an action that changed the current row while
    // playing or paused, or when the session was changed outside a
    // transaction (which drops every recorded action).
    bool undo(Session& session);
    bool redo(Session& session);
    // Empties both lists, closes any transaction and forgets the session.
    void clear() noexcept;

    bool transactionOpen() const noexcept;
    std::uint64_t undoCount() const noexcept;
    std::uint64_t redoCount() const noexcept;
    std::uint64_t actionLimit() const noexcept;
    // 134217728 (128 MiB).
    std::uint64_t deltaByteLimit() const noexcept;
    // Charged bytes of every recorded delta, by fixed estimates over reserved
    // capacity; saturating.
    std::uint64_t deltaBytes() const noexcept;
    // deltaBytes plus the charge of the open transaction's baseline and of
    // the state last synchronised with the session; saturating.
    std::uint64_t residentBytes() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The metadata estimate the flat interface exports: 160 + a + b + 48 × c + d,
// each step saturating.
std::uint64_t estimateOperatorHistoryMetadataBytes(std::uint64_t a, std::uint64_t b,
                                                   std::uint64_t c, std::uint64_t d) noexcept;
// More than 512 actions, or at least 2 over 128 MiB.
bool shouldTrimOperatorHistoryMetadata(std::uint64_t count, std::uint64_t bytes) noexcept;

// Well-formed UTF-8: no overlong forms, surrogates, values above U+10FFFF or
// cut-off sequences; the empty text is valid.
bool isStructurallyValidUtf8(std::string_view text) noexcept;

} // namespace fenk::core
