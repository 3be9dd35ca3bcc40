// The event snapshot and archive identity family of the flat interface. A
// snapshot is made under the core's lock and is immutable afterwards, so its
// readers take no lock: the recovery writer's thread reads it while the GUI
// thread keeps changing the core.

#include "core/api/core_handle.h"
#include "core/zip/karaoke_zip.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using fenk::core::HistoryEntry;
using fenk::core::KaraokeZipIdentity;
using fenk::core::kMaxPerformancePartners;
using fenk::core::QueueEntry;
using fenk::core::Singer;

struct fenk_event_snapshot {
    std::vector<Singer> singers;
    std::vector<QueueEntry> queue;
    std::optional<QueueEntry> current;
    // Shared with the core's cache and with other snapshots; never changed.
    // A deque like the session's own, so that a copy needs no single block
    // for 100,000 entries.
    std::shared_ptr<const std::deque<HistoryEntry>> history;
};

struct fenk_archive_identity {
    std::shared_ptr<const KaraokeZipIdentity> identity;
};

namespace {

constexpr const char* kSnapshotFailed = "Could not capture event recovery snapshot";
// Member names of a restored identity; one byte more is read to find the end.
constexpr std::size_t kMaxArchiveMemberNameBytes = 1024;
constexpr unsigned kArchiveMembers = 2;

template <typename List>
auto rowAt(const List& list, int index) noexcept -> decltype(&list[0])
{
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
        return nullptr;
    }
    return &list[static_cast<std::size_t>(index)];
}

int rowCount(std::size_t size) noexcept
{
    return static_cast<int>(size);
}

template <typename Entry>
void fillEntry(const Entry& from, fenk_event_entry& to) noexcept
{
    to.id = from.id;
    to.singerId = from.singerId;
    to.singer = from.singer.c_str();
    to.song.songId = from.song.id;
    to.song.title = from.song.title.c_str();
    to.song.artist = from.song.artist.c_str();
    to.song.path = from.song.path.c_str();
    to.song.cdgPath = from.song.cdgPath.c_str();
    to.song.karaokeProvider = from.song.karaokeProvider.c_str();
}

// An empty slot has id 0 and no name; a name alone is a partner known only
// by name.
template <typename Entry>
int fillPartner(const Entry* entry, int slot, fenk_event_person* person) noexcept
{
    if (entry == nullptr || person == nullptr || static_cast<unsigned>(slot) >= kMaxPerformancePartners) {
        return 0;
    }
    const auto at = static_cast<std::size_t>(slot);
    if (entry->partnerIds[at] == 0 && entry->partnerNames[at].empty()) {
        return 0;
    }
    person->id = entry->partnerIds[at];
    person->name = entry->partnerNames[at].c_str();
    return 1;
}

int fillMember(const KaraokeZipIdentity* identity, int member, fenk_event_archive_member* record) noexcept
{
    if (identity == nullptr || record == nullptr || static_cast<unsigned>(member) >= kArchiveMembers) {
        return 0;
    }
    if (member == 0) {
        *record = fenk_event_archive_member{identity->audioName.c_str(), identity->audioCrc32, identity->audioSize};
    } else {
        *record = fenk_event_archive_member{identity->graphicsName.c_str(), identity->graphicsCrc32,
                                            identity->graphicsSize};
    }
    return 1;
}

template <typename Entry>
int fillEntryMember(const Entry* entry, int member, fenk_event_archive_member* record) noexcept
{
    return entry == nullptr ? 0 : fillMember(entry->song.archiveIdentity.get(), member, record);
}

const std::deque<HistoryEntry>* historyOf(const fenk_event_snapshot* snapshot) noexcept
{
    return snapshot == nullptr ? nullptr : snapshot->history.get();
}

const HistoryEntry* historyAt(const fenk_event_snapshot* snapshot, int index) noexcept
{
    const std::deque<HistoryEntry>* history = historyOf(snapshot);
    return history == nullptr ? nullptr : rowAt(*history, index);
}

const QueueEntry* queueAt(const fenk_event_snapshot* snapshot, int index) noexcept
{
    return snapshot == nullptr ? nullptr : rowAt(snapshot->queue, index);
}

