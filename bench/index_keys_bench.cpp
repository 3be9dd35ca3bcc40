// Key map over 500,000 generated file-name keys: build time, and prefix and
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
#include <string>
#include <vector>

namespace {

using namespace fenk_indexer;

constexpr std::size_t kKeys = 500000;
constexpr std::size_t kQueries = 40;

std::vector<std::string> generatedKeys()
{
    static const char* const kWords[] = {
        "love", "night", "you", "me", "dance", "heart", "baby", "girl", "time", "fire", "rain", "blue",
        "home", "river", "sun", "moon", "dream", "road", "summer", "wild", "sweet", "light", "gold", "rock",
        "roll", "party", "forever", "song", "the", "my", "of", "in", "a", "on", "queen", "abba", "kinks",
        "waterloo", "rhapsody", "bohemian", "sunset", "thunder", "street", "angel", "devil", "crazy"};
    std::mt19937 rng(500000);
    std::vector<std::string> keys;
    keys.reserve(kKeys + kKeys / 8);
    while (keys.size() < kKeys + kKeys / 8) {
        std::string key;
        const std::size_t words = 2 + rng() % 4;
        for (std::size_t w = 0; w < words; ++w) {
            if (!key.empty()) {
                key.push_back(' ');
            }
            key += kWords[rng() % (sizeof kWords / sizeof kWords[0])];
        }
        key += " sc" + std::to_string(1000 + rng() % 9000);
        keys.push_back(std::move(key));
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    keys.resize(std::min(keys.size(), kKeys));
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

// Bounded edit distance with the usual early exits: the fair baseline.
bool withinDistance(std::string_view a, std::string_view b, std::size_t d, std::vector<std::size_t>& row)
{
    if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > d) {
        return false;
    }
    row.resize(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        std::size_t best = row[0];
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
            best = std::min(best, row[j]);
        }
        if (best > d) {
            return false;
        }
    }
    return row[b.size()] <= d;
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
            auto t = std::chrono::steady_clock::now();
            const Result<std::uint64_t> found = idx.key_matches(q, 0, true);
            lookup.push_back(microsSince(t));
            t = std::chrono::steady_clock::now();
            std::uint64_t count = 0;
            for (const std::string& key : keys()) {
                count += key.compare(0, q.size(), q) == 0 ? 1 : 0;
            }
            scan.push_back(microsSince(t));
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
            auto t = std::chrono::steady_clock::now();
            const Result<std::uint64_t> found = idx.key_matches(q, distance, false);
            lookup.push_back(microsSince(t));
            t = std::chrono::steady_clock::now();
            std::uint64_t count = 0;
            for (const std::string& key : keys()) {
                count += withinDistance(key, q, distance, row) ? 1 : 0;
            }
            scan.push_back(microsSince(t));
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
