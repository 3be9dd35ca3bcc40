#pragma once

// The karaoke event held in memory: the song library with its id and path
// indexes, the singers in rotation order, one queue of performances shared by
// every singer, the performance on stage, the history of played
// performances, the playback status and the music volume.
//
// A plain value-holding object with no lock and no thread of its own: its
// owner serialises every call. Refusals are results (0 for an id, false
// otherwise) that change nothing but the revision counters some operations
// bump before their checks; exceptions are allocation failures and the few
// length errors named below. All text is UTF-8 held in byte strings and is
// never validated here.

#include "core/media/media_index_cache.h"
#include "core/media/song.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fenk::core {

struct KaraokeZipIdentity;
struct EventState;
struct OperatorState;

// Caps of one event. The singer and queue caps keep a show's rotation views
// and snapshots bounded; the history keeps only its newest entries.
inline constexpr std::size_t kMaxSessionSingers = 10000;
// The current entry is not counted.
inline constexpr std::size_t kMaxSessionQueueEntries = 100000;
inline constexpr std::size_t kMaxSessionHistoryEntries = 100000;
inline constexpr std::size_t kMaxPerformancePartners = 4;
inline constexpr std::uint64_t kMaxPerformancePartnerNameBytes = 1024;
// Ids are 1..kMaxSessionId; a counter above it is exhausted, never wrapped.
inline constexpr std::int32_t kMaxSessionId = 2147483646;

// Playback status values. Stored in event documents: never renumber.
inline constexpr std::int32_t kPlaybackStopped = 0;
inline constexpr std::int32_t kPlaybackPlaying = 1;
inline constexpr std::int32_t kPlaybackPaused = 2;

inline constexpr double kDefaultMusicVolume = 0.85;

struct Singer {
    std::int32_t id = 0;
    std::string name;
};

// A queued performance or the one on stage. Partner slots are filled from
// the front; an empty slot has id 0 and an empty name.
struct QueueEntry {
    // Queue entries and the current entry draw from one counter.
    std::int32_t id = 0;
    std::int32_t singerId = 0;
    Song song;
    // The singer's name as it was last set.
    std::string singer;
    std::array<std::int32_t, kMaxPerformancePartners> partnerIds{};
    std::array<std::string, kMaxPerformancePartners> partnerNames;
};

// A played performance. It keeps the names it had when played; `singerId`
// may name a deleted singer or be 0, a partner slot may hold a name with id
// 0, and `song.id` is 0 when the song is no longer in the library.
struct HistoryEntry {
    std::int32_t id = 0;
    std::int32_t singerId = 0;
    Song song;
    std::string singer;
    // Wall-clock seconds since the Unix epoch, with a fraction.
    double playedAt = 0;
    std::array<std::int32_t, kMaxPerformancePartners> partnerIds{};
    std::array<std::string, kMaxPerformancePartners> partnerNames;
};

struct PlaybackState {
    std::int32_t status = kPlaybackStopped;
    // 0 to 1.
    double musicVolume = kDefaultMusicVolume;
};

class Session {
public:
    // Revisions start at 1 and only grow. Callers compare them with the
    // values they saw last to decide what to refresh; a bump does not prove
    // a change.
    std::uint64_t singerRevision() const noexcept { return m_singerRevision; }
    // Queue and current-entry changes, the playback status included.
    std::uint64_t queueRevision() const noexcept { return m_queueRevision; }
    std::uint64_t historyRevision() const noexcept { return m_historyRevision; }

    std::int32_t nextSongId() const noexcept { return m_nextSongId; }
    std::int32_t nextSingerId() const noexcept { return m_nextSingerId; }
    std::int32_t nextQueueEntryId() const noexcept { return m_nextQueueEntryId; }
    std::int32_t nextHistoryEntryId() const noexcept { return m_nextHistoryEntryId; }

    // Library ------------------------------------------------------------

    // In library order.
    std::span<const Song> songs() const noexcept { return m_songs; }
    // Library songs whose karaoke provider is not empty.
    std::uint64_t providerSongCount() const noexcept { return m_providerSongCount; }
    // Logarithmic through the id index; null when absent.
    const Song* findSong(std::int32_t songId) const noexcept;
    // Exact byte comparison, logarithmic through the path index.
    const Song* findSongByPath(std::string_view path) const noexcept;

