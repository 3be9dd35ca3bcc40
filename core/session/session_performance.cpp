#include "core/session/session.h"

#include "core/primitives/extended_admission.h"
#include "core/text/text_normalization.h"
#include "core/zip/karaoke_zip.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace fenk::core {
namespace {

constexpr std::string_view kDefaultSingerName = "Singer";
constexpr std::string_view kUnknownSongTitle = "Unknown song";

double wallClockSeconds()
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count()) / 1e9;
}

// The last path component without its extension.
std::string fileStem(std::string_view path)
{
    return pathToUtf8(pathFromUtf8(path).stem());
}

} // namespace

namespace detail {

bool archiveIdentityAccepted(const Song& song, const std::shared_ptr<const KaraokeZipIdentity>& identity)
{
    if (!identity) {
        return false;
    }
    const ArchiveMemberFact audio{identity->audioName, static_cast<double>(identity->audioCrc32),
                                  static_cast<double>(identity->audioSize), true};
    const ArchiveMemberFact graphics{identity->graphicsName, static_cast<double>(identity->graphicsCrc32),
                                     static_cast<double>(identity->graphicsSize), true};
    return admitArchiveIdentity(song.path, audio, graphics, ArchiveAdmission::LiveIdentity, true);
}

} // namespace detail

HistoryEntry* Session::findHistoryEntry(std::int32_t historyEntryId) noexcept
{
    const auto found = std::find_if(m_history.begin(), m_history.end(),
                                    [historyEntryId](const HistoryEntry& entry) { return entry.id == historyEntryId; });
    return found == m_history.end() ? nullptr : &*found;
}

void Session::changeStatus(std::int32_t status) noexcept
{
    if (m_status != status) {
        m_status = status;
        ++m_queueRevision;
    }
}

HistoryEntry Session::historyEntryFromCurrent() const
{
    HistoryEntry played;
    played.singerId = m_current->singerId;
    played.song = m_current->song;
    played.singer = m_current->singer;
    played.playedAt = wallClockSeconds();
    played.partnerIds = m_current->partnerIds;
    played.partnerNames = m_current->partnerNames;
    return played;
}

QueueEntry Session::replayEntry(const HistoryEntry& played, std::int32_t singerId, const Song& song) const
{
    QueueEntry entry;
    entry.id = m_nextQueueEntryId;
    entry.singerId = singerId;
    entry.song = song;
    entry.singer = findSinger(singerId)->name;
    std::size_t filled = 0;
    for (const std::int32_t partnerId : played.partnerIds) {
        const Singer* partner = partnerId == singerId ? nullptr : findSinger(partnerId);
        if (partner != nullptr) {
            entry.partnerIds[filled] = partnerId;
            entry.partnerNames[filled] = partner->name;
            ++filled;
        }
    }
    return entry;
}

bool Session::appendHistoryEntry(HistoryEntry entry)
{
    ++m_historyRevision;
    const std::int32_t id = detail::availableSessionId(m_nextHistoryEntryId);
    if (id == 0) {
        return false;
    }
    entry.id = id;
    m_history.push_back(std::move(entry));
    while (m_history.size() > kMaxSessionHistoryEntries) {
        m_history.pop_front();
    }
    m_nextHistoryEntryId = id + 1;
    return true;
}

bool Session::activateQueuedEntry(std::int32_t entryId)
{
    ++m_queueRevision;
    const auto activated = std::find_if(m_queue.begin(), m_queue.end(),
                                        [entryId](const QueueEntry& entry) { return entry.id == entryId; });
    if (activated == m_queue.end()) {
        return false;
    }
    // Only the reservation can fail; the moves after it cannot.
    std::vector<QueueEntry> rebuilt;
    rebuilt.reserve(m_queue.size() - 1 + (m_current ? 1 : 0));
    if (m_current) {
        rebuilt.push_back(std::move(*m_current));
    }
    QueueEntry next = std::move(*activated);
    for (auto each = m_queue.begin(); each != m_queue.end(); ++each) {
        if (each != activated) {
            rebuilt.push_back(std::move(*each));
        }
    }
    m_queue = std::move(rebuilt);
    m_current = std::move(next);
    m_status = kPlaybackStopped;
    return true;
}

bool Session::advance()
{
    ++m_queueRevision;
    if (m_current) {
        if (!appendHistoryEntry(historyEntryFromCurrent())) {
            return false;
        }
        m_current.reset();
        m_status = kPlaybackStopped;
    }
    if (m_queue.empty()) {
        return false;
    }
    m_current = std::move(m_queue.front());
    m_queue.erase(m_queue.begin());
    m_status = kPlaybackStopped;
    return true;
}