const QueueEntry* currentOf(const fenk_event_snapshot* snapshot) noexcept
{
    return snapshot == nullptr || !snapshot->current ? nullptr : &*snapshot->current;
}

std::optional<std::string_view> memberName(const fenk_event_archive_member* record) noexcept
{
    if (record == nullptr || record->name == nullptr) {
        return std::nullopt;
    }
    const std::optional<std::string_view> name =
        fenk::core::detail::bounded_c_string(record->name, kMaxArchiveMemberNameBytes);
    if (!name || name->empty()) {
        return std::nullopt;
    }
    return name;
}

// Empty unless both records hold a name of 1 to 1024 bytes; the session
// refuses an empty identity, so a bad record ends in a refused restore.
std::shared_ptr<const KaraokeZipIdentity> archiveIdentityFromRows(const fenk_event_archive_member* audio,
                                                                  const fenk_event_archive_member* graphics)
{
    const std::optional<std::string_view> audioName = memberName(audio);
    const std::optional<std::string_view> graphicsName = memberName(graphics);
    if (!audioName || !graphicsName) {
        return nullptr;
    }
    auto identity = std::make_shared<KaraokeZipIdentity>();
    identity->audioName = *audioName;
    identity->audioCrc32 = audio->crc32;
    identity->audioSize = audio->bytes;
    identity->graphicsName = *graphicsName;
    identity->graphicsCrc32 = graphics->crc32;
    identity->graphicsSize = graphics->bytes;
    return identity;
}

