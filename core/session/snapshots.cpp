#include "core/session/snapshots.h"

#include "core/primitives/extended_admission.h"
#include "core/primitives/kernel_call.h"
#include "core/primitives/primitive_diagnostics.h"
#include "core/session/snapshots_kernel.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace fenk::core {
namespace {

constexpr std::string_view kDefaultSingerName = "Singer";

// A name the kernel counts as visible holds a byte that is neither a control
// byte nor white space.
std::int32_t nameVisible(std::string_view name) noexcept
{
    const bool visible = std::any_of(name.begin(), name.end(), [](char byte) {
        const auto value = static_cast<unsigned char>(byte);
        return value > 0x20 && value != 0x7F;
    });
    return visible ? 1 : 0;
}

FenkPlaxStateSinger singerRow(const Singer& singer) noexcept
{
    return FenkPlaxStateSinger{singer.id, nameVisible(singer.name)};
}

FenkPlaxStateEntry entryRow(std::int32_t id, std::int32_t singerId, bool songResolves,
                            double playedAt = 0) noexcept
{
    return FenkPlaxStateEntry{id, singerId, songResolves ? 1 : 0, 0, playedAt};
}

// The library has the song under its id with the same path, or its path.
bool songResolves(const Session& session, const Song& song) noexcept
{
    const Song* byId = session.findSong(song.id);
    return (byId != nullptr && byId->path == song.path) || session.findSongByPath(song.path) != nullptr;
}

void refuseCount(std::uint64_t count, std::uint64_t limit) noexcept
{
    recordPrimitiveFailure(PrimitiveTarget::SessionInvariant,
                           static_cast<std::uint32_t>(PrimitiveReason::BudgetExceeded), 0, count,
                           limit, count);
}

struct PreflightRows {
    std::vector<FenkPlaxStateSinger> singers;
    std::vector<FenkPlaxStateEntry> entries;
    std::vector<FenkPlaxStateEntry> history;
};

bool preflight(const PreflightRows& rows, bool hasCurrent, bool historyAbsent,
               std::int32_t nextSingerId, std::int32_t nextQueueEntryId,
               std::int32_t nextHistoryEntryId, const PlaybackState& playback)
{
    const std::size_t totalRows = rows.singers.size() + rows.entries.size() + rows.history.size();
    std::vector<std::int32_t> scratch(totalRows, 0);
    FenkPlaxVerdict verdict{};
    fenk_core_state_preflight(&verdict, rows.singers.data(), rows.singers.size(), rows.entries.data(),
                              rows.entries.size(), rows.history.data(), rows.history.size(),
                              hasCurrent ? 1u : 0u, historyAbsent ? 1u : 0u, nextSingerId,
                              nextQueueEntryId, nextHistoryEntryId, playback.musicVolume,
                              playback.status, scratch.data(), scratch.size());
    if (verdict.reason != 0) {
        detail::recordVerdict(PrimitiveTarget::SessionInvariant, verdict, totalRows);
        return false;
    }
    return true;
}

// Singers of a snapshot by id, for the restores' reference checks.
using SingerIndex = std::unordered_map<std::int32_t, const Singer*>;

// Cleans every name and indexes the singers; false for an empty cleaned
// name, an id below 1 or a repeated id. Sets `largestId` (0 for none).
bool cleanSingers(std::vector<Singer>& singers, SingerIndex& index, std::int32_t& largestId)
{
    index.reserve(singers.size());
    largestId = 0;
    for (Singer& singer : singers) {
        singer.name = detail::trimControlWhitespace(singer.name);
        if (singer.name.empty() || singer.id < 1 || !index.emplace(singer.id, &singer).second) {
            return false;
        }
        largestId = std::max(largestId, singer.id);
    }
    return true;
}

const Singer* singerIn(const SingerIndex& index, std::int32_t id) noexcept
{
    const auto found = index.find(id);
    return found == index.end() ? nullptr : found->second;
}

// Partners of a queue or current row inside a snapshot: filled slots first,
// each a snapshot singer other than the owner, no repeats.
bool snapshotPartnersAdmitted(std::int32_t ownerSingerId,
                              const std::array<std::int32_t, kMaxPerformancePartners>& partnerIds,
                              const SingerIndex& singers)
{
    std::array<PartnerFact, kMaxPerformancePartners> facts{};
    for (std::size_t slot = 0; slot < kMaxPerformancePartners; ++slot) {
        const std::int32_t id = partnerIds[slot];
        const Singer* partner = id == 0 ? nullptr : singerIn(singers, id);
        facts[slot].singerId = id;
        facts[slot].flags = partner ? 1 : 0;
        facts[slot].knownNameBytes = partner ? partner->name.size() : 0;
        facts[slot].storedNameBytes = 0;
    }
    return admitPerformancePartners(ownerSingerId, facts, PartnerAdmission::EventQueueOrCurrent);
}

// Names of an installed queue or current entry come from the snapshot's
// cleaned singers; empty slots have empty names.
void nameEntry(QueueEntry& entry, const SingerIndex& singers)
{
    entry.singer = singerIn(singers, entry.singerId)->name;
    for (std::size_t slot = 0; slot < kMaxPerformancePartners; ++slot) {
        const std::int32_t id = entry.partnerIds[slot];
        entry.partnerNames[slot] = id == 0 ? std::string() : singerIn(singers, id)->name;
    }
}

} // namespace