    // Adds the song, or updates the library song with its path (keeping that
    // song's id and place; the given id is ignored). 0 for an empty path, a
    // provider code the normaliser rejects, or an exhausted id counter.
    // Throws std::length_error "Media library is too large" when the library
    // cannot grow, leaving it unchanged.
    std::int32_t addSong(Song song);
    // Builds the song from the media file at `path` (title, artist, format,
    // CD+G companion, provider and archive identity); a non-empty title
    // replaces the file's names with the given title, artist and format, and
    // otherwise a non-empty format replaces only the format. Passes on the
    // song builder's exceptions.
    std::int32_t addSong(std::string_view path, std::string_view title, std::string_view artist,
                         std::string_view format);
    // Copies of the songs whose file name holds every word of the query, in
    // library order, at most `limit` (0: no limit); an empty query matches all.
    std::vector<Song> search(std::string_view query, std::uint64_t limit) const;

    // Library replacement ---------------------------------------------------

    // Installs `songs` as the library, keeping the singers, queue, current
    // entry and history: a path that stays keeps its song id, later copies of
    // one path replace the first in its place, empty paths are skipped, and
    // every entry is bound again by path (queue entries whose song left are
    // removed, a current entry whose song left is dropped and playback
    // stopped, history entries whose song left stay unbound). Bumps all three
    // revisions. On a refusal or an exception the library and the event are
    // put back as they were: throws std::overflow_error "Song identity space
    // is exhausted" when a new path finds no id left, std::runtime_error
    // "Library replacement leaves the event failing its state invariants"
    // when a played song that leaves has no title to stay in the history by.
    void replaceLibrary(std::vector<Song> songs);
    // A replacement library made ready apart from any session: each path
    // once (first place, last fields), empty paths dropped, with its path
    // index and provider count. Staging is most of a replacement's work and
    // reads nothing of the session, so a caller that guards the session with
    // a lock stages first and holds the lock only to install.
    struct StagedLibrary {
        std::vector<Song> songs;
        std::vector<std::size_t> pathIndex;
        std::uint64_t providerSongCount = 0;
    };
    static StagedLibrary stageLibrary(std::vector<Song> songs);
    // Throws the empty-scan refusal when a scan found nothing while the
    // library holds songs.
    void refuseEmptyScan(std::size_t found) const;
    // replaceLibrary for a staged library, with its rules and exceptions.
    // Returns the songs it replaced, so that the caller can free them after
    // letting go of its lock.
    std::vector<Song> installStagedLibrary(StagedLibrary staged);
    // Adds the songs of the media folder to the library as one replacement
    // (known paths are updated in place) and returns how many the scan found;
    // nothing changes when it found none. Throws std::length_error "Media
    // folder contains too many songs" or "Additive media library is too
    // large", the replacement's refusals and the scan's own errors.
    std::int32_t scanFolder(std::string_view folder);
    // Replaces the library with the songs of the media folder; returns how
    // many the scan found. A scan that finds nothing while the library holds
    // songs (a drive not mounted) throws std::runtime_error "Media folder
    // holds no songs; the present library is kept" and changes nothing.
    std::int32_t replaceLibraryFromFolder(std::string_view folder);
    // Replaces the library with the media index of the folder (loaded from
    // the cache file or rebuilt, as the mode says) and returns the library
    // size; `rebuilt`, when given, tells whether the index was rebuilt. The
    // empty-scan refusal of replaceLibraryFromFolder applies.
    std::int32_t loadOrRebuildIndexedFolder(std::string_view mediaRoot, std::string_view cacheFile,
                                            bool* rebuilt, MediaIndexCacheMode mode,
                                            const MediaIndexProgress& progress);
    // Replaces the library with songs a scan or index load found elsewhere
    // (without this session's lock) and returns the library size; the
    // empty-scan refusal of replaceLibraryFromFolder applies.
    std::int32_t replaceLibraryWithScanned(std::vector<Song> scanned);

    // Singers and queue ----------------------------------------------------

    // In rotation order.
    std::span<const Singer> singers() const noexcept { return m_singers; }
    const Singer* findSinger(std::int32_t singerId) const noexcept;
    // In queue order; the current entry is not part of it.
    std::span<const QueueEntry> queue() const noexcept { return m_queue; }