bool Session::advanceForSinger(std::int32_t singerId)
{
    ++m_queueRevision;
    if (findSinger(singerId) == nullptr) {
        return false;
    }
    const auto first = std::find_if(m_queue.begin(), m_queue.end(),
                                    [singerId](const QueueEntry& entry) { return entry.singerId == singerId; });
    if (first == m_queue.end()) {
        return false;
    }
    const std::size_t at = static_cast<std::size_t>(first - m_queue.begin());
    if (m_current && !appendHistoryEntry(historyEntryFromCurrent())) {
        return false;
    }
    m_current = std::move(m_queue[at]);
    m_queue.erase(m_queue.begin() + static_cast<std::ptrdiff_t>(at));
    m_status = kPlaybackStopped;
    return true;
}

bool Session::previous()
{
    ++m_queueRevision;
    ++m_historyRevision;
    const auto replayable = [this](const HistoryEntry& played) {
        if (findSinger(played.singerId) == nullptr) {
            return false;
        }
        const Song* song = findSong(played.song.id);
        return song != nullptr && song->path == played.song.path;
    };
    const auto found = std::find_if(m_history.rbegin(), m_history.rend(), replayable);
    if (found == m_history.rend()) {
        return false;
    }
    if (m_current && m_queue.size() >= kMaxSessionQueueEntries) {
        return false;
    }
    if (detail::availableSessionId(m_nextQueueEntryId) == 0) {
        return false;
    }
    QueueEntry entry = replayEntry(*found, found->singerId, found->song);
    if (m_current) {
        m_queue.insert(m_queue.begin(), std::move(*m_current));
    }
    m_history.erase(std::next(found).base());
    m_current = std::move(entry);
    m_status = kPlaybackStopped;
    ++m_nextQueueEntryId;
    return true;
}

bool Session::replayHistoryEntry(std::int32_t historyEntryId, std::int32_t singerId)
{
    ++m_queueRevision;
    const HistoryEntry* played = findHistoryEntry(historyEntryId);
    if (findSinger(singerId) == nullptr || played == nullptr) {
        return false;
    }
    const Song* song = findSong(played->song.id);
    if (song == nullptr || song->path != played->song.path) {
        return false;
    }
    if (m_current && m_current->singerId == singerId && m_current->song.id == song->id &&
        m_current->song.path == song->path) {
        m_status = kPlaybackStopped;
        return true;
    }
    if (m_current && m_queue.size() >= kMaxSessionQueueEntries) {
        return false;
    }
    if (detail::availableSessionId(m_nextQueueEntryId) == 0) {
        return false;
    }
    QueueEntry entry = replayEntry(*played, singerId, *song);
    if (m_current) {
        m_queue.insert(m_queue.begin(), std::move(*m_current));
    }
    m_current = std::move(entry);
    m_status = kPlaybackStopped;
    ++m_nextQueueEntryId;
    return true;
}

bool Session::restoreCurrent(std::int32_t songId, std::int32_t singerId)
{
    const Singer* singer = findSinger(singerId);
    const Song* song = findSong(songId);
    const std::int32_t id = detail::availableSessionId(m_nextQueueEntryId);
    if (singer == nullptr || song == nullptr || id == 0) {
        return false;
    }
    QueueEntry entry;
    entry.id = id;
    entry.singerId = singerId;
    entry.song = *song;
    entry.singer = singer->name;
    m_current = std::move(entry);
    m_status = kPlaybackStopped;
    m_nextQueueEntryId = id + 1;
    // A new performance is on stage: views refreshing on revisions must see it.
    ++m_queueRevision;
    return true;
}

void Session::clearCurrent()
{
    if (m_current || m_status != kPlaybackStopped) {
        m_current.reset();
        m_status = kPlaybackStopped;
        ++m_queueRevision;
    }
}

void Session::resetEvent()
{
    ++m_singerRevision;
    ++m_queueRevision;
    ++m_historyRevision;
    m_singers.clear();
    m_queue.clear();
    m_current.reset();
    m_history.clear();
    m_status = kPlaybackStopped;
}

