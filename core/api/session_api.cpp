// The session family of the flat interface: thin frames around one Session
// operation or one read of Session state each. Mutators drop the message of
// a caught exception; only a refused name text is left for fenk_last_error.

#include "core/api/core_handle.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

using fenk::core::detail::coreCall;

namespace {

using fenk::core::HistoryEntry;
using fenk::core::kMaxPerformancePartnerNameBytes;
using fenk::core::kMaxPerformancePartners;
using fenk::core::QueueEntry;
using fenk::core::Session;
using fenk::core::Singer;
using fenk::core::detail::bounded_c_string;
using fenk::core::detail::kCoreTextLimitBytes;
using fenk::core::detail::kNeutralText;
using fenk::core::detail::kTextInputRefused;
using fenk::core::detail::store_core_string;

template <typename Body>
void sessionDo(fenk_core* core, Body&& body) noexcept
{
    if (core == nullptr) {
        return;
    }
    try {
        std::lock_guard lock(core->apiMutex);
        body(core->session);
    } catch (...) {
    }
}

template <typename List>
auto elementAt(const List& list, int index) noexcept -> decltype(&list[0])
{
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
        return nullptr;
    }
    return &list[static_cast<std::size_t>(index)];
}

// Negative slots fail too.
bool slotInRange(int slot) noexcept
{
    return static_cast<unsigned>(slot) < kMaxPerformancePartners;
}

// Partner id lists: 0..4 ids, a null array only with no ids.
bool partnerListAccepted(const int* ids, int count) noexcept
{
    return static_cast<unsigned>(count) <= kMaxPerformancePartners && (ids != nullptr || count == 0);
}

std::span<const std::int32_t> partnerList(const int* ids, int count) noexcept
{
    return count == 0 ? std::span<const std::int32_t>() : std::span(ids, static_cast<std::size_t>(count));
}

// Reads a name by the bounded text rule; a refused one leaves its text for
// fenk_last_error and gives 0 without calling the Session.
template <typename Body>
int withName(fenk_core& core, const char* name, Body&& body)
{
    const std::optional<std::string_view> text = bounded_c_string(name, kCoreTextLimitBytes);
    if (!text) {
        core.lastError = kTextInputRefused;
        return 0;
    }
    return body(*text);
}

int count(fenk_core* core, std::size_t (*size)(const Session&)) noexcept
{
    return coreCall(core, 0, [&](fenk_core& c) { return static_cast<int>(size(c.session)); });
}

template <typename Pick>
int queueInt(fenk_core* core, int index, Pick pick) noexcept
{
    return coreCall(core, 0, [&](fenk_core& c) {
        const QueueEntry* entry = elementAt(c.session.queue(), index);
        return entry ? static_cast<int>(pick(*entry)) : 0;
    });
}

template <typename Pick>
const char* queueText(fenk_core* core, int index, Pick pick) noexcept
{
    return coreCall(core, kNeutralText, [&](fenk_core& c) {
        const QueueEntry* entry = elementAt(c.session.queue(), index);
        return entry ? store_core_string(pick(*entry)) : kNeutralText;
    });
}

template <typename Pick>
int currentInt(fenk_core* core, Pick pick) noexcept
{
    return coreCall(core, 0, [&](fenk_core& c) {
        const QueueEntry* entry = c.session.current();
        return entry ? static_cast<int>(pick(*entry)) : 0;
    });
}

template <typename Pick>
const char* currentText(fenk_core* core, Pick pick) noexcept
{
    return coreCall(core, kNeutralText, [&](fenk_core& c) {
        const QueueEntry* entry = c.session.current();
        return entry ? store_core_string(pick(*entry)) : kNeutralText;
    });
}

template <typename Pick>
int historyInt(fenk_core* core, int index, Pick pick) noexcept
{
    return coreCall(core, 0, [&](fenk_core& c) {
        const HistoryEntry* entry = elementAt(c.session.history(), index);
        return entry ? static_cast<int>(pick(*entry)) : 0;
    });
}

