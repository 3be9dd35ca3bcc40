// Whole-library replacement: the library is swapped as one transaction and
// the event is bound to the new library by path, or both are put back.

#include "core/session/session.h"

#include "core/media/media_index_cache.h"
#include "core/media/media_library.h"
#include "core/text/text_normalization.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace fenk::core {
namespace {

constexpr const char* kIdentityExhausted = "Song identity space is exhausted";
constexpr const char* kEventRefused = "Library replacement leaves the event failing its state invariants";
constexpr const char* kFolderTooManySongs = "Media folder contains too many songs";
constexpr const char* kAdditiveTooLarge = "Additive media library is too large";
constexpr const char* kEmptyScanRefused = "Media folder holds no songs; the present library is kept";

constexpr std::int32_t kSaturatedSongId = 2147483647;
constexpr std::size_t kMaxFolderSongs = 2147483647;

// Keyed by views into songs that outlive the map and are not moved while it
// is in use.
using PathMap = std::unordered_map<std::string_view, std::size_t>;

// The old library, kept aside until the replacement is known to hold.
struct LibraryAside {
    std::vector<Song> songs;
    std::vector<std::size_t> idIndex;
    std::vector<std::size_t> pathIndex;
    std::int32_t nextSongId = 1;
    std::uint64_t providerSongCount = 0;
};

// Copies the library song of the entry's path over the entry's song, keeping
// the entry's own archive identity; false when the path left the library.
bool rebindSong(const Session& session, Song& song)
{
    const Song* bound = session.findSongByPath(song.path);
    if (bound == nullptr) {
        return false;
    }
    std::shared_ptr<const KaraokeZipIdentity> identity = std::move(song.archiveIdentity);
    song = *bound;
    if (identity) {
        song.archiveIdentity = std::move(identity);
    }
    return true;
}

} // namespace

Session::StagedLibrary Session::stageLibrary(std::vector<Song> given)
{
    // The first occurrence of each path fixes its place; the last occurrence
    // gives the fields.
    std::vector<std::size_t> order;
    order.reserve(given.size());
    std::vector<std::size_t> fieldsFrom(given.size());
    {
        PathMap firstOf;
        firstOf.reserve(given.size());
        for (std::size_t at = 0; at < given.size(); ++at) {
            if (given[at].path.empty()) {
                continue;
            }
            const auto [place, fresh] = firstOf.try_emplace(given[at].path, at);
            if (fresh) {
                order.push_back(at);
                fieldsFrom[at] = at;
            } else {
                fieldsFrom[place->second] = at;
            }
        }
        // The map views paths of `given`: it goes before anything is moved.
    }
    StagedLibrary staged;
    staged.songs.reserve(order.size());
    for (const std::size_t at : order) {
        staged.songs.push_back(std::move(given[fieldsFrom[at]]));
        staged.providerSongCount += staged.songs.back().karaokeProvider.empty() ? 0 : 1;
    }
    staged.pathIndex.resize(staged.songs.size());
    for (std::size_t at = 0; at < staged.pathIndex.size(); ++at) {
        staged.pathIndex[at] = at;
    }
    const std::vector<Song>& songs = staged.songs;
    std::sort(staged.pathIndex.begin(), staged.pathIndex.end(), [&songs](std::size_t a, std::size_t b) {
        return std::string_view(songs[a].path) < std::string_view(songs[b].path);
    });
    return staged;
}

