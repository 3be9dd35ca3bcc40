#include "core/api/fenk_api.h"

#include "core/api/core_handle.h"
#include "core/api/tests/api_test_fixture.h"
#include "core/media/karaoke_provider.h"
#include "core/media/media_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace fenk::core {
namespace {

using testing::ApiCore;

Song song(const std::string& path, const std::string& title, const std::string& artist,
          const std::string& provider = {})
{
    Song made;
    made.path = path;
    made.title = title;
    made.artist = artist;
    made.format = "mp3";
    made.karaokeProvider = provider;
    return made;
}

struct Answer {
    int total = 0;
    std::vector<int> ids;
    bool operator==(const Answer&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Answer& answer)
{
    out << answer.total << " [";
    for (const int id : answer.ids) {
        out << id << ' ';
    }
    return out << ']';
}

Answer libraryPage(fenk_core* core, int total)
{
    Answer answer{total, {}};
    for (int at = 0; at < fenk_library_result_count(core); ++at) {
        answer.ids.push_back(fenk_library_result_song_id(core, at));
    }
    return answer;
}

Answer searchList(fenk_core* core, int total)
{
    Answer answer{total, {}};
    for (int at = 0; at < fenk_search_count(core); ++at) {
        answer.ids.push_back(fenk_search_song_id(core, at));
    }
    return answer;
}

// What a fresh scan of the library answers: every song in library order
// through the matcher, no cache involved.
struct Question {
    std::string query;
    SongSearchField field = SongSearchField::FileName;
    SongSearchStrategy strategy = SongSearchStrategy::AllWords;
    std::string providerKey;
    bool hideRecent = false;
};

std::vector<int> freshMatches(const Session& session, const Question& question)
{
    std::vector<int> recent;
    const auto& history = session.history();
    for (std::size_t at = history.size() > 25 ? history.size() - 25 : 0; at < history.size(); ++at) {
        recent.push_back(history[at].song.id);
    }
    const SongSearchQueryPlan plan = buildSongSearchQueryPlan(question.query);
    std::vector<int> ids;
    for (const Song& each : session.songs()) {
        if (question.providerKey == "?" ? !each.karaokeProvider.empty()
                                        : !question.providerKey.empty() && each.karaokeProvider != question.providerKey) {
            continue;
        }
        if (question.hideRecent && std::find(recent.begin(), recent.end(), each.id) != recent.end()) {
            continue;
        }
        if (songMatchesSearchQueryPlan(each, plan, question.field, question.strategy)) {
            ids.push_back(each.id);
        }
    }
    return ids;
}

Answer freshPage(const Session& session, const Question& question, int offset, int pageSize)
{
    const std::vector<int> all = freshMatches(session, question);
    offset = std::max(offset, 0);
    pageSize = pageSize < 1 ? 100 : pageSize;
    Answer answer{static_cast<int>(all.size()), {}};
    for (std::size_t at = static_cast<std::size_t>(offset); at < all.size() && answer.ids.size() < static_cast<std::size_t>(pageSize); ++at) {
        answer.ids.push_back(all[at]);
    }
    return answer;
}

Answer freshSearch(const Session& session, const Question& question, int limit)
{
    std::vector<int> all = freshMatches(session, question);
    limit = limit < 1 ? 100 : limit;
    if (all.size() > static_cast<std::size_t>(limit)) {
        all.resize(static_cast<std::size_t>(limit));
    }
    return {static_cast<int>(all.size()), all};
}

bool installCommonCache(fenk_core* core, int words = 100)
{
    fenk_common_cache_snapshot* snapshot = fenk_common_cache_snapshot_create(core);
    bool installed = false;
    if (snapshot != nullptr && fenk_common_cache_snapshot_prepare(snapshot) == 1) {
        int copied = 0;
        while ((copied = fenk_common_cache_snapshot_copy_next(core, snapshot, 0)) > 0) {
        }
        installed = copied == 0 && fenk_common_cache_snapshot_build(snapshot, words) == 1 &&
                    fenk_common_cache_install(core, snapshot) == 1;
    }
    fenk_common_cache_snapshot_destroy(snapshot);
    return installed;
}

// Ten songs: a catalogue of file names, artists, titles and providers that
// the query rows pick from.
class QueryLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        Session& session = core.get()->session;
        session.replaceLibrary({
            song("/lib/Love Me Tender.mp3", "Love Me Tender", "Elvis", "SC"),
            song("/lib/Night Fever.mp3", "Night Fever", "Bee Gees"),
            song("/lib/Tender Night.zip", "Tender Night", "Nobody", "SF"),
            song("/lib/Fever.mp4", "Fever", "Peggy Lee"),
            song("/lib/Elvis Medley.mp3", "Medley", "Various"),
            song("/lib/Sunfly Hits.mp3", "Hits", "Sunfly Band"),
            song("/lib/a.mp3", "Alpha", "Love Band"),
            song("/lib/b.mp3", "Beta", "Band"),
            song("/lib/c.mp3", "Gamma", "Band"),
            song("/lib/d.mp3", "Delta", "Band", "SC"),
        });
        for (const Song& each : session.songs()) {
            ids.push_back(each.id);
        }
    }