EventState Session::captureEventState() const
{
    EventState state;
    state.nextSingerId = m_nextSingerId;
    state.nextQueueEntryId = m_nextQueueEntryId;
    state.nextHistoryEntryId = m_nextHistoryEntryId;
    state.singers = m_singers;
    state.queue = m_queue;
    state.current = m_current;
    state.history = m_history;
    state.playback = playbackState();
    return state;
}

OperatorState Session::captureOperatorState() const
{
    const auto row = [](const QueueEntry& entry) {
        return OperatorQueueEntry{entry.id, entry.singerId, entry.song.id, entry.partnerIds};
    };
    OperatorState state;
    state.nextSingerId = m_nextSingerId;
    state.nextQueueEntryId = m_nextQueueEntryId;
    state.singers = m_singers;
    state.queue.reserve(m_queue.size());
    for (const QueueEntry& entry : m_queue) {
        state.queue.push_back(row(entry));
    }
    if (m_current) {
        state.current = row(*m_current);
    }
    return state;
}

bool admitEventInvariants(const Session& session, const EventState& state)
{
    if (state.singers.size() > kMaxSessionSingers) {
        refuseCount(state.singers.size(), kMaxSessionSingers);
        return false;
    }
    if (state.queue.size() > kMaxSessionQueueEntries) {
        refuseCount(state.queue.size(), kMaxSessionQueueEntries);
        return false;
    }
    if (state.history.size() > kMaxSessionHistoryEntries) {
        refuseCount(state.history.size(), kMaxSessionHistoryEntries);
        return false;
    }
    PreflightRows rows;
    rows.singers.reserve(state.singers.size());
    for (const Singer& singer : state.singers) {
        rows.singers.push_back(singerRow(singer));
    }
    rows.entries.reserve(state.queue.size() + 1);
    for (const QueueEntry& entry : state.queue) {
        rows.entries.push_back(entryRow(entry.id, entry.singerId, songResolves(session, entry.song)));
    }
    if (state.current) {
        const QueueEntry& entry = *state.current;
        rows.entries.push_back(entryRow(entry.id, entry.singerId, songResolves(session, entry.song)));
    }
    rows.history.reserve(state.history.size());
    for (const HistoryEntry& entry : state.history) {
        // A played song no longer in the library stays in the history unbound
        // as long as it can still be named.
        const bool resolves = songResolves(session, entry.song) ||
                              (!entry.song.path.empty() && !entry.song.title.empty());
        rows.history.push_back(entryRow(entry.id, entry.singerId, resolves, entry.playedAt));
    }
    return preflight(rows, state.current.has_value(), false, state.nextSingerId,
                     state.nextQueueEntryId, state.nextHistoryEntryId, state.playback);
}

