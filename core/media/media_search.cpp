#include "core/media/media_search.h"

#include "core/primitives/boundary_primitives.h"
#include "core/media/karaoke_provider.h"
#include "core/media/media_library_internal.h"
#include "core/text/text_normalization.h"

#include <algorithm>

namespace fenk::core {
namespace {

// Unlimited searches reserve at most this many results up front.
constexpr std::uint64_t kUnlimitedReserve = 256;

bool isSearchSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view providerName(std::string_view code)
{
    for (const KaraokeProvider& provider : karaokeProviderCatalog) {
        if (provider.code == code) {
            return provider.name;
        }
    }
    return {};
}

std::string_view fileName(const Song& song)
{
    return std::string_view(song.path).substr(detail::boundary::basename(song.path));
}

bool songFieldContainsNeedle(const Song& song, std::string_view needle, SongSearchField field)
{
    using detail::boundary::contains;
    switch (field) {
    case SongSearchField::FileName:
        return contains(fileName(song), needle);
    case SongSearchField::Artist:
        return contains(song.artist, needle);
    case SongSearchField::Title:
        return contains(song.title, needle);
    case SongSearchField::All: {
        if (contains(fileName(song), needle) || contains(song.artist, needle) ||
            contains(song.title, needle) || contains(song.karaokeProvider, needle)) {
            return true;
        }
        const std::string_view name = providerName(song.karaokeProvider);
        return !name.empty() && contains(name, needle);
    }
    }
    return false;
}

// Steps 3 and 4 of a match over terms handed out one by one; `next` answers
// false when no term is left.
template <typename NextTerm>
bool matchTerms(const Song& song, SongSearchField field, SongSearchStrategy strategy, NextTerm&& next)
{
    std::string_view term;
    while (next(term)) {
        const bool found = songFieldContainsNeedle(song, term, field);
        if (strategy == SongSearchStrategy::AllWords && !found) {
            return false;
        }
        if (strategy == SongSearchStrategy::AnyWord && found) {
            return true;
        }
    }
    return strategy == SongSearchStrategy::AllWords;
}

bool matchesQueryPlan(const Song& song, const SongSearchQueryPlan& plan, SongSearchField field,
                      SongSearchStrategy strategy)
{
    if (plan.normalized.empty()) {
        return true;
    }
    if (plan.terms.empty()) {
        return false;
    }
    std::size_t at = 0;
    return matchTerms(song, field, strategy, [&](std::string_view& term) {
        if (at == plan.terms.size()) {
            return false;
        }
        const detail::ByteField& t = plan.terms[at++];
        term = std::string_view(plan.normalized).substr(t.offset, t.length);
        return true;
    });
}

} // namespace

std::string normalizeSongSearchQuery(std::string_view query)
{
    return detail::lower(media::trim(query));
}

SongSearchQueryPlan buildSongSearchQueryPlan(std::string_view query)
{
    SongSearchQueryPlan plan;
    plan.normalized = normalizeSongSearchQuery(query);
    const std::string& text = plan.normalized;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSearchSpace(text[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < text.size() && !isSearchSpace(text[i])) {
            ++i;
        }
        if (i > start) {
            plan.terms.push_back({start, i - start});
        }
    }
    return plan;
}

bool songMatchesSearchQueryPlan(const Song& song, const SongSearchQueryPlan& plan,
                                SongSearchField field, SongSearchStrategy strategy)
{
    return matchesQueryPlan(song, plan, field, strategy);
}

bool songMatchesNormalizedSearchQuery(const Song& song, std::string_view normalizedQuery,
                                      SongSearchField field, SongSearchStrategy strategy)
{
    if (normalizedQuery.empty()) {
        return true;
    }
    std::size_t i = 0;
    bool anyTerm = false;
    const bool matched = matchTerms(song, field, strategy, [&](std::string_view& term) {
        while (i < normalizedQuery.size() && isSearchSpace(normalizedQuery[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < normalizedQuery.size() && !isSearchSpace(normalizedQuery[i])) {
            ++i;
        }
        if (i == start) {
            return false;
        }
        anyTerm = true;
        term = normalizedQuery.substr(start, i - start);
        return true;
    });
    return anyTerm && matched;
}

std::vector<Song> searchSongs(std::span<const Song> songs, std::string_view query,
                              std::uint64_t limit, SongSearchField field,
                              SongSearchStrategy strategy)
{
    const SongSearchQueryPlan plan = buildSongSearchQueryPlan(query);
    std::vector<Song> result;
    result.reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>(songs.size(), limit > 0 ? limit : kUnlimitedReserve)));
    for (const Song& song : songs) {
        if (matchesQueryPlan(song, plan, field, strategy)) {
            result.push_back(song);
            if (limit > 0 && result.size() >= limit) {
                break;
            }
        }
    }
    return result;
}

SongSearchWindow searchSongsWindow(std::span<const Song> songs, std::string_view query,
                                   std::uint64_t offset, std::uint64_t pageSize,
                                   SongSearchField field, SongSearchStrategy strategy)
{
    const SongSearchQueryPlan plan = buildSongSearchQueryPlan(query);
    SongSearchWindow window;
    if (pageSize > 0 && offset < songs.size()) {
        window.songs.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(pageSize, songs.size() - offset)));
    }
    for (const Song& song : songs) {
        if (!matchesQueryPlan(song, plan, field, strategy)) {
            continue;
        }
        const std::uint64_t number = window.totalMatches++;
        if (number >= offset && (pageSize == 0 || window.songs.size() < pageSize)) {
            window.songs.push_back(song);
        }
    }
    return window;
}

} // namespace fenk::core