template <typename Pick>
const char* historyText(fenk_core* core, int index, Pick pick) noexcept
{
    return coreCall(core, kNeutralText, [&](fenk_core& c) {
        const HistoryEntry* entry = elementAt(c.session.history(), index);
        return entry ? store_core_string(pick(*entry)) : kNeutralText;
    });
}

int flag(bool value) noexcept
{
    return value ? 1 : 0;
}

} // namespace

extern "C" {

// Singers ---------------------------------------------------------------------

int fenk_singer_count(fenk_core* core)
{
    return count(core, [](const Session& s) { return s.singers().size(); });
}

int fenk_singer_id(fenk_core* core, int index)
{
    return coreCall(core, 0, [&](fenk_core& c) {
        const Singer* singer = elementAt(c.session.singers(), index);
        return singer ? singer->id : 0;
    });
}

const char* fenk_singer_name(fenk_core* core, int index)
{
    return coreCall(core, kNeutralText, [&](fenk_core& c) {
        const Singer* singer = elementAt(c.session.singers(), index);
        return singer ? store_core_string(singer->name) : kNeutralText;
    });
}

int fenk_add_singer(fenk_core* core, const char* name)
{
    return coreCall(core, 0, [&](fenk_core& c) {
        return withName(c, name, [&](std::string_view text) { return c.session.addSinger(text); });
    });
}

int fenk_update_singer(fenk_core* core, int singerId, const char* name)
{
    return coreCall(core, 0, [&](fenk_core& c) {
        return withName(c, name, [&](std::string_view text) { return flag(c.session.updateSinger(singerId, text)); });
    });
}

int fenk_delete_singer(fenk_core* core, int singerId)
{
    return coreCall(core, 0, [&](fenk_core& c) { return flag(c.session.deleteSinger(singerId)); });
}

int fenk_move_singer_before(fenk_core* core, int singerId, int beforeSingerId)
{
    return coreCall(core, 0, [&](fenk_core& c) { return flag(c.session.moveSingerBefore(singerId, beforeSingerId)); });
}

// Queue -----------------------------------------------------------------------

int fenk_queue_count(fenk_core* core)
{
    return count(core, [](const Session& s) { return s.queue().size(); });
}

int fenk_queue_id(fenk_core* core, int index)
{
    return queueInt(core, index, [](const QueueEntry& e) { return e.id; });
}

int fenk_queue_singer_id(fenk_core* core, int index)
{
    return queueInt(core, index, [](const QueueEntry& e) { return e.singerId; });
}

int fenk_queue_song_id(fenk_core* core, int index)
{
    return queueInt(core, index, [](const QueueEntry& e) { return e.song.id; });
}

const char* fenk_queue_singer(fenk_core* core, int index)
{
    return queueText(core, index, [](const QueueEntry& e) -> const std::string& { return e.singer; });
}

const char* fenk_queue_title(fenk_core* core, int index)
{
    return queueText(core, index, [](const QueueEntry& e) -> const std::string& { return e.song.title; });
}

const char* fenk_queue_artist(fenk_core* core, int index)
{
    return queueText(core, index, [](const QueueEntry& e) -> const std::string& { return e.song.artist; });
}

const char* fenk_queue_path(fenk_core* core, int index)
{
    return queueText(core, index, [](const QueueEntry& e) -> const std::string& { return e.song.path; });
}

const char* fenk_queue_cdg_path(fenk_core* core, int index)
{
    return queueText(core, index, [](const QueueEntry& e) -> const std::string& { return e.song.cdgPath; });
}

const char* fenk_queue_provider(fenk_core* core, int index)
{
    return queueText(core, index, [](const QueueEntry& e) -> const std::string& { return e.song.karaokeProvider; });
}

int fenk_queue_partner_id(fenk_core* core, int index, int slot)
{
    if (!slotInRange(slot)) {
        return 0;
    }
    return queueInt(core, index, [slot](const QueueEntry& e) { return e.partnerIds[static_cast<std::size_t>(slot)]; });
}

const char* fenk_queue_partner_name(fenk_core* core, int index, int slot)
{
    if (!slotInRange(slot)) {
        return kNeutralText;
    }
    return queueText(core, index, [slot](const QueueEntry& e) -> const std::string& {
        return e.partnerNames[static_cast<std::size_t>(slot)];
    });
}

int fenk_enqueue(fenk_core* core, int songId, const char* singerName)
{
    return coreCall(core, 0, [&](fenk_core& c) {
        return withName(c, singerName, [&](std::string_view text) { return c.session.enqueue(songId, text); });
    });
}

int fenk_enqueue_for_singer(fenk_core* core, int songId, int singerId)
{
    return coreCall(core, 0, [&](fenk_core& c) { return c.session.enqueueForSinger(songId, singerId); });
}

int fenk_remove_queued_entry(fenk_core* core, int entryId)
{
    return coreCall(core, 0, [&](fenk_core& c) { return flag(c.session.removeQueuedEntry(entryId)); });
}

int fenk_move_queued_entry(fenk_core* core, int entryId, int direction)
{
    return coreCall(core, 0, [&](fenk_core& c) { return flag(c.session.moveQueuedEntry(entryId, direction)); });
}

int fenk_move_queued_entry_to_top(fenk_core* core, int entryId)
{
    return coreCall(core, 0, [&](fenk_core& c) { return flag(c.session.moveQueuedEntryToTop(entryId)); });
}

int fenk_move_queued_entry_to_singer_before(fenk_core* core, int entryId, int singerId, int beforeEntryId)
{
    return coreCall(core, 0, [&](fenk_core& c) {
        return flag(c.session.moveQueuedEntryToSingerBefore(entryId, singerId, beforeEntryId));
    });
}

int fenk_set_queued_entry_partners(fenk_core* core, int entryId, const int* partnerIds, int count)
{
    if (!partnerListAccepted(partnerIds, count)) {
        return 0;
    }
    return coreCall(core, 0, [&](fenk_core& c) {
        return flag(c.session.setQueuedEntryPartners(entryId, partnerList(partnerIds, count)));
    });
}

void fenk_clear_queue(fenk_core* core)
{
    sessionDo(core, [](Session& s) { s.clearQueue(); });
}

// Current entry -----------------------------------------------------------------

int fenk_current_singer_id(fenk_core* core)
{
    return currentInt(core, [](const QueueEntry& e) { return e.singerId; });
}

int fenk_current_song_id(fenk_core* core)
{
    return currentInt(core, [](const QueueEntry& e) { return e.song.id; });
}

const char* fenk_current_singer(fenk_core* core)
{
    return currentText(core, [](const QueueEntry& e) -> const std::string& { return e.singer; });
}

const char* fenk_current_title(fenk_core* core)
{
    return currentText(core, [](const QueueEntry& e) -> const std::string& { return e.song.title; });
}

const char* fenk_current_artist(fenk_core* core)
{
    return currentText(core, [](const QueueEntry& e) -> const std::string& { return e.song.artist; });
}

const char* fenk_current_path(fenk_core* core)
{
    return currentText(core, [](const QueueEntry& e) -> const std::string& { return e.song.path; });
}

const char* fenk_current_cdg_path(fenk_core* core)
{
    return currentText(core, [](const QueueEntry& e) -> const std::string& { return e.song.cdgPath; });
}

const char* fenk_current_provider(fenk_core* core)
{
    return currentText(core, [](const QueueEntry& e) -> const std::string& { return e.song.karaokeProvider; });
}

int fenk_current_partner_id(fenk_core* core, int slot)
{
    if (!slotInRange(slot)) {
        return 0;
    }
    return currentInt(core, [slot](const QueueEntry& e) { return e.partnerIds[static_cast<std::size_t>(slot)]; });
}

const char* fenk_current_partner_name(fenk_core* core, int slot)
{
    if (!slotInRange(slot)) {
        return kNeutralText;
    }
    return currentText(core, [slot](const QueueEntry& e) -> const std::string& {
        return e.partnerNames[static_cast<std::size_t>(slot)];
    });
}

int fenk_activate_queued_entry(fenk_core* core, int entryId)
{
    return coreCall(core, 0, [&](fenk_core& c) { return flag(c.session.activateQueuedEntry(entryId)); });
}

int fenk_advance(fenk_core* core)
{
    return coreCall(core, 0, [](fenk_core& c) { return flag(c.session.advance()); });
}

int fenk_advance_for_singer(fenk_core* core, int singerId)
{
    return coreCall(core, 0, [&](fenk_core& c) { return flag(c.session.advanceForSinger(singerId)); });
}

int fenk_previous(fenk_core* core)
{
    return coreCall(core, 0, [](fenk_core& c) { return flag(c.session.previous()); });
}

int fenk_replay_history_entry(fenk_core* core, int historyEntryId, int singerId)
{
    return coreCall(core, 0, [&](fenk_core& c) { return flag(c.session.replayHistoryEntry(historyEntryId, singerId)); });
}

int fenk_restore_current(fenk_core* core, int songId, int singerId)
{
    return coreCall(core, 0, [&](fenk_core& c) { return flag(c.session.restoreCurrent(songId, singerId)); });
}

int fenk_restore_current_partners(fenk_core* core, const int* partnerIds, int count)
{
    if (!partnerListAccepted(partnerIds, count)) {
        return 0;
    }
    return coreCall(core, 0, [&](fenk_core& c) {
        return flag(c.session.restoreCurrentPartners(partnerList(partnerIds, count)));
    });
}

void fenk_clear_current(fenk_core* core)
{
    sessionDo(core, [](Session& s) { s.clearCurrent(); });
}

// History ---------------------------------------------------------------------

int fenk_history_count(fenk_core* core)
{
    return count(core, [](const Session& s) { return s.history().size(); });
}

int fenk_history_id(fenk_core* core, int index)
{
    return historyInt(core, index, [](const HistoryEntry& e) { return e.id; });
}

int fenk_history_singer_id(fenk_core* core, int index)
{
    return historyInt(core, index, [](const HistoryEntry& e) { return e.singerId; });
}

int fenk_history_song_id(fenk_core* core, int index)
{
    return historyInt(core, index, [](const HistoryEntry& e) { return e.song.id; });
}

double fenk_history_played_at(fenk_core* core, int index)
{
    return coreCall(core, 0.0, [&](fenk_core& c) {
        const HistoryEntry* entry = elementAt(c.session.history(), index);
        return entry ? entry->playedAt : 0.0;
    });
}

const char* fenk_history_singer(fenk_core* core, int index)
{
    return historyText(core, index, [](const HistoryEntry& e) -> const std::string& { return e.singer; });
}

const char* fenk_history_title(fenk_core* core, int index)
{
    return historyText(core, index, [](const HistoryEntry& e) -> const std::string& { return e.song.title; });
}

const char* fenk_history_artist(fenk_core* core, int index)
{
    return historyText(core, index, [](const HistoryEntry& e) -> const std::string& { return e.song.artist; });
}

const char* fenk_history_path(fenk_core* core, int index)
{
    return historyText(core, index, [](const HistoryEntry& e) -> const std::string& { return e.song.path; });
}

const char* fenk_history_cdg_path(fenk_core* core, int index)
{
    return historyText(core, index, [](const HistoryEntry& e) -> const std::string& { return e.song.cdgPath; });
}

const char* fenk_history_provider(fenk_core* core, int index)
{
    return historyText(core, index, [](const HistoryEntry& e) -> const std::string& { return e.song.karaokeProvider; });
}

int fenk_history_partner_id(fenk_core* core, int index, int slot)
{
    if (!slotInRange(slot)) {
        return 0;
    }
    return historyInt(core, index, [slot](const HistoryEntry& e) { return e.partnerIds[static_cast<std::size_t>(slot)]; });
}

const char* fenk_history_partner_name(fenk_core* core, int index, int slot)
{
    if (!slotInRange(slot)) {
        return kNeutralText;
    }
    return historyText(core, index, [slot](const HistoryEntry& e) -> const std::string& {
        return e.partnerNames[static_cast<std::size_t>(slot)];
    });
}

int fenk_restore_history_entry(fenk_core* core, int songId, int singerId, const char* singerName, double playedAt)
{
    return coreCall(core, 0, [&](fenk_core& c) {
        return withName(c, singerName, [&](std::string_view text) {
            return flag(c.session.restoreHistoryEntry(songId, singerId, text, playedAt));
        });
    });
}

int fenk_restore_history_partners(fenk_core* core, int index, const fenk_event_person* partners, int count)
{
    if (static_cast<unsigned>(count) > kMaxPerformancePartners || (partners == nullptr && count > 0)) {
        return 0;
    }
    return coreCall(core, 0, [&](fenk_core& c) {
        const HistoryEntry* entry = elementAt(c.session.history(), index);
        if (entry == nullptr) {
            return 0;
        }
        std::array<Singer, kMaxPerformancePartners> people;
        for (std::size_t slot = 0; slot < static_cast<std::size_t>(count); ++slot) {
            // One bad name refuses the whole list before the Session sees it.
            const std::optional<std::string_view> name =
                partners[slot].name == nullptr
                    ? std::nullopt
                    : bounded_c_string(partners[slot].name, kMaxPerformancePartnerNameBytes);
            if (!name || name->empty()) {
                return 0;
            }
            people[slot] = Singer{partners[slot].id, std::string(*name)};
        }
        return flag(c.session.restoreHistoryPartners(
            entry->id, std::span<const Singer>(people.data(), static_cast<std::size_t>(count))));
    });
}

// Event, playback and revisions ---------------------------------------------------

void fenk_reset_event(fenk_core* core)
{
    sessionDo(core, [](Session& s) { s.resetEvent(); });
}

int fenk_play(fenk_core* core)
{
    return coreCall(core, 0, [](fenk_core& c) { return flag(c.session.play()); });
}

void fenk_pause(fenk_core* core)
{
    sessionDo(core, [](Session& s) { s.pause(); });
}

void fenk_stop(fenk_core* core)
{
    sessionDo(core, [](Session& s) { s.stop(); });
}

const char* fenk_playback_status(fenk_core* core)
{
    return coreCall(core, "stopped", [](fenk_core& c) {
        switch (c.session.playbackState().status) {
        case fenk::core::kPlaybackPlaying:
            return "playing";
        case fenk::core::kPlaybackPaused:
            return "paused";
        default:
            return "stopped";
        }
    });
}

double fenk_music_volume(fenk_core* core)
{
    return coreCall(core, 0.0, [](fenk_core& c) { return c.session.playbackState().musicVolume; });
}

void fenk_set_music_volume(fenk_core* core, double volume)
{
    sessionDo(core, [volume](Session& s) { s.setMusicVolume(volume); });
}

std::uint64_t fenk_singer_revision(fenk_core* core)
{
    return coreCall<std::uint64_t>(core, 0, [](fenk_core& c) { return c.session.singerRevision(); });
}

std::uint64_t fenk_queue_revision(fenk_core* core)
{
    return coreCall<std::uint64_t>(core, 0, [](fenk_core& c) { return c.session.queueRevision(); });
}

std::uint64_t fenk_history_revision(fenk_core* core)
{
    return coreCall<std::uint64_t>(core, 0, [](fenk_core& c) { return c.session.historyRevision(); });
}

} // extern "C"
