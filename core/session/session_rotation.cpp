#include "core/session/session.h"

#include "core/primitives/extended_admission.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace fenk::core {
namespace {

constexpr std::string_view kDefaultSingerName = "Singer";

// Keeps, in order, the slots naming a singer other than `excludedSingerId`
// and closes the gaps.
void compactPartners(QueueEntry& entry, std::int32_t excludedSingerId)
{
    std::size_t kept = 0;
    for (std::size_t slot = 0; slot < kMaxPerformancePartners; ++slot) {
        const std::int32_t id = entry.partnerIds[slot];
        if (id < 1 || id == excludedSingerId) {
            continue;
        }
        if (kept != slot) {
            entry.partnerIds[kept] = id;
            entry.partnerNames[kept] = std::move(entry.partnerNames[slot]);
        }
        ++kept;
    }
    for (std::size_t slot = kept; slot < kMaxPerformancePartners; ++slot) {
        entry.partnerIds[slot] = 0;
        entry.partnerNames[slot].clear();
    }
}

} // namespace

const Singer* Session::findSinger(std::int32_t singerId) const noexcept
{
    const auto found = std::find_if(m_singers.begin(), m_singers.end(),
                                    [singerId](const Singer& singer) { return singer.id == singerId; });
    return found == m_singers.end() ? nullptr : &*found;
}

QueueEntry* Session::findQueuedEntry(std::int32_t entryId) noexcept
{
    const auto found = std::find_if(m_queue.begin(), m_queue.end(),
                                    [entryId](const QueueEntry& entry) { return entry.id == entryId; });
    return found == m_queue.end() ? nullptr : &*found;
}

bool Session::admitLivePartners(std::int32_t ownerSingerId,
                                std::span<const std::int32_t> partnerIds) const
{
    if (partnerIds.size() > kMaxPerformancePartners) {
        return false;
    }
    std::array<PartnerFact, kMaxPerformancePartners> facts{};
    for (std::size_t slot = 0; slot < partnerIds.size(); ++slot) {
        const Singer* partner = findSinger(partnerIds[slot]);
        facts[slot].singerId = partnerIds[slot];
        facts[slot].flags = partner ? 1 : 0;
        facts[slot].knownNameBytes = partner ? partner->name.size() : 0;
        facts[slot].storedNameBytes = 0;
    }
    return admitPerformancePartners(ownerSingerId, std::span(facts.data(), partnerIds.size()),
                                    PartnerAdmission::QueuedOrCurrent);
}

void Session::assignLivePartners(QueueEntry& entry, std::span<const std::int32_t> partnerIds) const
{
    for (std::size_t slot = 0; slot < kMaxPerformancePartners; ++slot) {
        if (slot < partnerIds.size()) {
            const Singer* partner = findSinger(partnerIds[slot]);
            entry.partnerIds[slot] = partnerIds[slot];
            entry.partnerNames[slot] = partner ? partner->name : std::string();
        } else {
            entry.partnerIds[slot] = 0;
            entry.partnerNames[slot].clear();
        }
    }
}

std::int32_t Session::addSinger(std::string_view name)
{
    ++m_singerRevision;
    if (m_singers.size() >= kMaxSessionSingers) {
        return 0;
    }
    std::string cleaned = detail::trimControlWhitespace(name);
    if (cleaned.empty()) {
        cleaned = kDefaultSingerName;
    }
    const std::int32_t id = detail::availableSessionId(m_nextSingerId);
    if (id == 0) {
        return 0;
    }
    m_singers.push_back(Singer{id, std::move(cleaned)});
    m_nextSingerId = id + 1;
    return id;
}

bool Session::updateSinger(std::int32_t singerId, std::string_view name)
{
    ++m_singerRevision;
    ++m_queueRevision;
    std::string cleaned = detail::trimControlWhitespace(name);
    if (cleaned.empty()) {
        return false;
    }
    const auto singer = std::find_if(m_singers.begin(), m_singers.end(),
                                     [singerId](const Singer& each) { return each.id == singerId; });
    if (singer == m_singers.end()) {
        return false;
    }
    singer->name = std::move(cleaned);
    const auto rename = [&](QueueEntry& entry) {
        for (std::size_t slot = 0; slot < kMaxPerformancePartners; ++slot) {
            if (entry.partnerIds[slot] == singerId) {
                entry.partnerNames[slot] = singer->name;
            }
        }
        if (entry.singerId == singerId) {
            entry.singer = singer->name;
        }
    };
    std::for_each(m_queue.begin(), m_queue.end(), rename);
    if (m_current) {
        rename(*m_current);
    }
    return true;
}