    // Appends a singer named by the cleaned name ("Singer" when nothing is
    // left); 0 at the singer cap or with an exhausted counter.
    std::int32_t addSinger(std::string_view name);
    // Renames the singer and every queue, current and partner copy of the
    // name; history keeps its names. False for an empty cleaned name or an
    // unknown singer.
    bool updateSinger(std::int32_t singerId, std::string_view name);
    // Removes the singer, their queue entries and partner slots, and their
    // current entry (which stops playback). History is kept.
    bool deleteSinger(std::int32_t singerId);
    // Before `beforeSingerId`, or at the end for 0.
    bool moveSingerBefore(std::int32_t singerId, std::int32_t beforeSingerId);

    // Appends a performance of a library song for a rotation singer.
    std::int32_t enqueueForSinger(std::int32_t songId, std::int32_t singerId);
    // Adds a new singer with the name and queues the song for them; a refusal
    // takes the new singer out again.
    std::int32_t enqueue(std::int32_t songId, std::string_view singerName);
    bool removeQueuedEntry(std::int32_t entryId);
    void clearQueue();
    // One swap with the nearest earlier (direction < 0) or later (> 0) entry
    // of the same singer.
    bool moveQueuedEntry(std::int32_t entryId, std::int32_t direction);
    // Swaps step by step to the singer's first place.
    bool moveQueuedEntryToTop(std::int32_t entryId);
    // Hands the entry to the singer and places it before `beforeEntryId` (one
    // of that singer's entries) or, for 0, after that singer's last entry.
    bool moveQueuedEntryToSingerBefore(std::int32_t entryId, std::int32_t singerId,
                                       std::int32_t beforeEntryId);
    // True only when the partner ids changed.
    bool setQueuedEntryPartners(std::int32_t entryId, std::span<const std::int32_t> partnerIds);

    // Performance flow -------------------------------------------------------

    // Null when nothing is on stage.
    const QueueEntry* current() const noexcept { return m_current ? &*m_current : nullptr; }
    // Oldest first.
    const std::deque<HistoryEntry>& history() const noexcept { return m_history; }
    PlaybackState playbackState() const noexcept { return {m_status, m_musicVolume}; }

    // Makes the queue entry current; an entry already current goes back to
    // the queue front unplayed.
    bool activateQueuedEntry(std::int32_t entryId);
    // Moves the current entry to the history, then makes the queue's first
    // entry current; false when the queue was empty.
    bool advance();
    // As `advance`, with the singer's first queue entry; nothing moves when
    // the singer has none.
    bool advanceForSinger(std::int32_t singerId);
    // Brings back the newest history entry that can be replayed as a new
    // current entry; the entry that was current returns to the queue front.
    bool previous();
    // Puts the history entry's song on stage again for the singer; the
    // history entry stays.
    bool replayHistoryEntry(std::int32_t historyEntryId, std::int32_t singerId);
    // Recovery: replaces the current entry (not recorded as played).
    bool restoreCurrent(std::int32_t songId, std::int32_t singerId);
    void clearCurrent();
    // Empties rotation, queue, current entry and history; keeps the library,
    // the volume and every id counter, so ids are never reused.
    void resetEvent();
    // Gives the entry the next history id and appends it, dropping the
    // oldest beyond the history cap.
    bool appendHistoryEntry(HistoryEntry entry);
    // Recovery: appends a played performance, bound to the library song with
    // its id and path, else with its path, else kept unbound (song id 0).
    bool restoreHistoryEntry(Song song, std::int32_t singerId, std::string_view singerName,
                             double playedAt);
    bool restoreHistoryEntry(std::int32_t songId, std::int32_t singerId,
                             std::string_view singerName, double playedAt);
    // Recovery: partners of the current entry while stopped.
    bool restoreCurrentPartners(std::span<const std::int32_t> partnerIds);
    // Recovery: partners of a history entry, ids with names as given (id 0
    // for a partner known only by name).
    bool restoreHistoryPartners(std::int32_t historyEntryId, std::span<const Singer> partners);
    // Recovery: the karaoke ZIP identity of a song on stage (while stopped),
    // queued or played.
    bool restoreCurrentArchiveIdentity(std::shared_ptr<const KaraokeZipIdentity> identity);
    bool restoreQueuedArchiveIdentity(std::int32_t entryId,
                                      std::shared_ptr<const KaraokeZipIdentity> identity);
    bool restoreHistoryArchiveIdentity(std::int32_t historyEntryId,
                                       std::shared_ptr<const KaraokeZipIdentity> identity);