Session::LibraryReplacement Session::replaceLibraryTransactional(StagedLibrary& staged,
                                                                 std::vector<Song>& replaced)
{
    LibraryAside aside;
    aside.nextSongId = m_nextSongId;
    aside.providerSongCount = m_providerSongCount;
    aside.songs = std::move(m_songs);
    aside.idIndex = std::move(m_songIdIndex);
    aside.pathIndex = std::move(m_songPathIndex);
    m_songs.clear();
    m_songIdIndex.clear();
    m_songPathIndex.clear();
    const auto rollBack = [&]() noexcept {
        m_songs = std::move(aside.songs);
        m_songIdIndex = std::move(aside.idIndex);
        m_songPathIndex = std::move(aside.pathIndex);
        m_nextSongId = aside.nextSongId;
        m_providerSongCount = aside.providerSongCount;
    };
    try {
        // The counter is raised past every old id so that no id in use is
        // handed out again.
        for (const Song& old : aside.songs) {
            if (old.id == kSaturatedSongId) {
                m_nextSongId = kSaturatedSongId;
            } else if (old.id > 0 && m_nextSongId <= old.id) {
                m_nextSongId = old.id + 1;
            }
        }

        // A path that stays keeps its old id (the first old song of a path
        // wins). Both path indexes are sorted, so one merge pass finds them.
        const std::vector<Song>& songs = staged.songs;
        std::vector<std::int32_t> ids(songs.size(), 0);
        std::vector<bool> kept(songs.size(), false);
        std::size_t oldAt = 0;
        for (const std::size_t at : staged.pathIndex) {
            const std::string_view path = songs[at].path;
            while (oldAt < aside.pathIndex.size()
                   && std::string_view(aside.songs[aside.pathIndex[oldAt]].path) < path) {
                ++oldAt;
            }
            std::size_t first = aside.songs.size();
            for (std::size_t next = oldAt;
                 next < aside.pathIndex.size() && std::string_view(aside.songs[aside.pathIndex[next]].path) == path;
                 ++next) {
                first = std::min(first, aside.pathIndex[next]);
            }
            if (first != aside.songs.size()) {
                ids[at] = aside.songs[first].id;
                kept[at] = true;
            }
        }
        for (std::size_t at = 0; at < songs.size(); ++at) {
            if (kept[at]) {
                continue;
            }
            const std::int32_t id = detail::availableSessionId(m_nextSongId);
            if (id == 0) {
                rollBack();
                return LibraryReplacement::IdentityExhausted;
            }
            ids[at] = id;
            m_nextSongId = id + 1;
        }

        std::vector<std::pair<std::int32_t, std::size_t>> byId(songs.size());
        for (std::size_t at = 0; at < songs.size(); ++at) {
            byId[at] = {ids[at], at};
        }
        std::sort(byId.begin(), byId.end());
        std::vector<std::size_t> idIndex(songs.size());
        for (std::size_t at = 0; at < byId.size(); ++at) {
            idIndex[at] = byId[at].second;
        }
        for (std::size_t at = 0; at < songs.size(); ++at) {
            staged.songs[at].id = ids[at];
        }
        m_songs = std::move(staged.songs);
        m_songPathIndex = std::move(staged.pathIndex);
        m_songIdIndex = std::move(idIndex);
        m_providerSongCount = staged.providerSongCount;

        // The event bound to the new library, built aside.
        std::vector<QueueEntry> queue;
        queue.reserve(m_queue.size());
        for (const QueueEntry& entry : m_queue) {
            QueueEntry kept = entry;
            if (rebindSong(*this, kept.song)) {
                queue.push_back(std::move(kept));
            }
        }
        std::optional<QueueEntry> current = m_current;
        std::int32_t status = m_status;
        if (current && !rebindSong(*this, current->song)) {
            current.reset();
            status = kPlaybackStopped;
        }
        std::deque<HistoryEntry> history = m_history;
        bool historyHolds = true;
        for (HistoryEntry& entry : history) {
            if (!rebindSong(*this, entry.song)) {
                entry.song.id = 0;
                // An unbound entry stays only by its path and title.
                historyHolds = historyHolds && !entry.song.path.empty() && !entry.song.title.empty();
            }
        }

        // Installing the event bumps every revision, also when it is refused.
        ++m_singerRevision;
        ++m_queueRevision;
        ++m_historyRevision;
        if (!historyHolds) {
            rollBack();
            return LibraryReplacement::EventRefused;
        }
        m_queue = std::move(queue);
        m_current = std::move(current);
        m_history = std::move(history);
        m_status = status;
        replaced = std::move(aside.songs);
        return LibraryReplacement::Installed;
    } catch (...) {
        rollBack();
        throw;
    }
}

std::vector<Song> Session::installStagedLibrary(StagedLibrary staged)
{
    std::vector<Song> replaced;
    switch (replaceLibraryTransactional(staged, replaced)) {
    case LibraryReplacement::Installed:
        return replaced;
    case LibraryReplacement::IdentityExhausted:
        throw std::overflow_error(kIdentityExhausted);
    case LibraryReplacement::EventRefused:
        throw std::runtime_error(kEventRefused);
    }
    return replaced;
}

void Session::replaceLibrary(std::vector<Song> songs)
{
    installStagedLibrary(stageLibrary(std::move(songs)));
}

void Session::refuseEmptyScan(std::size_t found) const
{
    if (found == 0 && !m_songs.empty()) {
        throw std::runtime_error(kEmptyScanRefused);
    }
}

std::int32_t Session::scanFolder(std::string_view folder)
{
    std::vector<Song> scanned = scanMediaFolder(pathFromUtf8(folder));
    if (scanned.size() > kMaxFolderSongs) {
        throw std::length_error(kFolderTooManySongs);
    }
    if (scanned.empty()) {
        return 0;
    }
    std::vector<Song> combined;
    if (m_songs.size() > combined.max_size() - scanned.size()) {
        throw std::length_error(kAdditiveTooLarge);
    }
    combined.reserve(m_songs.size() + scanned.size());
    combined.insert(combined.end(), m_songs.begin(), m_songs.end());
    const auto found = static_cast<std::int32_t>(scanned.size());
    std::move(scanned.begin(), scanned.end(), std::back_inserter(combined));
    replaceLibrary(std::move(combined));
    return found;
}

std::int32_t Session::replaceLibraryFromFolder(std::string_view folder)
{
    std::vector<Song> scanned = scanMediaFolder(pathFromUtf8(folder));
    if (scanned.size() > kMaxFolderSongs) {
        throw std::length_error(kFolderTooManySongs);
    }
    refuseEmptyScan(scanned.size());
    const auto found = static_cast<std::int32_t>(scanned.size());
    replaceLibrary(std::move(scanned));
    return found;
}

std::int32_t Session::loadOrRebuildIndexedFolder(std::string_view mediaRoot, std::string_view cacheFile,
                                                 bool* rebuilt, MediaIndexCacheMode mode,
                                                 const MediaIndexProgress& progress)
{
    MediaIndexLoadResult loaded =
        loadOrRebuildMediaIndex(pathFromUtf8(mediaRoot), pathFromUtf8(cacheFile), mode, progress);
    const std::int32_t size = replaceLibraryWithScanned(std::move(loaded.songs));
    if (rebuilt != nullptr) {
        *rebuilt = loaded.rebuilt;
    }
    return size;
}

std::int32_t Session::replaceLibraryWithScanned(std::vector<Song> scanned)
{
    refuseEmptyScan(scanned.size());
    replaceLibrary(std::move(scanned));
    return static_cast<std::int32_t>(m_songs.size());
}

} // namespace fenk::core