bool Session::deleteSinger(std::int32_t singerId)
{
    ++m_singerRevision;
    ++m_queueRevision;
    const auto singer = std::find_if(m_singers.begin(), m_singers.end(),
                                     [singerId](const Singer& each) { return each.id == singerId; });
    if (singer == m_singers.end()) {
        return false;
    }
    m_singers.erase(singer);
    for (QueueEntry& entry : m_queue) {
        compactPartners(entry, singerId);
    }
    if (m_current) {
        compactPartners(*m_current, singerId);
    }
    std::erase_if(m_queue, [singerId](const QueueEntry& entry) { return entry.singerId == singerId; });
    if (m_current && m_current->singerId == singerId) {
        m_current.reset();
        m_status = kPlaybackStopped;
    }
    return true;
}

bool Session::moveSingerBefore(std::int32_t singerId, std::int32_t beforeSingerId)
{
    ++m_singerRevision;
    if (singerId == beforeSingerId) {
        return true;
    }
    const auto byId = [](std::int32_t id) { return [id](const Singer& each) { return each.id == id; }; };
    auto moving = std::find_if(m_singers.begin(), m_singers.end(), byId(singerId));
    if (moving == m_singers.end()) {
        return false;
    }
    if (beforeSingerId != 0 && findSinger(beforeSingerId) == nullptr) {
        return false;
    }
    // A rotation within the list moves one singer without reallocating.
    if (beforeSingerId == 0) {
        std::rotate(moving, moving + 1, m_singers.end());
        return true;
    }
    const auto before = std::find_if(m_singers.begin(), m_singers.end(), byId(beforeSingerId));
    if (before < moving) {
        std::rotate(before, moving, moving + 1);
    } else {
        std::rotate(moving, moving + 1, before);
    }
    return true;
}

std::int32_t Session::enqueueForSinger(std::int32_t songId, std::int32_t singerId)
{
    ++m_queueRevision;
    if (m_queue.size() >= kMaxSessionQueueEntries) {
        return 0;
    }
    const Song* song = findSong(songId);
    const Singer* singer = findSinger(singerId);
    if (song == nullptr || singer == nullptr) {
        return 0;
    }
    const std::int32_t id = detail::availableSessionId(m_nextQueueEntryId);
    if (id == 0) {
        return 0;
    }
    QueueEntry entry;
    entry.id = id;
    entry.singerId = singerId;
    entry.song = *song;
    entry.singer = singer->name;
    m_queue.push_back(std::move(entry));
    m_nextQueueEntryId = id + 1;
    return id;
}

std::int32_t Session::enqueue(std::int32_t songId, std::string_view singerName)
{
    if (findSong(songId) == nullptr || m_singers.size() >= kMaxSessionSingers ||
        m_queue.size() >= kMaxSessionQueueEntries ||
        detail::availableSessionId(m_nextSingerId) == 0 ||
        detail::availableSessionId(m_nextQueueEntryId) == 0) {
        return 0;
    }
    const std::int32_t singerId = addSinger(singerName);
    if (singerId == 0) {
        return 0;
    }
    const auto takeBack = [this, singerId] {
        m_singers.pop_back();
        m_nextSingerId = singerId;
    };
    std::int32_t entryId = 0;
    try {
        entryId = enqueueForSinger(songId, singerId);
    } catch (...) {
        takeBack();
        throw;
    }
    if (entryId == 0) {
        takeBack();
    }
    return entryId;
}

bool Session::removeQueuedEntry(std::int32_t entryId)
{
    ++m_queueRevision;
    const auto found = std::find_if(m_queue.begin(), m_queue.end(),
                                    [entryId](const QueueEntry& entry) { return entry.id == entryId; });
    if (found == m_queue.end()) {
        return false;
    }
    m_queue.erase(found);
    return true;
}