bool admitOperatorInvariants(const Session& session, const OperatorState& state)
{
    if (state.singers.size() > kMaxSessionSingers) {
        refuseCount(state.singers.size(), kMaxSessionSingers);
        return false;
    }
    if (state.queue.size() > kMaxSessionQueueEntries) {
        refuseCount(state.queue.size(), kMaxSessionQueueEntries);
        return false;
    }
    PreflightRows rows;
    rows.singers.reserve(state.singers.size());
    for (const Singer& singer : state.singers) {
        rows.singers.push_back(singerRow(singer));
    }
    rows.entries.reserve(state.queue.size() + 1);
    for (const OperatorQueueEntry& row : state.queue) {
        rows.entries.push_back(entryRow(row.id, row.singerId, session.findSong(row.songId) != nullptr));
    }
    if (state.current) {
        const OperatorQueueEntry& row = *state.current;
        rows.entries.push_back(entryRow(row.id, row.singerId, session.findSong(row.songId) != nullptr));
    }
    // The history is not part of an operator snapshot, and the playback
    // status checked is the session's own: a restore never changes it.
    return preflight(rows, state.current.has_value(), true, state.nextSingerId,
                     state.nextQueueEntryId, 1, session.playbackState());
}

bool Session::restoreEventState(EventState state)
{
    ++m_singerRevision;
    ++m_queueRevision;
    ++m_historyRevision;
    if (!admitEventInvariants(*this, state)) {
        return false;
    }

    SingerIndex singers;
    std::int32_t largestSingerId = 0;
    if (!cleanSingers(state.singers, singers, largestSingerId) || state.nextSingerId <= largestSingerId) {
        return false;
    }

    // The library song with the same id and path, else the one with the
    // path; a snapshot's own archive identity stays when it still fits.
    const auto rebind = [this](Song& song) {
        const Song* byId = findSong(song.id);
        const Song* bound = byId != nullptr && byId->path == song.path ? byId : findSongByPath(song.path);
        if (bound == nullptr) {
            return false;
        }
        if (song.archiveIdentity && !detail::archiveIdentityAccepted(song, song.archiveIdentity)) {
            return false;
        }
        std::shared_ptr<const KaraokeZipIdentity> identity = std::move(song.archiveIdentity);
        song = *bound;
        if (identity) {
            song.archiveIdentity = std::move(identity);
        }
        return true;
    };

    std::unordered_set<std::int32_t> entryIds;
    entryIds.reserve(state.queue.size() + 1);
    std::int32_t largestEntryId = 0;
    const auto admitEntry = [&](QueueEntry& entry) {
        if (singerIn(singers, entry.singerId) == nullptr || entry.id < 1 ||
            !entryIds.insert(entry.id).second || !rebind(entry.song) ||
            !snapshotPartnersAdmitted(entry.singerId, entry.partnerIds, singers)) {
            return false;
        }
        nameEntry(entry, singers);
        largestEntryId = std::max(largestEntryId, entry.id);
        return true;
    };
    for (QueueEntry& entry : state.queue) {
        if (!admitEntry(entry)) {
            return false;
        }
    }
    // The shared id set also refuses a current entry with a queue entry's id.
    if (state.current && !admitEntry(*state.current)) {
        return false;
    }
    if (state.nextQueueEntryId <= largestEntryId) {
        return false;
    }

    std::unordered_set<std::int32_t> historyIds;
    historyIds.reserve(state.history.size());
    std::int32_t largestHistoryId = 0;
    for (HistoryEntry& entry : state.history) {
        std::array<PartnerFact, kMaxPerformancePartners> facts{};
        for (std::size_t slot = 0; slot < kMaxPerformancePartners; ++slot) {
            const std::int32_t id = entry.partnerIds[slot];
            const Singer* partner = id == 0 ? nullptr : singerIn(singers, id);
            facts[slot].singerId = id;
            facts[slot].flags = (partner ? 1 : 0) | (entry.partnerNames[slot].empty() ? 0 : 2);
            facts[slot].knownNameBytes = partner ? partner->name.size() : 0;
            facts[slot].storedNameBytes = entry.partnerNames[slot].size();
        }
        if (!admitPerformancePartners(entry.singerId, facts, PartnerAdmission::EventHistory)) {
            return false;
        }
        for (std::size_t slot = 0; slot < kMaxPerformancePartners; ++slot) {
            if (entry.partnerIds[slot] != 0 && entry.partnerNames[slot].empty()) {
                entry.partnerNames[slot] = singerIn(singers, entry.partnerIds[slot])->name;
            }
        }
        entry.singer = detail::trimControlWhitespace(entry.singer);
        if (entry.singer.empty()) {
            const Singer* singer = singerIn(singers, entry.singerId);
            entry.singer = singer ? singer->name : std::string(kDefaultSingerName);
        }
        if (entry.id < 1 || !historyIds.insert(entry.id).second || entry.singerId < 0 ||
            !std::isfinite(entry.playedAt) || entry.playedAt < 0) {
            return false;
        }
        if (!rebind(entry.song)) {
            if (entry.song.path.empty() || entry.song.title.empty()) {
                return false;
            }
            entry.song.id = 0;
        }
        largestHistoryId = std::max(largestHistoryId, entry.id);
    }

    const std::int32_t status = state.playback.status;
    const bool statusFits = status == kPlaybackStopped ||
                            ((status == kPlaybackPlaying || status == kPlaybackPaused) && state.current);
    if (state.nextHistoryEntryId <= largestHistoryId || !std::isfinite(state.playback.musicVolume) ||
        !statusFits) {
        return false;
    }

    m_singers = std::move(state.singers);
    m_queue = std::move(state.queue);
    m_current = std::move(state.current);
    m_history = std::move(state.history);
    m_nextSingerId = state.nextSingerId;
    m_nextQueueEntryId = state.nextQueueEntryId;
    m_nextHistoryEntryId = state.nextHistoryEntryId;
    m_status = status;
    m_musicVolume = std::clamp(state.playback.musicVolume, 0.0, 1.0);
    return true;
}

