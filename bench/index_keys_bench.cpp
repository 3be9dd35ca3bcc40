// Key map over 500,000 generated library keys: build time, and prefix and
// fuzzy lookups timed query by query against a brute-force scan of the same
// keys in the same run. Counters: median and worst microseconds per query
// for both, and the ratio of the scan's median to the lookup's.
#include "index.h"
#include "keymap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <iterator>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using namespace fenk_indexer;

constexpr std::size_t kKeys = 500000;
constexpr std::size_t kQueries = 200;

// A vocabulary of pronounceable words with a few very common ones, drawn
// with a skew as real titles are; tracks get the keys an index build derives
// (artist, title, both orders, sorted words, word pairs, file stem), so the
// map has the breadth and sharing of a real library's.
std::string word(std::mt19937& rng)
{
    static const char* const kOnsets[] = {"b", "br", "c", "ch", "d", "f", "g", "gr", "h", "j", "k", "l", "m",
                                          "n", "p", "r", "s", "sh", "st", "t", "th", "tr", "v", "w", "y", "z"};
    static const char* const kVowels[] = {"a", "e", "i", "o", "u", "ai", "ea", "ee", "oo", "ou", "y"};
    static const char* const kCodas[] = {"", "", "", "n", "r", "s", "t", "l", "nd", "ng", "ck", "st", "m"};
    std::string w;
    const std::size_t syllables = 1 + rng() % 3;
    for (std::size_t i = 0; i < syllables; ++i) {
        w += kOnsets[rng() % std::size(kOnsets)];
        w += kVowels[rng() % std::size(kVowels)];
        w += kCodas[rng() % std::size(kCodas)];
    }
    return w;
}

std::vector<std::string> generatedKeys()
{
    static const char* const kCommon[] = {"the", "my", "of", "in", "a", "on", "you", "me", "love", "night",
                                          "baby", "heart", "time", "dance", "i", "to", "and", "it", "be", "we"};
    std::mt19937 rng(500000);
    std::vector<std::string> vocabulary;
    for (std::size_t i = 0; i < 40000; ++i) {
        vocabulary.push_back(word(rng));
    }
    const auto pick = [&]() -> std::string {
        if (rng() % 4 == 0) {
            return kCommon[rng() % std::size(kCommon)];
        }
        // Skewed: low indexes come up far more often than high ones.
        const double u = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
        return vocabulary[static_cast<std::size_t>(u * u * u * static_cast<double>(vocabulary.size()))];
    };
    const auto phrase = [&](std::size_t words) {
        std::string text;
        for (std::size_t w = 0; w < words; ++w) {
            if (!text.empty()) {
                text.push_back(' ');
            }
            text += pick();
        }
        return text;
    };
    const auto sortedWords = [](const std::string& text) {
        std::vector<std::string> words;
        std::size_t start = 0;
        while (start <= text.size()) {
            const std::size_t space = std::min(text.find(' ', start), text.size());
            words.push_back(text.substr(start, space - start));
            start = space + 1;
        }
        std::sort(words.begin(), words.end());
        words.erase(std::unique(words.begin(), words.end()), words.end());
        return words;
    };
    std::vector<std::string> artists;
    for (std::size_t i = 0; i < 6000; ++i) {
        artists.push_back(phrase(1 + rng() % 3));
    }
    std::unordered_set<std::string> distinct;
    const auto add = [&](const std::string& key) {
        if (key.size() >= 2 && distinct.size() < kKeys) {
            distinct.insert(key);
        }
    };
    while (distinct.size() < kKeys) {
        const std::string& artist = artists[rng() % artists.size()];
        const std::string title = phrase(1 + rng() % 5);
        const std::string code = "sc" + std::to_string(1000 + rng() % 9000);
        const std::string both = artist + " " + title;
        add(artist);
        add(title);
        add(both);
        add(title + " " + artist);
        const std::vector<std::string> words = sortedWords(both);
        std::string joined;
        for (const std::string& w : words) {
            if (!joined.empty()) {
                joined.push_back(' ');
            }
            joined += w;
        }
        add(joined);
        if (words.size() >= 2 && words.size() <= 8) {
            for (std::size_t i = 0; i < words.size(); ++i) {
                for (std::size_t j = i + 1; j < words.size(); ++j) {
                    add(words[i] + " " + words[j]);
                }
            }
        }
        add(code + " " + both);
    }
    std::vector<std::string> keys(distinct.begin(), distinct.end());
    std::sort(keys.begin(), keys.end());
    return keys;
}

const std::vector<std::string>& keys()
{
    static const std::vector<std::string> k = generatedKeys();
    return k;
}

std::vector<std::uint8_t> buildMap(const std::vector<std::string>& sorted)
{
    KeyMapBuilder builder;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (!builder.insert(sorted[i], i).ok()) {
            std::abort();
        }
    }
    return builder.finish();
}

const Index& index()
{
    static const Index loaded = [] {
        Result<KeyMap> map = KeyMap::open(buildMap(keys()));
        if (!map.ok()) {
            std::abort();
        }
        return Index{"/m", std::move(map.value()), {}, {}, "/g",
                     resource::Reservation(resource::kIndexReservationBytes, resource::kProcessReservationBytes)};
    }();
    return loaded;
}