    ApiCore core;
    std::vector<int> ids;
};

TEST_F(QueryLibrary, PagesAndTotals)
{
    struct Case {
        const char* name;
        const char* query;
        int offset;
        int pageSize;
        Answer want;
    };
    const Case kCases[] = {
        {"an empty query matches every song", "", 0, 3, {10, {1, 2, 3}}},
        {"page size 0 is 100", "", 0, 0, {10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}},
        {"offset -5 is 0", "", -5, 2, {10, {1, 2}}},
        {"an offset past the total keeps an empty page", "", 50, 5, {10, {}}},
        {"file names only, every word", "tender  LOVE", 0, 10, {1, {1}}},
        {"the extension is part of the file name", "mp4", 0, 10, {1, {4}}},
        {"the last page", "mp3", 5, 5, {8, {8, 9, 10}}},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(libraryPage(core, fenk_library_query(core, c.query, c.offset, c.pageSize)), c.want) << c.name;
    }
    EXPECT_EQ(fenk_library_query(nullptr, "", 0, 10), 0);
}

TEST_F(QueryLibrary, FiltersAndFields)
{
    struct Case {
        const char* name;
        const char* query;
        int field;
        int wordMode;
        int venueFavorites;
        const char* provider;
        Answer want;
    };
    const Case kCases[] = {
        {"All searches artists too", "elvis", 0, 0, 0, nullptr, {2, {1, 5}}},
        {"All answers the same with venue favourites", "elvis", 0, 0, 1, nullptr, {2, {1, 5}}},
        {"All finds a provider's catalogue name", "sound choice", 0, 0, 0, nullptr, {2, {1, 10}}},
        {"Title", "night", 1, 0, 0, nullptr, {2, {2, 3}}},
        {"Artist", "band", 2, 0, 0, nullptr, {5, {6, 7, 8, 9, 10}}},
        {"File name", "band", 3, 0, 0, nullptr, {0, {}}},
        {"any word", "medley hits", 1, 1, 0, nullptr, {2, {5, 6}}},
        {"every word", "medley hits", 1, 0, 0, nullptr, {0, {}}},
        {"provider code", "", 0, 0, 0, "sc", {2, {1, 10}}},
        {"songs without a provider", "", 0, 0, 0, "?", {7, {2, 4, 5, 6, 7, 8, 9}}},
        {"venue favourites change no filtered answer", "", 0, 0, 1, "?", {7, {2, 4, 5, 6, 7, 8, 9}}},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(libraryPage(core, fenk_library_query_filtered_with_provider(core, c.query, 0, 20, c.field, c.wordMode,
                                                                             0, c.venueFavorites, c.provider)),
                  c.want)
            << c.name;
        EXPECT_EQ(searchList(core, fenk_search_filtered_with_provider(core, c.query, 20, c.field, c.wordMode, 0,
                                                                      c.venueFavorites, c.provider)),
                  (Answer{static_cast<int>(c.want.ids.size()), c.want.ids}))
            << c.name;
    }
}