bool Session::restoreHistoryEntry(Song song, std::int32_t singerId, std::string_view singerName,
                                  double playedAt)
{
    if (song.path.empty() || singerId < 0 || !std::isfinite(playedAt) || playedAt < 0 ||
        detail::availableSessionId(m_nextHistoryEntryId) == 0) {
        return false;
    }
    HistoryEntry entry;
    const Song* byId = findSong(song.id);
    if (byId != nullptr && byId->path == song.path) {
        entry.song = *byId;
    } else if (const Song* byPath = findSongByPath(song.path)) {
        entry.song = *byPath;
    } else {
        entry.song = std::move(song);
        entry.song.id = 0;
        if (entry.song.title.empty()) {
            entry.song.title = fileStem(entry.song.path);
        }
        if (entry.song.title.empty()) {
            entry.song.title = kUnknownSongTitle;
        }
    }
    entry.singer = detail::trimControlWhitespace(singerName);
    if (entry.singer.empty()) {
        const Singer* singer = findSinger(singerId);
        entry.singer = singer != nullptr && !singer->name.empty() ? singer->name : std::string(kDefaultSingerName);
    }
    entry.singerId = singerId;
    entry.playedAt = playedAt;
    return appendHistoryEntry(std::move(entry));
}

bool Session::restoreHistoryEntry(std::int32_t songId, std::int32_t singerId,
                                  std::string_view singerName, double playedAt)
{
    const Song* song = findSong(songId);
    if (song == nullptr) {
        return false;
    }
    return restoreHistoryEntry(*song, singerId, singerName, playedAt);
}

bool Session::restoreCurrentPartners(std::span<const std::int32_t> partnerIds)
{
    if (!m_current || m_status != kPlaybackStopped || partnerIds.size() > kMaxPerformancePartners) {
        return false;
    }
    if (!admitLivePartners(m_current->singerId, partnerIds)) {
        return false;
    }
    assignLivePartners(*m_current, partnerIds);
    ++m_queueRevision;
    return true;
}

bool Session::restoreHistoryPartners(std::int32_t historyEntryId, std::span<const Singer> partners)
{
    if (partners.size() > kMaxPerformancePartners) {
        return false;
    }
    HistoryEntry* entry = findHistoryEntry(historyEntryId);
    if (entry == nullptr) {
        return false;
    }
    std::array<PartnerFact, kMaxPerformancePartners> facts{};
    for (std::size_t slot = 0; slot < partners.size(); ++slot) {
        facts[slot].singerId = partners[slot].id;
        facts[slot].flags = partners[slot].name.empty() ? 0 : 2;
        facts[slot].knownNameBytes = 0;
        facts[slot].storedNameBytes = partners[slot].name.size();
    }
    if (!admitPerformancePartners(entry->singerId, std::span(facts.data(), partners.size()),
                                  PartnerAdmission::HistoryEntry)) {
        return false;
    }
    // Names are copied aside first, so a failed allocation changes nothing.
    std::array<std::string, kMaxPerformancePartners> names;
    std::array<std::int32_t, kMaxPerformancePartners> ids{};
    for (std::size_t slot = 0; slot < partners.size(); ++slot) {
        ids[slot] = partners[slot].id;
        names[slot] = partners[slot].name;
    }
    entry->partnerIds = ids;
    entry->partnerNames = std::move(names);
    ++m_historyRevision;
    return true;
}

bool Session::restoreCurrentArchiveIdentity(std::shared_ptr<const KaraokeZipIdentity> identity)
{
    if (!m_current || m_status != kPlaybackStopped || !detail::archiveIdentityAccepted(m_current->song, identity)) {
        return false;
    }
    m_current->song.archiveIdentity = std::move(identity);
    ++m_queueRevision;
    return true;
}

bool Session::restoreQueuedArchiveIdentity(std::int32_t entryId,
                                           std::shared_ptr<const KaraokeZipIdentity> identity)
{
    QueueEntry* entry = findQueuedEntry(entryId);
    if (entry == nullptr || !detail::archiveIdentityAccepted(entry->song, identity)) {
        return false;
    }
    entry->song.archiveIdentity = std::move(identity);
    ++m_queueRevision;
    return true;
}

bool Session::restoreHistoryArchiveIdentity(std::int32_t historyEntryId,
                                            std::shared_ptr<const KaraokeZipIdentity> identity)
{
    HistoryEntry* entry = findHistoryEntry(historyEntryId);
    if (entry == nullptr || !detail::archiveIdentityAccepted(entry->song, identity)) {
        return false;
    }
    entry->song.archiveIdentity = std::move(identity);
    ++m_historyRevision;
    return true;
}

bool Session::play()
{
    if (!m_current) {
        return false;
    }
    changeStatus(kPlaybackPlaying);
    return true;
}

void Session::pause()
{
    if (m_status == kPlaybackPlaying) {
        changeStatus(kPlaybackPaused);
    }
}

void Session::stop()
{
    changeStatus(kPlaybackStopped);
}

void Session::setMusicVolume(double volume)
{
    if (std::isfinite(volume)) {
        m_musicVolume = std::clamp(volume, 0.0, 1.0);
    }
}

} // namespace fenk::core
