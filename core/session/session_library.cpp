#include "core/session/session.h"

#include "core/media/karaoke_provider.h"
#include "core/media/media_library.h"
#include "core/media/media_search.h"
#include "core/text/text_normalization.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace fenk::core {
namespace {

// Grows geometrically so that one more element fits; reserving exactly one
// more each time would make building a library quadratic.
template <typename T>
void reserveOneMore(std::vector<T>& list, const char* tooLarge)
{
    if (list.size() < list.capacity()) {
        return;
    }
    if (list.size() >= list.max_size()) {
        throw std::length_error(tooLarge);
    }
    const std::size_t room = list.max_size() - list.size();
    list.reserve(list.size() + std::min(room, std::max<std::size_t>(list.size(), 16)));
}

constexpr const char* kLibraryTooLarge = "Media library is too large";

} // namespace

namespace detail {

std::string trimControlWhitespace(std::string_view text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    // After control bytes become spaces, white space is just the space.
    const auto blank = [](unsigned char byte) { return byte <= 0x20 || byte == 0x7F; };
    while (first < last && blank(static_cast<unsigned char>(text[first]))) {
        ++first;
    }
    while (last > first && blank(static_cast<unsigned char>(text[last - 1]))) {
        --last;
    }
    std::string cleaned(text.substr(first, last - first));
    for (char& byte : cleaned) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x20 || value == 0x7F) {
            byte = ' ';
        }
    }
    return cleaned;
}

std::int32_t availableSessionId(std::int32_t counter) noexcept
{
    return counter >= 1 && counter <= kMaxSessionId ? counter : 0;
}

} // namespace detail

const Song* Session::findSong(std::int32_t songId) const noexcept
{
    const auto found = std::lower_bound(
        m_songIdIndex.begin(), m_songIdIndex.end(), songId,
        [this](std::size_t position, std::int32_t id) { return m_songs[position].id < id; });
    if (found == m_songIdIndex.end() || m_songs[*found].id != songId) {
        return nullptr;
    }
    return &m_songs[*found];
}

const Song* Session::findSongByPath(std::string_view path) const noexcept
{
    // std::string_view compares as unsigned bytes, a prefix first.
    const auto found = std::lower_bound(
        m_songPathIndex.begin(), m_songPathIndex.end(), path,
        [this](std::size_t position, std::string_view key) { return std::string_view(m_songs[position].path) < key; });
    if (found == m_songPathIndex.end() || m_songs[*found].path != path) {
        return nullptr;
    }
    return &m_songs[*found];
}

std::int32_t Session::addSong(Song song)
{
    if (song.path.empty()) {
        return 0;
    }
    if (!song.karaokeProvider.empty()) {
        song.karaokeProvider = normalizeKaraokeProvider(song.karaokeProvider);
        if (song.karaokeProvider.empty()) {
            return 0;
        }
    }
    if (const Song* known = findSongByPath(song.path)) {
        Song& existing = m_songs[static_cast<std::size_t>(known - m_songs.data())];
        const bool hadProvider = !existing.karaokeProvider.empty();
        existing.title = std::move(song.title);
        existing.artist = std::move(song.artist);
        existing.format = std::move(song.format);
        existing.cdgPath = std::move(song.cdgPath);
        existing.archiveIdentity = std::move(song.archiveIdentity);
        existing.karaokeProvider = std::move(song.karaokeProvider);
        const bool hasProvider = !existing.karaokeProvider.empty();
        if (hadProvider && !hasProvider) {
            --m_providerSongCount;
        } else if (!hadProvider && hasProvider) {
            ++m_providerSongCount;
        }
        return existing.id;
    }
    const std::int32_t id = detail::availableSessionId(m_nextSongId);
    if (id == 0) {
        return 0;
    }
    reserveOneMore(m_songs, kLibraryTooLarge);
    reserveOneMore(m_songIdIndex, kLibraryTooLarge);
    reserveOneMore(m_songPathIndex, kLibraryTooLarge);

    const std::size_t position = m_songs.size();
    song.id = id;
    const auto pathPlace = std::lower_bound(
        m_songPathIndex.begin(), m_songPathIndex.end(), std::string_view(song.path),
        [this](std::size_t at, std::string_view key) { return std::string_view(m_songs[at].path) < key; });
    const auto pathOffset = pathPlace - m_songPathIndex.begin();
    if (!song.karaokeProvider.empty()) {
        ++m_providerSongCount;
    }
    m_songs.push_back(std::move(song));
    // The new id is the largest, so the id index stays sorted.
    m_songIdIndex.push_back(position);
    m_songPathIndex.insert(m_songPathIndex.begin() + pathOffset, position);
    m_nextSongId = id + 1;
    return id;
}

std::int32_t Session::addSong(std::string_view path, std::string_view title,
                              std::string_view artist, std::string_view format)
{
    if (path.empty()) {
        return 0;
    }
    std::string givenTitle = detail::trimControlWhitespace(title);
    std::string givenArtist = detail::trimControlWhitespace(artist);
    std::string givenFormat = detail::trimControlWhitespace(format);
    Song base = songFromPath(0, pathFromUtf8(path), true);
    if (givenTitle.empty()) {
        if (!givenFormat.empty()) {
            base.format = std::move(givenFormat);
        }
        return addSong(std::move(base));
    }
    Song song;
    song.path = std::string(path);
    song.title = std::move(givenTitle);
    song.artist = std::move(givenArtist);
    song.format = std::move(givenFormat);
    song.cdgPath = pairedCdgPath(pathFromUtf8(path));
    song.karaokeProvider = std::move(base.karaokeProvider);
    song.archiveIdentity = std::move(base.archiveIdentity);
    return addSong(std::move(song));
}

std::vector<Song> Session::search(std::string_view query, std::uint64_t limit) const
{
    return searchSongs(m_songs, query, limit, SongSearchField::FileName,
                       SongSearchStrategy::AllWords);
}

} // namespace fenk::core
