// The library query and search family: one page of every match, or the
// first n matches, kept in the core as library indices and read row by row.
// The unfiltered query keeps its whole match list, so that turning a page or
// typing on filters a list instead of scanning the library again.

#include "core/api/core_handle.h"

#include "core/media/karaoke_provider.h"
#include "core/primitives/boundary_primitives.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fenk::core::detail {

namespace {

constexpr int kDefaultPageSize = 100;
constexpr int kDefaultSearchLimit = 100;
constexpr std::size_t kDefaultSearchResults = 100;
constexpr std::size_t kRecentSongWindow = 25;
// Extensions are few in any real library; beyond this many the check would
// cost more per query than the cache saves.
constexpr std::size_t kMaxCheckedExtensions = 64;
// A provider word must be shorter than this to count as a code.
constexpr std::size_t kProviderWordBytes = 4;

int clampedTotal(std::uint64_t total) noexcept
{
    return static_cast<int>(std::min<std::uint64_t>(total, std::numeric_limits<int>::max()));
}

std::string lowerAscii(std::string_view text)
{
    std::string lowered(text);
    for (char& byte : lowered) {
        if (byte >= 'A' && byte <= 'Z') {
            byte = static_cast<char>(byte - 'A' + 'a');
        }
    }
    return lowered;
}

// The text after the last "." of the file name, empty without one.
std::string_view fileExtension(std::string_view path)
{
    const std::string_view name = path.substr(boundary::basename(path));
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

// What the flat field argument asks for.
SongSearchField fieldSelection(int field) noexcept
{
    switch (field) {
    case 1:
        return SongSearchField::Title;
    case 2:
        return SongSearchField::Artist;
    case 3:
        return SongSearchField::FileName;
    default:
        return SongSearchField::All;
    }
}

SongSearchStrategy strategyOf(int wordMode) noexcept
{
    return wordMode == 1 ? SongSearchStrategy::AnyWord : SongSearchStrategy::AllWords;
}

// The provider filter's key: "" for none, "?" for songs without a code, else
// the normalised code; absent when the text is unreadable or names no code.
std::optional<std::string> providerKey(const char* provider)
{
    const std::optional<std::string_view> text = bounded_c_string(provider, kCoreTextLimitBytes);
    if (!text) {
        return std::nullopt;
    }
    if (text->empty()) {
        return std::string();
    }
    if (*text == "?") {
        return std::string("?");
    }
    std::string code = normalizeKaraokeProvider(*text);
    if (code.empty()) {
        return std::nullopt;
    }
    return code;
}

bool passesProvider(const Song& song, const std::string& key) noexcept
{
    if (key.empty()) {
        return true;
    }
    if (key == "?") {
        return song.karaokeProvider.empty();
    }
    return song.karaokeProvider == key;
}

// The song ids of the last 25 played performances.
std::vector<std::int32_t> recentSongIds(const Session& session)
{
    const auto& history = session.history();
    const std::size_t from = history.size() > kRecentSongWindow ? history.size() - kRecentSongWindow : 0;
    std::vector<std::int32_t> ids;
    ids.reserve(history.size() - from);
    for (std::size_t at = from; at < history.size(); ++at) {
        ids.push_back(history[at].song.id);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// A query that looks like a provider code or a provider's name is kept off
// the common cache: a word of it may be meant for the provider rather than
// for the file names.
bool mentionsProvider(std::string_view planText)
{
    std::size_t at = 0;
    while (at < planText.size()) {
        const std::size_t end = std::min(planText.find(' ', at), planText.size());
        const std::string_view word = planText.substr(at, end - at);
        at = end + 1;
        if (word.empty()) {
            continue;
        }
        if (word.size() < kProviderWordBytes && !normalizeKaraokeProvider(word).empty()) {
            return true;
        }
        for (const KaraokeProvider& provider : karaokeProviderCatalog) {
            if (lowerAscii(provider.code).find(word) != std::string::npos ||
                lowerAscii(provider.name).find(word) != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

// The installed cache's exact answer for the plan text, when it has one.
std::optional<std::span<const std::uint32_t>> commonCacheAnswer(const LibraryQueryState& state,
                                                                std::size_t librarySize,
                                                                std::string_view planText)
{
    const CommonFilenameWordCache* cache = state.installedCommonCache.get();
    if (cache == nullptr || cache->songCount != librarySize) {
        return std::nullopt;
    }
    std::span<const std::uint32_t> span;
    if (!lookupCommonFilenameWordCache(*cache, planText, span)) {
        return std::nullopt;
    }
    if (!commonCacheAnswersExactly(state.installedCacheExtensions, planText)) {
        return std::nullopt;
    }
    return span;
}

// Keeps entries start..start+count-1 of the list as the page.
template <typename List>
void storePage(std::vector<std::uint64_t>& page, const List& matches, int offset, int pageSize)
{
    const std::size_t start = std::min<std::size_t>(static_cast<std::size_t>(offset), matches.size());
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(pageSize), matches.size() - start);
    page.assign(matches.begin() + static_cast<std::ptrdiff_t>(start),
                matches.begin() + static_cast<std::ptrdiff_t>(start + count));
}

// Visits every song in library order, pages the matches and keeps them in
// `cached` until there are too many to keep. Returns the number of matches
// and whether `cached` is complete.
template <typename Matches>
std::pair<std::uint64_t, bool> scanLibrary(std::span<const Song> songs, std::vector<std::uint64_t>& page,
                                           std::vector<std::uint64_t>& cached, int offset, int pageSize,
                                           Matches&& matches)
{
    std::uint64_t total = 0;
    bool caching = true;
    for (std::size_t at = 0; at < songs.size(); ++at) {
        if (!matches(songs[at])) {
            continue;
        }
        if (total >= static_cast<std::uint64_t>(offset) && page.size() < static_cast<std::size_t>(pageSize)) {
            page.push_back(at);
        }
        ++total;
        if (caching) {
            if (cached.size() == kMaxCachedMatches) {
                cached.clear();
                cached.shrink_to_fit();
                caching = false;
            } else {
                cached.push_back(at);
            }
        }
    }
    return {total, caching};
}

const Song* songAtResultIndex(const fenk_core& core, const std::vector<std::uint64_t>& results, int index) noexcept
{
    if (index < 0 || static_cast<std::size_t>(index) >= results.size()) {
        return nullptr;
    }
    const std::span<const Song> songs = core.session.songs();
    const std::uint64_t position = results[static_cast<std::size_t>(index)];
    return position < songs.size() ? &songs[position] : nullptr;
}

int resultSongId(fenk_core* core, std::vector<std::uint64_t> LibraryQueryState::*list, int index) noexcept
{
    return coreCall(core, 0, [&](fenk_core& c) {
        const Song* song = songAtResultIndex(c, c.library.*list, index);
        return song ? static_cast<int>(song->id) : 0;
    });
}

const char* resultSongText(fenk_core* core, std::vector<std::uint64_t> LibraryQueryState::*list, int index,
                           std::string Song::*text) noexcept
{
    return coreCall(core, static_cast<const char*>(kNeutralText), [&](fenk_core& c) -> const char* {
        const Song* song = songAtResultIndex(c, c.library.*list, index);
        return song ? store_core_string(song->*text) : kNeutralText;
    });
}

int resultCount(fenk_core* core, std::vector<std::uint64_t> LibraryQueryState::*list) noexcept
{
    return coreCall(core, 0, [&](fenk_core& c) { return clampedTotal((c.library.*list).size()); });
}

int libraryQuery(fenk_core& core, const char* query, int offset, int pageSize)
{
    LibraryQueryState& state = core.library;
    const std::span<const Song> songs = core.session.songs();
    offset = std::max(offset, 0);
    pageSize = pageSize < 1 ? kDefaultPageSize : pageSize;
    state.libraryResults.clear();
    state.lastSearchCacheHit = false;
    LibraryQueryCache& cache = state.libraryQueryCache;

    const std::optional<std::string_view> text = bounded_c_string(query, kCoreTextLimitBytes);
    if (!text) {
        core.lastError = kTextInputRefused;
        cache.valid = false;
        cache.queryText.clear();
        cache.matches.clear();
        return 0;
    }
    const SongSearchQueryPlan plan = buildSongSearchQueryPlan(*text);
    const auto matchesPlan = [&](const Song& song) {
        return songMatchesSearchQueryPlan(song, plan, SongSearchField::FileName, SongSearchStrategy::AllWords);
    };

    if (cache.valid && cache.librarySize == songs.size()) {
        if (plan.normalized == cache.queryText) {
            storePage(state.libraryResults, cache.matches, offset, pageSize);
            return clampedTotal(cache.matches.size());
        }
        if (plan.normalized.starts_with(cache.queryText)) {
            // Typing on only narrows an every-word question: the new matches
            // are among the old ones.
            cache.queryText = plan.normalized;
            std::erase_if(cache.matches, [&](std::uint64_t at) { return at >= songs.size() || !matchesPlan(songs[at]); });
            storePage(state.libraryResults, cache.matches, offset, pageSize);
            return clampedTotal(cache.matches.size());
        }
    }

    const bool providerQuestion =
        core.session.providerSongCount() != 0 && !plan.normalized.empty() && mentionsProvider(plan.normalized);
    if (!providerQuestion) {
        if (const auto span = commonCacheAnswer(state, songs.size(), plan.normalized)) {
            state.lastSearchCacheHit = true;
            storePage(state.libraryResults, *span, offset, pageSize);
            cache.valid = false;
            cache.queryText.clear();
            if (span->size() <= kMaxCachedMatches) {
                cache.matches.assign(span->begin(), span->end());
                cache.queryText = plan.normalized;
                cache.librarySize = songs.size();
                cache.valid = true;
            } else {
                cache.matches.clear();
            }
            return clampedTotal(span->size());
        }
    }

    cache.valid = false;
    cache.librarySize = songs.size();
    cache.matches.clear();
    cache.queryText = plan.normalized;
    const auto [total, complete] = scanLibrary(songs, state.libraryResults, cache.matches, offset, pageSize, matchesPlan);
    if (complete) {
        cache.valid = true;
    } else {
        cache.matches.clear();
        cache.queryText.clear();
    }
    return clampedTotal(total);
}

int filteredLibraryQuery(fenk_core& core, const char* query, int offset, int pageSize, int field, int wordMode,
                         int hideRecent, int venueFavorites, const char* provider)
{
    const std::optional<std::string> key = providerKey(provider);
    if (!key) {
        return 0;
    }
    const SongSearchField selection = fieldSelection(field);
    const SongSearchStrategy strategy = strategyOf(wordMode);
    const bool unfiltered = key->empty() && hideRecent == 0 && strategy == SongSearchStrategy::AllWords &&
                            selection == SongSearchField::All;

    LibraryQueryState& state = core.library;
    const std::span<const Song> songs = core.session.songs();
    pageSize = pageSize < 1 ? kDefaultPageSize : pageSize;
    state.libraryResults.clear();
    state.lastSearchCacheHit = false;
    const std::optional<std::string_view> text = bounded_c_string(query, kCoreTextLimitBytes);
    if (!text) {
        core.lastError = kTextInputRefused;
        return -1;
    }
    const SongSearchQueryPlan plan = buildSongSearchQueryPlan(*text);
    // All fields without a filter: an empty question matches every song on
    // either path, so only then may the file-name query (and its caches)
    // answer. Any other text must search every field, whatever the
    // venue-favourites switch says.
    if (unfiltered && plan.normalized.empty()) {
        return libraryQuery(core, query, offset, pageSize);
    }

    FilteredQueryKey question;
    question.queryText = plan.normalized;
    question.providerKey = *key;
    question.field = selection;
    question.strategy = strategy;
    question.hideRecent = hideRecent != 0;
    question.venueFavorites = venueFavorites != 0;
    if (question.hideRecent) {
        question.recentSongIds = recentSongIds(core.session);
    }
    offset = std::max(offset, 0);

    FilteredQueryCache& cache = state.filteredQueryCache;
    if (cache.valid && cache.key == question) {
        storePage(state.libraryResults, cache.matches, offset, pageSize);
        return clampedTotal(cache.matches.size());
    }
    if (cache.valid && strategy == SongSearchStrategy::AllWords &&
        question.queryText.starts_with(cache.key.queryText)) {
        FilteredQueryKey typedOn = cache.key;
        typedOn.queryText = question.queryText;
        if (typedOn == question) {
            // The same filters with more typed: every new match is an old
            // one, as in the unfiltered query. Keeps the all-fields view as
            // quick to type into as the file-name one.
            cache.key.queryText = question.queryText;
            std::erase_if(cache.matches, [&](std::uint64_t at) {
                return at >= songs.size() || !songMatchesSearchQueryPlan(songs[at], plan, selection, strategy);
            });
            storePage(state.libraryResults, cache.matches, offset, pageSize);
            return clampedTotal(cache.matches.size());
        }
    }
    cache.valid = false;
    cache.matches.clear();
    cache.key = std::move(question);
    const FilteredQueryKey& asked = cache.key;
    const auto matches = [&](const Song& song) {
        if (!passesProvider(song, asked.providerKey)) {
            return false;
        }
        if (asked.hideRecent &&
            std::binary_search(asked.recentSongIds.begin(), asked.recentSongIds.end(), song.id)) {
            return false;
        }
        return songMatchesSearchQueryPlan(song, plan, asked.field, asked.strategy);
    };
    const auto [total, complete] = scanLibrary(songs, state.libraryResults, cache.matches, offset, pageSize, matches);
    cache.valid = complete;
    return clampedTotal(total);
}

int filteredSearch(fenk_core& core, const char* query, int limit, int field, int wordMode, int hideRecent,
                   const char* provider)
{
    const std::optional<std::string> key = providerKey(provider);
    if (!key) {
        return 0;
    }
    LibraryQueryState& state = core.library;
    const std::span<const Song> songs = core.session.songs();
    limit = limit < 1 ? kDefaultSearchLimit : limit;
    state.searchResults.clear();
    state.lastSearchCacheHit = false;
    const std::optional<std::string_view> text = bounded_c_string(query, kCoreTextLimitBytes);
    if (!text) {
        core.lastError = kTextInputRefused;
        return -1;
    }
    const SongSearchQueryPlan plan = buildSongSearchQueryPlan(*text);
    const SongSearchField selection = fieldSelection(field);
    const SongSearchStrategy strategy = strategyOf(wordMode);

    if (selection == SongSearchField::FileName && key->empty() && hideRecent == 0 &&
        strategy == SongSearchStrategy::AllWords) {
        if (const auto span = commonCacheAnswer(state, songs.size(), plan.normalized)) {
            state.lastSearchCacheHit = true;
            const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(limit), span->size());
            state.searchResults.assign(span->begin(), span->begin() + static_cast<std::ptrdiff_t>(count));
            return static_cast<int>(count);
        }
    }

    std::vector<std::int32_t> recent;
    if (hideRecent != 0) {
        recent = recentSongIds(core.session);
    }
    for (std::size_t at = 0; at < songs.size(); ++at) {
        const Song& song = songs[at];
        if (!passesProvider(song, *key)) {
            continue;
        }
        if (hideRecent != 0 && std::binary_search(recent.begin(), recent.end(), song.id)) {
            continue;
        }
        if (!songMatchesSearchQueryPlan(song, plan, selection, strategy)) {
            continue;
        }
        state.searchResults.push_back(at);
        if (state.searchResults.size() >= static_cast<std::size_t>(limit)) {
            break;
        }
    }
    return static_cast<int>(state.searchResults.size());
}

} // namespace

std::uint64_t saturatingTotal(std::uint64_t a, std::uint64_t b) noexcept
{
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t nextNonZero(std::uint64_t counter) noexcept
{
    return counter + 1 == 0 ? 1 : counter + 1;
}

CommonCacheExtensions commonCacheExtensions(std::span<const Song> songs)
{
    CommonCacheExtensions found;
    for (const Song& song : songs) {
        const std::string_view extension = fileExtension(song.path);
        if (extension.empty()) {
            continue;
        }
        const std::string lowered = lowerAscii(extension);
        if (std::find(found.extensions.begin(), found.extensions.end(), lowered) != found.extensions.end()) {
            continue;
        }
        if (found.extensions.size() == kMaxCheckedExtensions) {
            found.extensions.clear();
            found.overflow = true;
            return found;
        }
        found.extensions.push_back(lowered);
    }
    return found;
}

bool commonCacheAnswersExactly(const CommonCacheExtensions& extensions, std::string_view word) noexcept
{
    if (extensions.overflow) {
        return false;
    }
    return std::none_of(extensions.extensions.begin(), extensions.extensions.end(),
                        [&](const std::string& extension) { return extension.find(word) != std::string::npos; });
}

void clear_library_query_state(fenk_core& core) noexcept
{
    LibraryQueryState& state = core.library;
    state.searchResults.clear();
    state.libraryResults.clear();
    state.libraryQueryCache.matches.clear();
    state.libraryQueryCache.queryText.clear();
    state.libraryQueryCache.valid = false;
    state.libraryQueryCache.librarySize = core.session.songs().size();
    state.filteredQueryCache.valid = false;
    state.filteredQueryCache.matches.clear();
    if (state.installedCommonCache) {
        state.commonCacheHits = saturatingTotal(state.commonCacheHits, state.installedCommonCache->hits.load());
        state.commonCacheMisses = saturatingTotal(state.commonCacheMisses, state.installedCommonCache->misses.load());
        state.retiredCommonCache = std::move(state.installedCommonCache);
        state.installedCommonCache.reset();
        state.installedCacheExtensions = CommonCacheExtensions();
    }
    state.libraryGeneration = nextNonZero(state.libraryGeneration);
    state.commonCacheBuildSequence = nextNonZero(state.commonCacheBuildSequence);
    state.lastSearchCacheHit = false;
}

void populate_default_search_results(fenk_core& core) noexcept
{
    clear_library_query_state(core);
    const std::size_t count = std::min(kDefaultSearchResults, core.session.songs().size());
    try {
        std::vector<std::uint64_t> first(count);
        for (std::size_t at = 0; at < count; ++at) {
            first[at] = at;
        }
        core.library.searchResults = std::move(first);
    } catch (...) {
        core.library.searchResults.clear();
    }
}

} // namespace fenk::core::detail

using fenk::core::detail::LibraryQueryState;
using fenk::core::detail::coreCall;

extern "C" {

int fenk_library_query(fenk_core* core, const char* query, int offset, int pageSize)
{
    return coreCall(core, 0, [&](fenk_core& c) { return fenk::core::detail::libraryQuery(c, query, offset, pageSize); });
}

int fenk_library_query_filtered(fenk_core* core, const char* query, int offset, int pageSize, int field,
                                int wordMode, int hideRecent, int venueFavorites)
{
    return std::max(0, fenk_library_query_filtered_with_provider(core, query, offset, pageSize, field, wordMode,
                                                                 hideRecent, venueFavorites, nullptr));
}

int fenk_library_query_filtered_with_provider(fenk_core* core, const char* query, int offset, int pageSize,
                                              int field, int wordMode, int hideRecent, int venueFavorites,
                                              const char* provider)
{
    return coreCall(core, -1, [&](fenk_core& c) {
        return fenk::core::detail::filteredLibraryQuery(c, query, offset, pageSize, field, wordMode, hideRecent,
                                                        venueFavorites, provider);
    });
}

int fenk_library_result_count(fenk_core* core)
{
    return fenk::core::detail::resultCount(core, &LibraryQueryState::libraryResults);
}

int fenk_library_result_song_id(fenk_core* core, int index)
{
    return fenk::core::detail::resultSongId(core, &LibraryQueryState::libraryResults, index);
}

const char* fenk_library_result_song_title(fenk_core* core, int index)
{
    return fenk::core::detail::resultSongText(core, &LibraryQueryState::libraryResults, index,
                                              &fenk::core::Song::title);
}

const char* fenk_library_result_song_artist(fenk_core* core, int index)
{
    return fenk::core::detail::resultSongText(core, &LibraryQueryState::libraryResults, index,
                                              &fenk::core::Song::artist);
}

const char* fenk_library_result_song_path(fenk_core* core, int index)
{
    return fenk::core::detail::resultSongText(core, &LibraryQueryState::libraryResults, index,
                                              &fenk::core::Song::path);
}

const char* fenk_library_result_song_format(fenk_core* core, int index)
{
    return fenk::core::detail::resultSongText(core, &LibraryQueryState::libraryResults, index,
                                              &fenk::core::Song::format);
}

const char* fenk_library_result_song_cdg_path(fenk_core* core, int index)
{
    return fenk::core::detail::resultSongText(core, &LibraryQueryState::libraryResults, index,
                                              &fenk::core::Song::cdgPath);
}

const char* fenk_library_result_song_provider(fenk_core* core, int index)
{
    return fenk::core::detail::resultSongText(core, &LibraryQueryState::libraryResults, index,
                                              &fenk::core::Song::karaokeProvider);
}

int fenk_search(fenk_core* core, const char* query, int limit)
{
    return std::max(0, fenk_search_filtered_with_provider(core, query, limit, 3, 0, 0, 0, nullptr));
}

int fenk_search_filtered(fenk_core* core, const char* query, int limit, int field, int wordMode, int hideRecent,
                         int venueFavorites)
{
    return std::max(0, fenk_search_filtered_with_provider(core, query, limit, field, wordMode, hideRecent,
                                                          venueFavorites, nullptr));
}

int fenk_search_filtered_with_provider(fenk_core* core, const char* query, int limit, int field, int wordMode,
                                       int hideRecent, int /*venueFavorites*/, const char* provider)
{
    return coreCall(core, -1, [&](fenk_core& c) {
        return fenk::core::detail::filteredSearch(c, query, limit, field, wordMode, hideRecent, provider);
    });
}

int fenk_search_count(fenk_core* core)
{
    return fenk::core::detail::resultCount(core, &LibraryQueryState::searchResults);
}

int fenk_search_song_id(fenk_core* core, int index)
{
    return fenk::core::detail::resultSongId(core, &LibraryQueryState::searchResults, index);
}

const char* fenk_search_song_title(fenk_core* core, int index)
{
    return fenk::core::detail::resultSongText(core, &LibraryQueryState::searchResults, index,
                                              &fenk::core::Song::title);
}

const char* fenk_search_song_artist(fenk_core* core, int index)
{
    return fenk::core::detail::resultSongText(core, &LibraryQueryState::searchResults, index,
                                              &fenk::core::Song::artist);
}

const char* fenk_search_song_path(fenk_core* core, int index)
{
    return fenk::core::detail::resultSongText(core, &LibraryQueryState::searchResults, index,
                                              &fenk::core::Song::path);
}

const char* fenk_search_song_format(fenk_core* core, int index)
{
    return fenk::core::detail::resultSongText(core, &LibraryQueryState::searchResults, index,
                                              &fenk::core::Song::format);
}

const char* fenk_search_song_cdg_path(fenk_core* core, int index)
{
    return fenk::core::detail::resultSongText(core, &LibraryQueryState::searchResults, index,
                                              &fenk::core::Song::cdgPath);
}

const char* fenk_search_song_provider(fenk_core* core, int index)
{
    return fenk::core::detail::resultSongText(core, &LibraryQueryState::searchResults, index,
                                              &fenk::core::Song::karaokeProvider);
}

} // extern "C"