void Session::clearQueue()
{
    ++m_queueRevision;
    m_queue.clear();
}

bool Session::moveQueuedEntry(std::int32_t entryId, std::int32_t direction)
{
    ++m_queueRevision;
    QueueEntry* entry = direction == 0 ? nullptr : findQueuedEntry(entryId);
    if (entry == nullptr) {
        return false;
    }
    const std::size_t at = static_cast<std::size_t>(entry - m_queue.data());
    const std::int32_t singerId = entry->singerId;
    std::size_t other = at;
    if (direction < 0) {
        while (other > 0 && m_queue[other - 1].singerId != singerId) {
            --other;
        }
        if (other == 0) {
            return false;
        }
        --other;
    } else {
        ++other;
        while (other < m_queue.size() && m_queue[other].singerId != singerId) {
            ++other;
        }
        if (other == m_queue.size()) {
            return false;
        }
    }
    std::swap(m_queue[at], m_queue[other]);
    return true;
}

bool Session::moveQueuedEntryToTop(std::int32_t entryId)
{
    QueueEntry* entry = findQueuedEntry(entryId);
    std::size_t at = entry ? static_cast<std::size_t>(entry - m_queue.data()) : 0;
    bool moved = false;
    for (;;) {
        ++m_queueRevision;
        if (entry == nullptr) {
            return moved;
        }
        const std::int32_t singerId = m_queue[at].singerId;
        std::size_t earlier = at;
        while (earlier > 0 && m_queue[earlier - 1].singerId != singerId) {
            --earlier;
        }
        if (earlier == 0) {
            return moved;
        }
        --earlier;
        std::swap(m_queue[at], m_queue[earlier]);
        at = earlier;
        moved = true;
    }
}

bool Session::moveQueuedEntryToSingerBefore(std::int32_t entryId, std::int32_t singerId,
                                            std::int32_t beforeEntryId)
{
    ++m_queueRevision;
    const Singer* singer = findSinger(singerId);
    if (singer == nullptr) {
        return false;
    }
    if (entryId == beforeEntryId) {
        return true;
    }
    QueueEntry* entry = findQueuedEntry(entryId);
    if (entry == nullptr) {
        return false;
    }
    if (beforeEntryId != 0) {
        const QueueEntry* before = findQueuedEntry(beforeEntryId);
        if (before == nullptr || before->singerId != singerId) {
            return false;
        }
    }
    // Copied before the queue changes, so a failed allocation changes nothing.
    std::string singerName = singer->name;
    const auto from = m_queue.begin() + (entry - m_queue.data());
    QueueEntry moving = std::move(*from);
    m_queue.erase(from);
    moving.singerId = singerId;
    moving.singer = std::move(singerName);
    compactPartners(moving, singerId);

    auto place = m_queue.end();
    if (beforeEntryId != 0) {
        place = std::find_if(m_queue.begin(), m_queue.end(),
                             [beforeEntryId](const QueueEntry& each) { return each.id == beforeEntryId; });
    } else {
        const auto last = std::find_if(m_queue.rbegin(), m_queue.rend(),
                                       [singerId](const QueueEntry& each) { return each.singerId == singerId; });
        if (last != m_queue.rend()) {
            place = last.base();
        }
    }
    // The erase left room, so this insertion does not allocate.
    m_queue.insert(place, std::move(moving));
    return true;
}

bool Session::setQueuedEntryPartners(std::int32_t entryId, std::span<const std::int32_t> partnerIds)
{
    if (partnerIds.size() > kMaxPerformancePartners) {
        return false;
    }
    QueueEntry* entry = findQueuedEntry(entryId);
    if (entry == nullptr || !admitLivePartners(entry->singerId, partnerIds)) {
        return false;
    }
    std::array<std::int32_t, kMaxPerformancePartners> wanted{};
    std::copy(partnerIds.begin(), partnerIds.end(), wanted.begin());
    if (wanted == entry->partnerIds) {
        return false;
    }
    assignLivePartners(*entry, partnerIds);
    ++m_queueRevision;
    return true;
}

} // namespace fenk::core