TEST_F(QueryLibrary, UnknownProviderKeepsTheAnswers)
{
    ASSERT_EQ(fenk_library_query_filtered_with_provider(core, "", 0, 3, 0, 0, 0, 0, "?"), 7);
    ASSERT_EQ(fenk_search_filtered_with_provider(core, "", 2, 0, 0, 0, 0, "?"), 2);
    core.get()->lastError = "earlier";
    EXPECT_EQ(fenk_library_query_filtered_with_provider(core, "", 0, 3, 0, 0, 0, 0, "!!!"), 0);
    EXPECT_EQ(fenk_search_filtered_with_provider(core, "", 2, 0, 0, 0, 0, "!!!"), 0);
    EXPECT_EQ(libraryPage(core, 7), (Answer{7, {2, 4, 5}}));
    EXPECT_EQ(searchList(core, 2), (Answer{2, {2, 4}}));
    EXPECT_STREQ(fenk_last_error(core), "earlier");
}

TEST_F(QueryLibrary, UnboundedQueryText)
{
    const std::string longText(32769, 'a');
    ASSERT_EQ(fenk_library_query(core, "mp3", 0, 3), 8);
    EXPECT_EQ(fenk_library_query(core, longText.c_str(), 0, 3), 0);
    EXPECT_STREQ(fenk_last_error(core), "Text input is unterminated or longer than 32 KiB");
    EXPECT_EQ(fenk_library_result_count(core), 0);
    EXPECT_FALSE(core.get()->library.libraryQueryCache.valid) << "the unfiltered query drops its match cache";
    core.get()->lastError.clear();
    EXPECT_EQ(fenk_search(core, longText.c_str(), 3), 0);
    EXPECT_STREQ(fenk_last_error(core), "Text input is unterminated or longer than 32 KiB");
}