    // Bookkeeping only: no audio starts or stops here. `play` needs a
    // current entry; `pause` only pauses what plays.
    bool play();
    void pause();
    void stop();
    // Finite values are clamped to 0..1; NaN and infinities are ignored.
    void setMusicVolume(double volume);

    // Snapshots ---------------------------------------------------------------

    // The event without the library: next ids, singers, queue, current
    // entry, history and playback. Read only.
    EventState captureEventState() const;
    // What the operator arranges by hand: next singer and queue-entry ids,
    // singers, and the queue and current rows reduced to ids. Read only.
    OperatorState captureOperatorState() const;
    // Installs the snapshot after the state invariants and the restore's own
    // checks passed, re-binding every song to the library; the library is
    // untouched. Bumps all three revisions first, also when refused; a
    // refusal changes nothing else.
    bool restoreEventState(EventState state);
    // Installs singers, queue and current entry of the snapshot, with songs
    // and names looked up again; the next ids never go down; history,
    // library, status and volume stay. Bumps the singer and queue revisions
    // first, also when refused; a refusal changes nothing else.
    bool restoreOperatorState(OperatorState state);

private:
    enum class LibraryReplacement { Installed, IdentityExhausted, EventRefused };
    // The transaction behind every replacement; anything but Installed (and
    // any exception) leaves library and event as they were, apart from the
    // revision bumps of a refused event.
    LibraryReplacement replaceLibraryTransactional(StagedLibrary& staged, std::vector<Song>& replaced);

    QueueEntry* findQueuedEntry(std::int32_t entryId) noexcept;
    HistoryEntry* findHistoryEntry(std::int32_t historyEntryId) noexcept;
    // Live duet partners: rotation singers other than the owner, no repeats,
    // names within the partner name limit.
    bool admitLivePartners(std::int32_t ownerSingerId,
                           std::span<const std::int32_t> partnerIds) const;
    // The ids in order, then empty slots; names from the rotation.
    void assignLivePartners(QueueEntry& entry, std::span<const std::int32_t> partnerIds) const;
    HistoryEntry historyEntryFromCurrent() const;
    QueueEntry replayEntry(const HistoryEntry& played, std::int32_t singerId,
                           const Song& song) const;
    // For the operations whose only queue change is the status: a real
    // change bumps the queue revision, so that a view refreshing on
    // revisions sees what is on stage start, pause or stop.
    void changeStatus(std::int32_t status) noexcept;

    std::uint64_t m_singerRevision = 1;
    std::uint64_t m_queueRevision = 1;
    std::uint64_t m_historyRevision = 1;
    std::int32_t m_nextSongId = 1;
    std::int32_t m_nextSingerId = 1;
    std::int32_t m_nextQueueEntryId = 1;
    std::int32_t m_nextHistoryEntryId = 1;
    std::vector<Song> m_songs;
    std::uint64_t m_providerSongCount = 0;
    // Positions into m_songs sorted by id, and by path as unsigned bytes.
    std::vector<std::size_t> m_songIdIndex;
    std::vector<std::size_t> m_songPathIndex;
    std::vector<Singer> m_singers;
    std::vector<QueueEntry> m_queue;
    std::optional<QueueEntry> m_current;
    std::deque<HistoryEntry> m_history;
    std::int32_t m_status = kPlaybackStopped;
    double m_musicVolume = kDefaultMusicVolume;
};

namespace detail {

// The clean-up of every name people enter: bytes below 0x20 and 0x7F become
// spaces, then outer white space goes; inner runs of spaces stay.
std::string trimControlWhitespace(std::string_view text);

// The id `counter` hands out, 0 when the counter is outside 1..kMaxSessionId.
// The caller advances the counter once the id is used.
std::int32_t availableSessionId(std::int32_t counter) noexcept;

// Whether a karaoke ZIP identity may be attached to the song: present, and
// admitted for the song's path as a live identity.
bool archiveIdentityAccepted(const Song& song, const std::shared_ptr<const KaraokeZipIdentity>& identity);

} // namespace detail

} // namespace fenk::core