template <typename Body>
int restoreCall(fenk_core* core, Body&& body) noexcept
{
    if (core == nullptr) {
        return 0;
    }
    try {
        std::lock_guard lock(core->apiMutex);
        return body(*core) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

} // namespace

extern "C" {

fenk_event_snapshot* fenk_event_snapshot_create(fenk_core* core)
{
    if (core == nullptr) {
        return nullptr;
    }
    try {
        std::lock_guard lock(core->apiMutex);
        try {
            auto snapshot = std::make_unique<fenk_event_snapshot>();
            const fenk::core::Session& session = core->session;
            snapshot->singers.assign(session.singers().begin(), session.singers().end());
            snapshot->queue.assign(session.queue().begin(), session.queue().end());
            if (session.current() != nullptr) {
                snapshot->current = *session.current();
            }
            const std::uint64_t revision = session.historyRevision();
            if (!core->historyCache || core->historyCacheRevision != revision) {
                // The older copy lives on in the snapshots that hold it.
                core->historyCache = std::make_shared<const std::deque<HistoryEntry>>(
                    session.history().begin(), session.history().end());
                core->historyCacheRevision = revision;
            }
            snapshot->history = core->historyCache;
            return snapshot.release();
        } catch (...) {
            core->lastError = kSnapshotFailed;
            return nullptr;
        }
    } catch (...) {
        return nullptr;
    }
}

void fenk_event_snapshot_destroy(fenk_event_snapshot* snapshot)
{
    delete snapshot;
}

int fenk_event_snapshot_singer_count(const fenk_event_snapshot* snapshot)
{
    return snapshot == nullptr ? 0 : rowCount(snapshot->singers.size());
}

int fenk_event_snapshot_queue_count(const fenk_event_snapshot* snapshot)
{
    return snapshot == nullptr ? 0 : rowCount(snapshot->queue.size());
}

int fenk_event_snapshot_history_count(const fenk_event_snapshot* snapshot)
{
    const std::deque<HistoryEntry>* history = historyOf(snapshot);
    return history == nullptr ? 0 : rowCount(history->size());
}

int fenk_event_snapshot_singer(const fenk_event_snapshot* snapshot, int index, fenk_event_person* person)
{
    const Singer* singer = snapshot == nullptr ? nullptr : rowAt(snapshot->singers, index);
    if (singer == nullptr || person == nullptr) {
        return 0;
    }
    person->id = singer->id;
    person->name = singer->name.c_str();
    return 1;
}

int fenk_event_snapshot_queue(const fenk_event_snapshot* snapshot, int index, fenk_event_entry* entry)
{
    const QueueEntry* row = queueAt(snapshot, index);
    if (row == nullptr || entry == nullptr) {
        return 0;
    }
    fillEntry(*row, *entry);
    return 1;
}

int fenk_event_snapshot_current(const fenk_event_snapshot* snapshot, fenk_event_entry* entry)
{
    const QueueEntry* row = currentOf(snapshot);
    if (row == nullptr || entry == nullptr) {
        return 0;
    }
    fillEntry(*row, *entry);
    return 1;
}

int fenk_event_snapshot_history(const fenk_event_snapshot* snapshot, int index, fenk_event_entry* entry)
{
    const HistoryEntry* row = historyAt(snapshot, index);
    if (row == nullptr || entry == nullptr) {
        return 0;
    }
    fillEntry(*row, *entry);
    entry->playedAt = row->playedAt;
    return 1;
}

int fenk_event_snapshot_queue_partner(const fenk_event_snapshot* snapshot, int index, int slot,
                                      fenk_event_person* person)
{
    return fillPartner(queueAt(snapshot, index), slot, person);
}

int fenk_event_snapshot_current_partner(const fenk_event_snapshot* snapshot, int slot, fenk_event_person* person)
{
    return fillPartner(currentOf(snapshot), slot, person);
}

int fenk_event_snapshot_history_partner(const fenk_event_snapshot* snapshot, int index, int slot,
                                        fenk_event_person* person)
{
    return fillPartner(historyAt(snapshot, index), slot, person);
}

int fenk_event_snapshot_queue_archive_member(const fenk_event_snapshot* snapshot, int index, int member,
                                             fenk_event_archive_member* record)
{
    return fillEntryMember(queueAt(snapshot, index), member, record);
}

int fenk_event_snapshot_current_archive_member(const fenk_event_snapshot* snapshot, int member,
                                               fenk_event_archive_member* record)
{
    return fillEntryMember(currentOf(snapshot), member, record);
}

int fenk_event_snapshot_history_archive_member(const fenk_event_snapshot* snapshot, int index, int member,
                                               fenk_event_archive_member* record)
{
    return fillEntryMember(historyAt(snapshot, index), member, record);
}

fenk_archive_identity* fenk_current_archive_identity_create(fenk_core* core)
{
    if (core == nullptr) {
        return nullptr;
    }
    try {
        std::lock_guard lock(core->apiMutex);
        const QueueEntry* current = core->session.current();
        if (current == nullptr || !current->song.archiveIdentity) {
            return nullptr;
        }
        return new fenk_archive_identity{current->song.archiveIdentity};
    } catch (...) {
        return nullptr;
    }
}

int fenk_archive_identity_member(const fenk_archive_identity* identity, int member,
                                 fenk_event_archive_member* record)
{
    return identity == nullptr ? 0 : fillMember(identity->identity.get(), member, record);
}

void fenk_archive_identity_destroy(fenk_archive_identity* identity)
{
    delete identity;
}

int fenk_restore_queued_archive_identity(fenk_core* core, int entryId, const fenk_event_archive_member* audio,
                                         const fenk_event_archive_member* graphics)
{
    return restoreCall(core, [&](fenk_core& c) {
        return c.session.restoreQueuedArchiveIdentity(entryId, archiveIdentityFromRows(audio, graphics));
    });
}

int fenk_restore_current_archive_identity(fenk_core* core, const fenk_event_archive_member* audio,
                                          const fenk_event_archive_member* graphics)
{
    return restoreCall(core, [&](fenk_core& c) {
        return c.session.restoreCurrentArchiveIdentity(archiveIdentityFromRows(audio, graphics));
    });
}

int fenk_restore_history_archive_identity(fenk_core* core, int historyIndex,
                                          const fenk_event_archive_member* audio,
                                          const fenk_event_archive_member* graphics)
{
    return restoreCall(core, [&](fenk_core& c) {
        const HistoryEntry* entry = rowAt(c.session.history(), historyIndex);
        if (entry == nullptr) {
            return false;
        }
        return c.session.restoreHistoryArchiveIdentity(entry->id, archiveIdentityFromRows(audio, graphics));
    });
}

} // extern "C"