TEST_F(QueryLibrary, TheProviderFormsTellAFailureFromNoMatch)
{
    const std::string longText(32769, 'a');
    struct Case {
        const char* name;
        std::function<int()> call;
        int want;
        const char* wantError;
    };
    const Case kCases[] = {
        {"a refused page query", [&] { return fenk_library_query_filtered_with_provider(core, longText.c_str(), 0, 3, 0, 0, 0, 0, nullptr); },
         -1, "Text input is unterminated or longer than 32 KiB"},
        {"a refused search", [&] { return fenk_search_filtered_with_provider(core, longText.c_str(), 3, 0, 0, 0, 0, nullptr); },
         -1, "Text input is unterminated or longer than 32 KiB"},
        {"a refused filtered page query keeps 0", [&] { return fenk_library_query_filtered(core, longText.c_str(), 0, 3, 1, 0, 0, 0); },
         0, "Text input is unterminated or longer than 32 KiB"},
        {"a refused filtered search keeps 0", [&] { return fenk_search_filtered(core, longText.c_str(), 3, 1, 0, 0, 0); },
         0, "Text input is unterminated or longer than 32 KiB"},
        {"no match is 0 without an error", [&] { return fenk_library_query_filtered_with_provider(core, "zzzz", 0, 3, 0, 0, 0, 0, nullptr); },
         0, ""},
        {"no search match is 0 without an error", [&] { return fenk_search_filtered_with_provider(core, "zzzz", 3, 0, 0, 0, 0, nullptr); },
         0, ""},
        {"a null core fails the page query", [] { return fenk_library_query_filtered_with_provider(nullptr, "", 0, 3, 0, 0, 0, 0, nullptr); },
         -1, ""},
        {"a null core fails the search", [] { return fenk_search_filtered_with_provider(nullptr, "", 3, 0, 0, 0, 0, nullptr); },
         -1, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        core.get()->lastError.clear();
        EXPECT_EQ(c.call(), c.want);
        EXPECT_STREQ(fenk_last_error(core), c.wantError);
    }
    EXPECT_EQ(fenk_library_result_count(core), 0);
    EXPECT_EQ(fenk_search_count(core), 0);
}

TEST_F(QueryLibrary, RepeatedAndRefinedQueriesUseTheMatchList)
{
    ASSERT_EQ(fenk_library_query(core, "e", 0, 2), 5);
    const detail::LibraryQueryCache& cache = core.get()->library.libraryQueryCache;
    EXPECT_TRUE(cache.valid);
    EXPECT_EQ(cache.queryText, "e");
    // A song slipped in behind the interface's back: only a scan would see it.
    core.get()->session.addSong(song("/lib/hidden e.mp3", "x", "y"));
    const std::size_t withHidden = core.get()->session.songs().size();
    core.get()->library.libraryQueryCache.librarySize = withHidden;
    EXPECT_EQ(libraryPage(core, fenk_library_query(core, "E", 2, 2)), (Answer{5, {3, 4}})) << "served from the list";
    EXPECT_EQ(libraryPage(core, fenk_library_query(core, "e ver", 0, 5)), (Answer{2, {2, 4}})) << "refined in place";
    EXPECT_EQ(cache.queryText, "e ver");
    EXPECT_EQ(libraryPage(core, fenk_library_query(core, "lov", 0, 5)), (Answer{1, {1}})) << "a new question scans";
}

TEST_F(QueryLibrary, FilteredRepeatIsServedFromItsList)
{
    ASSERT_EQ(fenk_library_query_filtered(core, "band", 0, 2, 2, 0, 0, 0), 5);
    core.get()->session.addSong(song("/lib/e.mp3", "Epsilon", "Band"));
    EXPECT_EQ(libraryPage(core, fenk_library_query_filtered(core, "band", 2, 2, 2, 0, 0, 0)), (Answer{5, {8, 9}}));
    EXPECT_EQ(fenk_library_query_filtered(core, "band", 0, 2, 2, 0, 0, 1), 6) << "another key scans";
}

TEST_F(QueryLibrary, FilteredTypingOnRefinesItsList)
{
    ASSERT_EQ(fenk_library_query_filtered(core, "ban", 0, 2, 2, 0, 0, 0), 5);
    core.get()->session.addSong(song("/lib/e.mp3", "Epsilon", "Band"));
    EXPECT_EQ(libraryPage(core, fenk_library_query_filtered(core, "band", 0, 2, 2, 0, 0, 0)), (Answer{5, {6, 7}}))
        << "the kept list, narrowed";
    EXPECT_EQ(fenk_library_query_filtered(core, "band", 0, 2, 2, 1, 0, 0), 6) << "any word never refines";
    EXPECT_EQ(fenk_library_query_filtered(core, "banda", 0, 2, 2, 1, 0, 0), 0);
}

TEST_F(QueryLibrary, LibraryChangeClearsEverything)
{
    ASSERT_EQ(fenk_library_query(core, "mp3", 0, 3), 8);
    ASSERT_EQ(fenk_library_query_filtered(core, "band", 0, 3, 2, 0, 0, 0), 5);
    ASSERT_EQ(fenk_search(core, "", 4), 4);
    ASSERT_NE(fenk_add_song(core, "/lib/new.mp3", "New", "", "mp3"), 0);
    EXPECT_EQ(fenk_library_result_count(core), 0);
    EXPECT_EQ(fenk_search_count(core), 0);
    EXPECT_FALSE(core.get()->library.libraryQueryCache.valid);
    EXPECT_FALSE(core.get()->library.filteredQueryCache.valid);
}

TEST_F(QueryLibrary, SearchLimit)
{
    EXPECT_EQ(fenk_search(core, "", 3), 3);
    EXPECT_EQ(fenk_search_count(core), 3);
    EXPECT_EQ(fenk_search(core, "", 0), 10) << "limit 0 is 100";
    EXPECT_EQ(fenk_search(nullptr, "", 3), 0);
}

TEST_F(QueryLibrary, ShrunkenLibraryGivesNeutralRows)
{
    ASSERT_EQ(fenk_search(core, "", 10), 10);
    ASSERT_EQ(fenk_library_query(core, "", 0, 10), 10);
    Session& session = core.get()->session;
    session.replaceLibrary({session.songs()[0]});
    EXPECT_STREQ(fenk_search_song_title(core, 9), "");
    EXPECT_EQ(fenk_search_song_id(core, 9), 0);
    EXPECT_STREQ(fenk_library_result_song_path(core, 5), "");
    EXPECT_STREQ(fenk_search_song_title(core, 0), "Love Me Tender");
    EXPECT_STREQ(fenk_library_result_song_artist(core, 0), "Elvis");
    EXPECT_STREQ(fenk_library_result_song_provider(core, 0), "SC");
    EXPECT_STREQ(fenk_search_song_format(core, 0), "mp3");
    EXPECT_STREQ(fenk_search_song_cdg_path(core, 0), "");
    EXPECT_STREQ(fenk_search_song_title(core, -1), "");
}

TEST_F(QueryLibrary, HideRecentFollowsTheLast25Performances)
{
    const int singer = fenk_add_singer(core, "Anna");
    ASSERT_NE(fenk_enqueue_for_singer(core, ids[0], singer), 0);
    fenk_advance(core);
    fenk_advance(core); // Love Me Tender played
    const auto shown = [&]() {
        const int total = fenk_library_query_filtered(core, "tender", 0, 10, 0, 0, 1, 0);
        const int found = fenk_search_filtered(core, "tender", 10, 0, 0, 1, 0);
        EXPECT_EQ(total, found);
        return total;
    };
    EXPECT_EQ(shown(), 1) << "only Tender Night";
    for (int n = 0; n < 25; ++n) {
        fenk_enqueue_for_singer(core, ids[1], singer);
        fenk_advance(core);
        fenk_advance(core);
        EXPECT_EQ(shown(), n < 24 ? 1 : 2) << "after " << n + 1 << " later performances";
    }
}

TEST_F(QueryLibrary, CommonCacheAnswersOnlyWhereExact)
{
    // "mp" is a word of one file name and part of the ".mp3" and ".mp4"
    // extensions of two more. The replacement numbers the songs 11 to 14.
    core.get()->session.replaceLibrary({song("/lib/MP Mix.zip", "x", "y"), song("/lib/Fever.mp3", "x", "y"),
                                        song("/lib/More Fever.mp4", "x", "y"), song("/lib/Night.zip", "x", "y")});
    ASSERT_TRUE(installCommonCache(core));
    EXPECT_EQ(libraryPage(core, fenk_library_query(core, "mp", 0, 10)), (Answer{3, {11, 12, 13}}));
    EXPECT_EQ(fenk_common_cache_last_search_hit(core), 0);
    EXPECT_EQ(searchList(core, fenk_search(core, "mp", 10)), (Answer{3, {11, 12, 13}}));
    EXPECT_EQ(fenk_common_cache_last_search_hit(core), 0);
    EXPECT_EQ(libraryPage(core, fenk_library_query(core, "fever", 1, 10)), (Answer{2, {13}}));
    EXPECT_EQ(fenk_common_cache_last_search_hit(core), 1);
    EXPECT_EQ(searchList(core, fenk_search(core, "fever", 10)), (Answer{2, {12, 13}}));
    EXPECT_EQ(fenk_common_cache_last_search_hit(core), 1);
    EXPECT_EQ(libraryPage(core, fenk_library_query(core, "fever", 0, 1)), (Answer{2, {12}}))
        << "the cache's answer was kept as the match list";
}

TEST(LibraryQuery, MoreMatchesThanTheListKeeps)
{
    ApiCore core;
    std::vector<Song> songs;
    songs.reserve(500001);
    for (int n = 0; n < 500001; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/l/%07d.mp3", n);
        songs.push_back(song(name, "t", "a"));
    }
    core.get()->session.replaceLibrary(std::move(songs));
    EXPECT_EQ(libraryPage(core, fenk_library_query(core, "mp3", 500000, 5)), (Answer{500001, {500001}}));
    EXPECT_FALSE(core.get()->library.libraryQueryCache.valid);
    EXPECT_EQ(fenk_library_query_filtered(core, "mp3", 0, 1, 3, 0, 0, 0), 500001);
    EXPECT_FALSE(core.get()->library.filteredQueryCache.valid);
    EXPECT_EQ(fenk_library_query(core, "mp3", 499999, 5), 500001) << "the next page scans again";
    EXPECT_EQ(fenk_library_result_count(core), 2);
}

// Many random libraries and questions: every answer, whether it came from
// a kept match list, a refined one, the common cache or a scan, equals a
// fresh scan of the library.
TEST(LibraryQuery, CachedAnswersEqualFreshScans)
{
    const std::vector<std::string> words = {"love", "me", "tender", "mp", "night", "fever", "ab", "abc",
                                            "x", "sc", "sound", "the", "bee", "zip", "3", "ever"};
    const std::vector<std::string> extensions = {"mp3", "zip", "mp4", "MP3", "ogg"};
    const std::vector<std::string> providers = {"", "", "SC", "SF", "ZZ"};
    const std::vector<const char*> providerArgs = {nullptr, "", "?", "sc", " SF ", "zz"};
    const std::vector<int> fields = {0, 1, 2, 3, 7};
    std::size_t compared = 0;
    std::size_t cacheAnswers = 0;
    std::size_t refinements = 0;
    std::size_t filteredRefinements = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        const auto pick = [&](const auto& list) -> const auto& {
            return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(random)];
        };
        const auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; };
        const auto phrase = [&](int most, const char* gap) {
            std::string text;
            const int count = std::uniform_int_distribution<int>(1, most)(random);
            for (int n = 0; n < count; ++n) {
                std::string word = pick(words);
                if (chance(30)) {
                    word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
                }
                text += (n ? gap : "") + word;
            }
            return text;
        };

        ApiCore core;
        std::vector<Song> songs;
        const int size = std::uniform_int_distribution<int>(0, 300)(random);
        for (int n = 0; n < size; ++n) {
            songs.push_back(song("/lib/" + std::to_string(n % 7) + "/" + phrase(4, chance(50) ? " " : "-") + "." +
                                     pick(extensions),
                                 phrase(3, " "), phrase(2, " "), pick(providers)));
        }
        Session& session = core.get()->session;
        session.replaceLibrary(std::move(songs));
        const int singer = fenk_add_singer(core, "Anna");
        std::string previous;
        int field = 0;
        int wordMode = 0;
        int hideRecent = 0;
        int venueFavorites = 0;
        const char* provider = nullptr;
        for (int step = 0; step < 150; ++step) {
            if (chance(5) && installCommonCache(core)) {
                ASSERT_EQ(fenk_common_cache_ready(core), 1);
            }
            const bool played = chance(5) && !session.songs().empty();
            if (played) {
                fenk_enqueue_for_singer(core, pick(session.songs()).id, singer);
                fenk_advance(core);
                fenk_advance(core);
            }
            if (chance(2)) {
                ASSERT_NE(fenk_add_song(core, ("/lib/added " + phrase(2, " ") + std::to_string(step) + ".mp3").c_str(),
                                        "T", "", "mp3"),
                          0);
            }
            // Refinements type on from the last question.
            std::string query;
            if (chance(40) && !previous.empty()) {
                query = previous + (chance(50) ? " " + pick(words) : pick(words).substr(0, 1));
            } else if (chance(10)) {
                query = chance(50) ? "" : "  ";
            } else if (chance(30)) {
                const std::string& word = pick(words);
                query = word.substr(0, std::uniform_int_distribution<std::size_t>(1, word.size())(random));
            } else {
                query = phrase(2, " ");
            }
            previous = query;
            const int offset = std::uniform_int_distribution<int>(-3, 40)(random);
            const int pageSize = std::uniform_int_distribution<int>(-1, 30)(random);
            // Filters stay for a while, so that typing on under one set of
            // filters is tried as well.
            bool filtersChanged = false;
            if (step == 0 || chance(20)) {
                filtersChanged = true;
                field = pick(fields);
                wordMode = chance(30) ? 1 : 0;
                hideRecent = chance(20) ? 1 : 0;
                venueFavorites = chance(50) ? 1 : 0;
                provider = chance(60) ? nullptr : pick(providerArgs);
            }

            Question plain;
            plain.query = query;
            const std::string context = "seed " + std::to_string(seed) + " step " + std::to_string(step) + " \"" +
                                        query + "\"";
            const detail::LibraryQueryCache& kept = core.get()->library.libraryQueryCache;
            const std::string planText = buildSongSearchQueryPlan(query).normalized;
            refinements += kept.valid && kept.librarySize == session.songs().size() && planText != kept.queryText &&
                           planText.starts_with(kept.queryText);
            ASSERT_EQ(libraryPage(core, fenk_library_query(core, query.c_str(), offset, pageSize)),
                      freshPage(session, plain, offset, pageSize))
                << context;
            cacheAnswers += fenk_common_cache_last_search_hit(core);

            Question filtered;
            filtered.query = query;
            filtered.field = field == 1   ? SongSearchField::Title
                             : field == 2 ? SongSearchField::Artist
                             : field == 3 ? SongSearchField::FileName
                                          : SongSearchField::All;
            filtered.strategy = wordMode == 1 ? SongSearchStrategy::AnyWord : SongSearchStrategy::AllWords;
            filtered.hideRecent = hideRecent == 1;
            filtered.providerKey = provider == nullptr || *provider == '\0' ? ""
                                   : std::string(provider) == "?"          ? "?"
                                                                           : normalizeKaraokeProvider(provider);
            const detail::FilteredQueryCache& keptFiltered = core.get()->library.filteredQueryCache;
            filteredRefinements += !filtersChanged && !played && keptFiltered.valid && wordMode != 1 && planText != keptFiltered.key.queryText &&
                                   planText.starts_with(keptFiltered.key.queryText);
            ASSERT_EQ(libraryPage(core, fenk_library_query_filtered_with_provider(core, query.c_str(), offset,
                                                                                 pageSize, field, wordMode, hideRecent,
                                                                                 venueFavorites, provider)),
                      freshPage(session, filtered, offset, pageSize))
                << context << " field " << field << " mode " << wordMode << " recent " << hideRecent << " vf "
                << venueFavorites;
            const int limit = std::uniform_int_distribution<int>(-1, 40)(random);
            ASSERT_EQ(searchList(core, fenk_search_filtered_with_provider(core, query.c_str(), limit, field, wordMode,
                                                                          hideRecent, venueFavorites, provider)),
                      freshSearch(session, filtered, limit))
                << context << " search";
            ASSERT_EQ(searchList(core, fenk_search(core, query.c_str(), limit)), freshSearch(session, plain, limit))
                << context << " plain search";
            compared += 4;
        }
    }
    EXPECT_EQ(compared, 40u * 150u * 4u);
    EXPECT_GT(cacheAnswers, 50u) << "the common cache answered too rarely to be tested";
    EXPECT_GT(refinements, 200u) << "too few refinements to be tested";
    EXPECT_GT(filteredRefinements, 200u) << "too few filtered refinements to be tested";
}

} // namespace
} // namespace fenk::core