bool Session::restoreOperatorState(OperatorState state)
{
    ++m_singerRevision;
    ++m_queueRevision;
    if (!admitOperatorInvariants(*this, state)) {
        return false;
    }

    SingerIndex singers;
    std::int32_t largestSingerId = 0;
    if (!cleanSingers(state.singers, singers, largestSingerId)) {
        return false;
    }

    std::unordered_set<std::int32_t> entryIds;
    entryIds.reserve(state.queue.size() + 1);
    std::int32_t largestEntryId = 0;
    const auto build = [&](const OperatorQueueEntry& row) -> std::optional<QueueEntry> {
        const Song* song = findSong(row.songId);
        if (singerIn(singers, row.singerId) == nullptr || song == nullptr || row.id < 1 ||
            !entryIds.insert(row.id).second ||
            !snapshotPartnersAdmitted(row.singerId, row.partnerIds, singers)) {
            return std::nullopt;
        }
        QueueEntry entry;
        entry.id = row.id;
        entry.singerId = row.singerId;
        entry.song = *song;
        entry.partnerIds = row.partnerIds;
        nameEntry(entry, singers);
        largestEntryId = std::max(largestEntryId, row.id);
        return entry;
    };
    std::vector<QueueEntry> queue;
    queue.reserve(state.queue.size());
    for (const OperatorQueueEntry& row : state.queue) {
        std::optional<QueueEntry> entry = build(row);
        if (!entry) {
            return false;
        }
        queue.push_back(std::move(*entry));
    }
    std::optional<QueueEntry> current;
    if (state.current) {
        current = build(*state.current);
        if (!current) {
            return false;
        }
    }
    if (state.nextSingerId <= largestSingerId || state.nextQueueEntryId <= largestEntryId) {
        return false;
    }
    if (m_status != kPlaybackStopped && !current) {
        return false;
    }

    m_nextSingerId = std::max(m_nextSingerId, state.nextSingerId);
    m_nextQueueEntryId = std::max(m_nextQueueEntryId, state.nextQueueEntryId);
    m_singers = std::move(state.singers);
    m_queue = std::move(queue);
    m_current = std::move(current);
    return true;
}

} // namespace fenk::core
