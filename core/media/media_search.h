#pragma once

// The plain, exact song matcher: a query is trimmed and lower-cased once
// into a plan of words, and each song is tested word by word with ASCII
// case-insensitive containment in its file name, artist, title or provider.
// Matching keeps the library's order. Pure functions over the caller's
// songs, which must not change during a call; any thread.

#include "core/media/song.h"
#include "core/primitives/stability_primitives.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fenk::core {

struct SongSearchQueryPlan {
    // The query trimmed and with A..Z lowered.
    std::string normalized;
    // The maximal runs of non-white-space bytes of `normalized`, in order.
    std::vector<detail::ByteField> terms;
};

// Shared with the flat interface: never renumber.
enum class SongSearchField : std::uint32_t {
    FileName = 0, // the text after the path's last "/" or "\"
    Artist = 1,
    Title = 2,
    // File name, artist, title, provider code, then the provider's catalogue
    // name; the first that contains the term decides.
    All = 3,
};

// Shared with the flat interface: never renumber. Any other value matches
// nothing but an empty query.
enum class SongSearchStrategy : std::uint32_t { AllWords = 0, AnyWord = 1 };

struct SongSearchWindow {
    std::vector<Song> songs;
    std::uint64_t totalMatches = 0;
};

std::string normalizeSongSearchQuery(std::string_view query);
SongSearchQueryPlan buildSongSearchQueryPlan(std::string_view query);

// An empty normalized query matches every song; a plan without terms none.
bool songMatchesSearchQueryPlan(const Song& song, const SongSearchQueryPlan& plan,
                                SongSearchField field, SongSearchStrategy strategy);
// The same test over an already normalized query, split on the fly.
bool songMatchesNormalizedSearchQuery(const Song& song, std::string_view normalizedQuery,
                                      SongSearchField field, SongSearchStrategy strategy);

// The matches in library order; a limit of 0 means no limit.
std::vector<Song> searchSongs(std::span<const Song> songs, std::string_view query,
                              std::uint64_t limit, SongSearchField field,
                              SongSearchStrategy strategy);
// Matches numbered from 0 in library order; the page takes those from
// `offset` on, at most `pageSize` of them (0: all). Counts every match.
SongSearchWindow searchSongsWindow(std::span<const Song> songs, std::string_view query,
                                   std::uint64_t offset, std::uint64_t pageSize,
                                   SongSearchField field, SongSearchStrategy strategy);

} // namespace fenk::core
