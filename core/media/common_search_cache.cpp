#include "core/media/common_search_cache.h"

#include "core/primitives/primitive_diagnostics.h"
#include "core/primitives/stability_primitives.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <utility>

namespace fenk::core {
namespace {

constexpr std::uint64_t kMinWords = 100;
constexpr std::uint64_t kMaxWords = 50000;
constexpr std::size_t kMaxWordBytes = 48;
// A stem with more words than this is not a file name but an attack on the
// counting stage.
constexpr std::size_t kMaxStemWords = 128;
// Distinct words charge their length plus this much towards the budget, a
// rough price of one hash-map node.
constexpr std::uint64_t kWordChargeBytes = 64;
constexpr std::uint64_t kDistinctWordBudget = 134217728;
// 1 + the kept words' lengths: bounds the automaton at 524288 nodes.
constexpr std::uint64_t kAutomatonNodeBudget = 524288;
// Bounds the result at 32 MiB of song indices.
constexpr std::uint64_t kReferenceBudget = 8388608;
constexpr std::size_t kSerialBelowSongs = 4096;
constexpr std::size_t kSongsPerWorker = 2048;
constexpr std::size_t kCountingBlockSongs = 2048;
constexpr unsigned kMaxWorkers = 8;
constexpr std::uint64_t kMaxSongs = 4294967295u;
constexpr std::uint32_t kMaxCount = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t kNoSong = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kMaxWorkerSetting = 4294967295u;

constexpr int kSymbols = 36;
constexpr int kFailLink = 36;
constexpr int kWordIndex = 37;
constexpr int kOutputLink = 38;

// Counts are 32-bit here: the shared sum, held at the 32-bit ceiling.
std::uint32_t saturatingAdd(std::uint32_t a, std::uint32_t b)
{
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(detail::saturatingSizeSum(a, b), kMaxCount));
}

bool isWordByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

char lowerByte(unsigned char c)
{
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

int symbolOf(unsigned char c)
{
    if (c >= 'a' && c <= 'z') {
        return c - 'a';
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    return 26 + (c - '0');
}

// The part of the path's last name before its last ".".
std::string_view filenameStem(std::string_view path)
{
    const std::size_t separator = path.find_last_of("/\\");
    const std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

// The stem's distinct whole-word tokens, lower-cased, sorted; views into
// `buffer`. False for a stem of more than 128 words (repeats included).
bool filenameWords(std::string_view path, std::string& buffer, std::vector<std::string_view>& words)
{
    words.clear();
    const std::string_view stem = filenameStem(path);
    buffer.assign(stem);
    std::size_t i = 0;
    while (i < buffer.size()) {
        while (i < buffer.size() && !isWordByte(static_cast<unsigned char>(buffer[i]))) {
            ++i;
        }
        const std::size_t start = i;
        while (i < buffer.size() && isWordByte(static_cast<unsigned char>(buffer[i]))) {
            buffer[i] = lowerByte(static_cast<unsigned char>(buffer[i]));
            ++i;
        }
        const std::size_t length = i - start;
        if (length == 0 || length > kMaxWordBytes) {
            continue;
        }
        if (words.size() == kMaxStemWords) {
            return false;
        }
        words.emplace_back(buffer.data() + start, length);
    }
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return true;
}

// Aho-Corasick over a-z0-9 with a completed transition table: every symbol
// leads somewhere, so the walk never follows failure links.
class WordAutomaton {
public:
    explicit WordAutomaton(std::span<const std::string_view> words)
    {
        m_nodes.push_back(emptyNode());
        for (std::size_t w = 0; w < words.size(); ++w) {
            std::int32_t node = 0;
            for (const char c : words[w]) {
                const auto byte = static_cast<unsigned char>(c);
                if (!isWordByte(byte)) {
                    throw std::logic_error("Common-cache word is not ASCII alphanumeric");
                }
                const int symbol = symbolOf(byte);
                if (m_nodes[node][symbol] < 0) {
                    m_nodes[node][symbol] = static_cast<std::int32_t>(m_nodes.size());
                    m_nodes.push_back(emptyNode());
                }
                node = m_nodes[node][symbol];
            }
            m_nodes[node][kWordIndex] = static_cast<std::int32_t>(w);
        }
        std::vector<std::int32_t> queue;
        queue.reserve(m_nodes.size());
        m_nodes[0][kFailLink] = 0;
        for (int symbol = 0; symbol < kSymbols; ++symbol) {
            std::int32_t& child = m_nodes[0][symbol];
            if (child < 0) {
                child = 0;
            } else {
                m_nodes[child][kFailLink] = 0;
                queue.push_back(child);
            }
        }
        for (std::size_t at = 0; at < queue.size(); ++at) {
            const std::int32_t node = queue[at];
            for (int symbol = 0; symbol < kSymbols; ++symbol) {
                const std::int32_t fallback = m_nodes[m_nodes[node][kFailLink]][symbol];
                std::int32_t& child = m_nodes[node][symbol];
                if (child < 0) {
                    child = fallback;
                    continue;
                }
                m_nodes[child][kFailLink] = fallback;
                m_nodes[child][kOutputLink] =
                    m_nodes[fallback][kWordIndex] >= 0 ? fallback : m_nodes[fallback][kOutputLink];
                queue.push_back(child);
            }
        }
    }

    // Calls `match` with the index of every word ending in the stem (a word
    // may be reported several times).
    template <typename Match>
    void scan(std::string_view stem, Match&& match) const
    {
        std::int32_t node = 0;
        for (const char c : stem) {
            const auto byte = static_cast<unsigned char>(c);
            if (!isWordByte(byte)) {
                node = 0;
                continue;
            }
            node = m_nodes[node][symbolOf(byte)];
            for (std::int32_t out = m_nodes[node][kWordIndex] >= 0 ? node : m_nodes[node][kOutputLink];
                 out >= 0; out = m_nodes[out][kOutputLink]) {
                match(static_cast<std::size_t>(m_nodes[out][kWordIndex]));
            }
        }
    }

private:
    using Node = std::array<std::int32_t, 39>;

    static Node emptyNode()
    {
        Node node;
        node.fill(-1);
        return node;
    }

    std::vector<Node> m_nodes;
};

template <typename Match>
void scanSearchableSongFields(const WordAutomaton& automaton, const Song& song, Match&& match)
{
    automaton.scan(filenameStem(song.path), std::forward<Match>(match));
}

struct WordHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept
    {
        return std::hash<std::string_view>{}(text);
    }
};

using WordCounts = std::unordered_map<std::string, std::uint32_t, WordHash, std::equal_to<>>;

// The first exception of a stage's threads, and the flag that stops the rest.
struct StageFailure {
    std::mutex mutex;
    std::exception_ptr error;
    std::atomic<bool> abort{false};

    void store(std::exception_ptr caught)
    {
        abort.store(true);
        std::lock_guard<std::mutex> lock(mutex);
        if (!error) {
            error = std::move(caught);
        }
    }
};

// Runs work(w) for w in 0..workers-1, each on its own thread, joins them all
// and rethrows the first exception.
template <typename Work>
void runStage(unsigned workers, StageFailure& failure, Work&& work)
{
    {
        std::vector<std::jthread> threads;
        threads.reserve(workers);
        for (unsigned w = 0; w < workers; ++w) {
            threads.emplace_back([&, w]() {
                try {
                    work(w);
                } catch (...) {
                    failure.store(std::current_exception());
                }
            });
        }
    }
    if (failure.error) {
        std::rethrow_exception(failure.error);
    }
}

// Adds one word occurrence to the map that carries the budget.
bool chargeWord(WordCounts& counts, std::string_view word, std::uint32_t count, std::uint64_t& charged)
{
    const auto found = counts.find(word);
    if (found != counts.end()) {
        found->second = saturatingAdd(found->second, count);
        return true;
    }
    charged += word.size() + kWordChargeBytes;
    if (charged > kDistinctWordBudget) {
        return false;
    }
    counts.emplace(std::string(word), count);
    return true;
}

// Stage 1. False refuses the build.
bool countTokens(std::span<const Song> songs, unsigned workers, WordCounts& merged)
{
    std::uint64_t charged = 0;
    if (workers == 1) {
        std::string buffer;
        std::vector<std::string_view> words;
        for (const Song& song : songs) {
            if (!filenameWords(song.path, buffer, words)) {
                return false;
            }
            for (const std::string_view word : words) {
                if (!chargeWord(merged, word, 1, charged)) {
                    return false;
                }
            }
        }
        return true;
    }
    std::vector<WordCounts> local(workers);
    std::atomic<std::size_t> nextBlock{0};
    std::atomic<bool> refused{false};
    StageFailure failure;
    runStage(workers, failure, [&](unsigned w) {
        std::string buffer;
        std::vector<std::string_view> words;
        WordCounts& counts = local[w];
        while (!failure.abort.load(std::memory_order_relaxed)) {
            const std::size_t begin = nextBlock.fetch_add(kCountingBlockSongs);
            if (begin >= songs.size()) {
                return;
            }
            const std::size_t end = std::min(songs.size(), begin + kCountingBlockSongs);
            for (std::size_t i = begin; i < end; ++i) {
                if (!filenameWords(songs[i].path, buffer, words)) {
                    refused.store(true);
                    failure.abort.store(true);
                    return;
                }
                for (const std::string_view word : words) {
                    const auto found = counts.find(word);
                    if (found != counts.end()) {
                        found->second = saturatingAdd(found->second, 1);
                    } else {
                        counts.emplace(std::string(word), 1);
                    }
                }
            }
        }
    });
    if (refused.load()) {
        return false;
    }
    for (WordCounts& counts : local) {
        for (const auto& [word, count] : counts) {
            if (!chargeWord(merged, word, count, charged)) {
                return false;
            }
        }
        WordCounts().swap(counts);
    }
    return true;
}

struct RankedWord {
    std::string_view word;
    std::uint32_t count;
};

std::vector<RankedWord> rankWords(const WordCounts& counts, std::uint64_t limit)
{
    std::vector<RankedWord> ranked;
    ranked.reserve(counts.size());
    for (const auto& [word, count] : counts) {
        ranked.push_back({word, count});
    }
    std::sort(ranked.begin(), ranked.end(), [](const RankedWord& a, const RankedWord& b) {
        return a.count != b.count ? a.count > b.count : a.word < b.word;
    });
    if (ranked.size() > limit) {
        ranked.resize(static_cast<std::size_t>(limit));
    }
    std::uint64_t nodes = 1;
    std::size_t kept = 0;
    while (kept < ranked.size() && nodes + ranked[kept].word.size() <= kAutomatonNodeBudget) {
        nodes += ranked[kept].word.size();
        ++kept;
    }
    ranked.resize(kept);
    return ranked;
}

std::vector<std::string_view> wordsOf(std::span<const RankedWord> ranked)
{
    std::vector<std::string_view> words;
    words.reserve(ranked.size());
    for (const RankedWord& r : ranked) {
        words.push_back(r.word);
    }
    return words;
}

// The contiguous song range of thread w out of W.
std::pair<std::size_t, std::size_t> rangeOf(std::size_t songs, unsigned w, unsigned workers)
{
    const auto n = static_cast<std::uint64_t>(songs);
    return {static_cast<std::size_t>(n * w / workers), static_cast<std::size_t>(n * (w + 1) / workers)};
}

// Stage 2: per thread, the number of songs of its range each word matches.
std::vector<std::vector<std::uint32_t>> countMatches(std::span<const Song> songs,
                                                     const WordAutomaton& automaton,
                                                     std::size_t wordCount, unsigned workers)
{
    std::vector<std::vector<std::uint32_t>> counts(workers);
    const auto work = [&](unsigned w) {
        std::vector<std::uint32_t>& mine = counts[w];
        mine.assign(wordCount, 0);
        std::vector<std::uint32_t> lastSong(wordCount, kNoSong);
        const auto [begin, end] = rangeOf(songs.size(), w, workers);
        for (std::size_t i = begin; i < end; ++i) {
            const auto index = static_cast<std::uint32_t>(i);
            scanSearchableSongFields(automaton, songs[i], [&](std::size_t word) {
                if (lastSong[word] != index) {
                    lastSong[word] = index;
                    mine[word] = saturatingAdd(mine[word], 1);
                }
            });
        }
    };
    if (workers == 1) {
        work(0);
    } else {
        StageFailure failure;
        runStage(workers, failure, work);
    }
    return counts;
}

// Stage 3: every thread writes its range's matches at the offsets that the
// threads before it leave free, so each list comes out ascending.
void fillEntries(std::span<const Song> songs, const WordAutomaton& automaton,
                 const std::vector<std::vector<std::uint32_t>>& counts,
                 std::vector<CommonFilenameWordCache::Entry>& entries, unsigned workers)
{
    const std::size_t wordCount = entries.size();
    std::vector<std::vector<std::uint32_t>> next(workers, std::vector<std::uint32_t>(wordCount, 0));
    for (std::size_t word = 0; word < wordCount; ++word) {
        std::uint32_t offset = 0;
        for (unsigned w = 0; w < workers; ++w) {
            next[w][word] = offset;
            offset = saturatingAdd(offset, counts[w][word]);
        }
    }
    const auto work = [&](unsigned w) {
        std::vector<std::uint32_t>& position = next[w];
        std::vector<std::uint32_t> lastSong(wordCount, kNoSong);
        const auto [begin, end] = rangeOf(songs.size(), w, workers);
        for (std::size_t i = begin; i < end; ++i) {
            const auto index = static_cast<std::uint32_t>(i);
            scanSearchableSongFields(automaton, songs[i], [&](std::size_t word) {
                if (lastSong[word] != index) {
                    lastSong[word] = index;
                    std::vector<std::uint32_t>& list = entries[word].songs;
                    if (position[word] < list.size()) {
                        list[position[word]++] = index;
                    }
                }
            });
        }
    };
    if (workers == 1) {
        work(0);
    } else {
        StageFailure failure;
        runStage(workers, failure, work);
    }
}

void incrementSaturating(std::atomic<std::uint64_t>& counter)
{
    std::uint64_t value = counter.load(std::memory_order_relaxed);
    while (value != std::numeric_limits<std::uint64_t>::max() &&
           !counter.compare_exchange_weak(value, value + 1, std::memory_order_relaxed)) {
    }
}

} // namespace

namespace detail {

unsigned commonFilenameWordCacheWorkers(std::size_t songCount)
{
    if (songCount < kSerialBelowSongs) {
        return 1;
    }
    std::uint64_t request = 0;
    const char* setting = std::getenv("FENK_COMMON_CACHE_WORKERS");
    if (setting != nullptr && *setting != '\0') {
        const std::string_view text(setting);
        if (const std::optional<std::uint64_t> value = parseUnsignedToken(text)) {
            if (*value >= 1 && *value <= kMaxWorkerSetting) {
                request = *value;
            } else {
                recordPrimitiveFailure(PrimitiveTarget::UnsignedToken,
                                       static_cast<std::uint32_t>(PrimitiveReason::TooLarge), 0,
                                       text.size(), kMaxWorkerSetting, 0);
            }
        }
    }
    if (request == 0) {
        request = std::max(1u, std::thread::hardware_concurrency());
    }
    const std::uint64_t workers =
        std::min<std::uint64_t>({request, kMaxWorkers, songCount / kSongsPerWorker});
    return static_cast<unsigned>(std::max<std::uint64_t>(workers, 1));
}

} // namespace detail

std::shared_ptr<CommonFilenameWordCache> buildCommonFilenameWordCache(std::span<const Song> songs,
                                                                      CommonFilenameWordCacheConfig config)
{
    const auto start = std::chrono::steady_clock::now();
    if (songs.size() >= kMaxSongs) {
        return nullptr;
    }
    auto cache = std::make_shared<CommonFilenameWordCache>();
    cache->configuredWords = std::clamp<std::uint64_t>(config.wordLimit, kMinWords, kMaxWords);
    const unsigned workers = detail::commonFilenameWordCacheWorkers(songs.size());

    WordCounts counts;
    if (!countTokens(songs, workers, counts)) {
        return nullptr;
    }
    std::vector<RankedWord> ranked = rankWords(counts, cache->configuredWords);
    std::vector<std::vector<std::uint32_t>> matches;
    {
        const std::vector<std::string_view> words = wordsOf(ranked);
        const WordAutomaton automaton(words);
        matches = countMatches(songs, automaton, words.size(), workers);
    }

    std::uint64_t references = 0;
    std::size_t kept = 0;
    for (; kept < ranked.size(); ++kept) {
        std::uint32_t total = 0;
        for (const std::vector<std::uint32_t>& mine : matches) {
            total = saturatingAdd(total, mine[kept]);
        }
        if (references + total > kReferenceBudget) {
            break;
        }
        references += total;
        ranked[kept].count = total;
    }
    ranked.resize(kept);
    cache->indexReferences = references;

    cache->entries.resize(kept);
    for (std::size_t i = 0; i < kept; ++i) {
        cache->entries[i].word.assign(ranked[i].word);
        cache->entries[i].songs.resize(ranked[i].count);
    }
    {
        const std::vector<std::string_view> words = wordsOf(ranked);
        const WordAutomaton automaton(words);
        fillEntries(songs, automaton, matches, cache->entries, workers);
    }
    WordCounts().swap(counts);

    std::sort(cache->entries.begin(), cache->entries.end(),
              [](const CommonFilenameWordCache::Entry& a, const CommonFilenameWordCache::Entry& b) {
                  return a.word < b.word;
              });
    cache->actualWords = cache->entries.size();
    cache->songCount = songs.size();
    std::uint64_t storage = cache->entries.size() * sizeof(CommonFilenameWordCache::Entry);
    for (const CommonFilenameWordCache::Entry& entry : cache->entries) {
        storage += 4 * static_cast<std::uint64_t>(entry.songs.size()) + entry.word.size();
    }
    cache->storageBytes = storage;
    cache->buildMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return cache;
}

bool lookupCommonFilenameWordCache(const CommonFilenameWordCache& cache, std::string_view word,
                                   std::span<const std::uint32_t>& out)
{
    const auto found = std::lower_bound(
        cache.entries.begin(), cache.entries.end(), word,
        [](const CommonFilenameWordCache::Entry& entry, std::string_view w) { return entry.word < w; });
    if (found == cache.entries.end() || found->word != word) {
        out = {};
        incrementSaturating(cache.misses);
        return false;
    }
    out = found->songs;
    incrementSaturating(cache.hits);
    return true;
}

} // namespace fenk::core