// The reference a typo-tolerant lookup must beat: a plain scan that skips
// every key whose length alone rules it out and computes, for the rest, only
// the band of the edit-distance table within the distance of its diagonal,
// stopping as soon as a whole band row is over the distance.
bool withinDistance(std::string_view a, std::string_view b, std::size_t d, std::vector<std::size_t>& row)
{
    const std::size_t la = a.size();
    const std::size_t lb = b.size();
    if ((la > lb ? la - lb : lb - la) > d) {
        return false;
    }
    const std::size_t over = d + 1;
    row.assign(lb + 1, over);
    for (std::size_t j = 0; j <= std::min(lb, d); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= la; ++i) {
        const std::size_t from = i > d ? i - d : 0;
        const std::size_t to = std::min(lb, i + d);
        // row[from - 1] is left of the band: over the distance by definition.
        std::size_t diagonal = from == 0 ? row[0] : row[from - 1];
        std::size_t left = over;
        std::size_t best = over;
        if (from == 0) {
            diagonal = row[0];
            row[0] = i <= d ? i : over;
            left = row[0];
            best = left;
        } else {
            row[from - 1] = over;
        }
        for (std::size_t j = from == 0 ? 1 : from; j <= to; ++j) {
            const std::size_t up = row[j];
            std::size_t v = std::min(up + 1, left + 1);
            v = std::min(v, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1));
            v = std::min(v, over);
            row[j] = v;
            diagonal = up;
            left = v;
            best = std::min(best, v);
        }
        if (best > d) {
            return false;
        }
    }
    return row[lb] <= d;
}

std::vector<std::string> fuzzyQueries(std::uint32_t distance)
{
    std::mt19937 rng(77 + distance);
    std::vector<std::string> queries;
    while (queries.size() < kQueries) {
        std::string q = keys()[rng() % keys().size()];
        for (std::uint32_t e = 0; e < distance; ++e) {
            const std::size_t at = rng() % q.size();
            const char letter = static_cast<char>('a' + rng() % 26);
            switch (rng() % 3) {
            case 0: q[at] = letter; break;
            case 1: q.insert(q.begin() + static_cast<long>(at), letter); break;
            default: q.erase(q.begin() + static_cast<long>(at));
            }
        }
        // The lookup normalises its query; the scan must see the same text.
        queries.push_back(normalize(q));
    }
    return queries;
}

std::vector<std::string> prefixQueries()
{
    std::mt19937 rng(5);
    std::vector<std::string> queries;
    while (queries.size() < kQueries) {
        const std::string& key = keys()[rng() % keys().size()];
        queries.push_back(normalize(key.substr(0, 10 + rng() % 6)));
    }
    return queries;
}

double microsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// The machine is shared: each query is timed a few times and its fastest run
// kept, for the lookup and the scan alike, so a descheduled run does not
// stand for the code's speed.
constexpr int kRuns = 3;

template <typename Work>
double fastestMicros(Work&& work)
{
    double best = 0;
    for (int run = 0; run < kRuns; ++run) {
        const auto t = std::chrono::steady_clock::now();
        work();
        const double took = microsSince(t);
        best = run == 0 ? took : std::min(best, took);
    }
    return best;
}

void report(benchmark::State& state, std::vector<double> lookup, std::vector<double> scan)
{
    std::sort(lookup.begin(), lookup.end());
    std::sort(scan.begin(), scan.end());
    state.counters["lookup_median_us"] = lookup[lookup.size() / 2];
    state.counters["lookup_worst_us"] = lookup.back();
    state.counters["scan_median_us"] = scan[scan.size() / 2];
    state.counters["scan_worst_us"] = scan.back();
    state.counters["ratio"] = scan[scan.size() / 2] / lookup[lookup.size() / 2];
}

void BM_BuildKeyMap(benchmark::State& state)
{
    const std::vector<std::string>& sorted = keys();
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = buildMap(sorted).size();
    }
    state.counters["keys"] = static_cast<double>(sorted.size());
    state.counters["map_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildKeyMap)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PrefixLookupVsScan(benchmark::State& state)
{
    const Index& idx = index();
    const std::vector<std::string> queries = prefixQueries();
    std::vector<double> lookup;
    std::vector<double> scan;
    for (auto _ : state) {
        for (const std::string& q : queries) {
            Result<std::uint64_t> found = std::uint64_t{0};
            lookup.push_back(fastestMicros([&] { found = idx.key_matches(q, 0, true); }));
            std::uint64_t count = 0;
            scan.push_back(fastestMicros([&] {
                count = 0;
                for (const std::string& key : keys()) {
                    count += key.compare(0, q.size(), q) == 0 ? 1 : 0;
                }
            }));
            if (!found.ok() || found.value() != count) {
                state.SkipWithError("prefix lookup disagrees with the scan");
                return;
            }
        }
    }
    report(state, lookup, scan);
}
BENCHMARK(BM_PrefixLookupVsScan)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FuzzyLookupVsScan(benchmark::State& state)
{
    const std::uint32_t distance = static_cast<std::uint32_t>(state.range(0));
    const Index& idx = index();
    const std::vector<std::string> queries = fuzzyQueries(distance);
    std::vector<double> lookup;
    std::vector<double> scan;
    std::vector<std::size_t> row;
    for (auto _ : state) {
        for (const std::string& q : queries) {
            Result<std::uint64_t> found = std::uint64_t{0};
            lookup.push_back(fastestMicros([&] { found = idx.key_matches(q, distance, false); }));
            std::uint64_t count = 0;
            scan.push_back(fastestMicros([&] {
                count = 0;
                for (const std::string& key : keys()) {
                    count += withinDistance(key, q, distance, row) ? 1 : 0;
                }
            }));
            if (!found.ok() || found.value() != count) {
                std::fprintf(stderr, "query '%s': %s, scan %llu\n", q.c_str(),
                             found.ok() ? std::to_string(found.value()).c_str() : found.error().message.c_str(),
                             static_cast<unsigned long long>(count));
                state.SkipWithError("fuzzy lookup disagrees with the scan");
                return;
            }
        }
    }
    report(state, lookup, scan);
}
BENCHMARK(BM_FuzzyLookupVsScan)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
