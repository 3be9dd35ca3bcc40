#include "automata.h"
#include "index.h"

#include <algorithm>
#include <unordered_set>

namespace fenk_indexer {
namespace {

// Word pairs are formed only for short queries: eight words give 28 pairs,
// which keeps the number of streams of one lookup small.
constexpr std::size_t kPairMinWords = 2;
constexpr std::size_t kPairMaxWords = 8;

enum Stage : std::uint32_t { kStageNormalise = 9, kStageMatch = 10 };

namespace messages {
constexpr std::string_view kMissingPosting = "missing index posting";
constexpr std::string_view kMissingTrack = "missing index track";
constexpr std::string_view kDamagedKeyMap = "index key map is damaged";
}  // namespace messages

Status admitQuery(std::string_view query)
{
    if (query.size() > kQueryBytes || query.find('\0') != std::string_view::npos) {
        return resource::bound_error();
    }
    return okStatus();
}

}  // namespace

std::vector<std::string> query_variants(const std::string& text)
{
    std::vector<std::string> variants{text};
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t space = std::min(text.find(' ', start), text.size());
        words.emplace_back(text.substr(start, space - start));
        start = space + 1;
    }
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    std::string sorted;
    for (const std::string& w : words) {
        if (!sorted.empty()) {
            sorted.push_back(' ');
        }
        sorted += w;
    }
    variants.push_back(sorted);
    if (words.size() >= kPairMinWords && words.size() <= kPairMaxWords) {
        for (std::size_t i = 0; i < words.size(); ++i) {
            for (std::size_t j = i + 1; j < words.size(); ++j) {
                variants.push_back(words[i] + ' ' + words[j]);
            }
        }
    }
    std::sort(variants.begin(), variants.end());
    variants.erase(std::unique(variants.begin(), variants.end()), variants.end());
    return variants;
}

namespace {

// The matching keys' posting numbers, collected once each and bounded.
struct Collector {
    std::unordered_set<std::uint64_t> seen;
    std::vector<std::uint64_t> numbers;
    bool tooMany = false;

    bool add(std::uint64_t number)
    {
        if (seen.count(number) != 0) {
            return true;
        }
        if (numbers.size() >= kLookupKeys) {
            tooMany = true;
            return false;
        }
        seen.insert(number);
        numbers.push_back(number);
        return true;
    }
};

// One stream of the lookup under its shared step budget.
template <typename Inner>
Status runStream(const KeyMap& map, const Inner& inner, std::uint64_t& remaining, bool& exhausted,
                 Collector& collector)
{
    WorkAutomaton<Inner> work(inner, remaining, exhausted);
    const StreamEnd end =
        streamKeys(map, work, [&](std::string_view, std::uint64_t value) { return collector.add(value); });
    if (end == StreamEnd::Damaged) {
        diagnostic_outcome(kOutcomeInternal);
        return failure(std::string(messages::kDamagedKeyMap), kOutcomeInternal);
    }
    if (collector.tooMany || exhausted) {
        return work_error();
    }
    return okStatus();
}

}  // namespace

std::string normalize(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool pendingSpace = false;
    for (const char c : text) {
        const bool letter = c >= 'a' && c <= 'z';
        const bool upper = c >= 'A' && c <= 'Z';
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !upper && !digit) {
            // Every other byte, each byte of a non-ASCII character included,
            // separates words.
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) {
            out.push_back(' ');
            pendingSpace = false;
        }
        out.push_back(upper ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return out;
}

std::string normalized_query(std::string_view text) { return normalize(text); }

Result<std::vector<std::uint64_t>> collect_posting_indexes_bounded(const Index& index, std::string_view text,
                                                                   std::uint32_t distance, bool prefix, bool fuzzy)
{
    std::uint64_t remaining = kLookupSteps;
    bool exhausted = false;
    Collector collector;
    const std::uint32_t clamped = std::min(distance, LevenshteinAutomaton::kMaxDistance);
    for (const std::string& variant : query_variants(std::string(text))) {
        if (prefix) {
            Status ok = runStream(index.keyMap, PrefixAutomaton(variant), remaining, exhausted, collector);
            if (!ok.ok()) {
                return ok.error();
            }
        }
        if (fuzzy) {
            Result<LevenshteinAutomaton> automaton = LevenshteinAutomaton::build(variant, clamped);
            if (!automaton.ok()) {
                return automaton.error();
            }
            Status ok = runStream(index.keyMap, automaton.value(), remaining, exhausted, collector);
            if (!ok.ok()) {
                return ok.error();
            }
        }
    }
    std::sort(collector.numbers.begin(), collector.numbers.end());
    return std::move(collector.numbers);
}

Result<std::vector<std::uint32_t>> Index::ordinals_for_postings(const std::vector<std::uint64_t>& postingNumbers,
                                                                bool bounded, std::size_t limit) const
{
    std::vector<bool> seen(tracks.size(), false);
    std::vector<std::uint32_t> result;
    std::uint64_t visited = 0;
    for (const std::uint64_t number : postingNumbers) {
        if (number >= postings.size()) {
            return failure(std::string(messages::kMissingPosting));
        }
        for (const std::uint32_t ordinal : postings[number]) {
            if (++visited > kLookupPostingEntries) {
                return work_error();
            }
            if (ordinal >= tracks.size()) {
                return failure(std::string(messages::kMissingTrack));
            }
            if (seen[ordinal]) {
                continue;
            }
            seen[ordinal] = true;
            try {
                result.push_back(ordinal);
            } catch (const std::bad_alloc&) {
                return resource::bound_error();
            }
            if (bounded && result.size() == limit) {
                return result;
            }
        }
    }
    return result;
}

Result<std::vector<std::uint32_t>> Index::ordinals(std::string_view query, std::uint32_t distance, bool bounded,
                                                   std::size_t limit) const
{
    Status admitted = admitQuery(query);
    if (!admitted.ok()) {
        return admitted.error();
    }
    if (bounded && (limit < 1 || limit > kResultLimit)) {
        return resource::bound_error();
    }
    diagnostic_stage(kStageNormalise);
    const std::string text = normalize(query);
    if (text.empty()) {
        return std::vector<std::uint32_t>();
    }
    diagnostic_stage(kStageMatch);
    Result<std::vector<std::uint64_t>> numbers = collect_posting_indexes_bounded(*this, text, distance, true, true);
    if (!numbers.ok()) {
        return numbers.error();
    }
    return ordinals_for_postings(numbers.value(), bounded, limit);
}

namespace {

// One stream over the normalised query alone, no word-order variants.
template <typename Inner>
Result<std::vector<std::uint64_t>> singleStream(const Index& index, const Inner& inner)
{
    std::uint64_t remaining = kLookupSteps;
    bool exhausted = false;
    Collector collector;
    Status ok = runStream(index.keyMap, inner, remaining, exhausted, collector);
    if (!ok.ok()) {
        return ok.error();
    }
    std::sort(collector.numbers.begin(), collector.numbers.end());
    return std::move(collector.numbers);
}

Result<std::vector<std::uint64_t>> fuzzyNumbers(const Index& index, const std::string& text, std::uint32_t distance)
{
    Result<LevenshteinAutomaton> automaton =
        LevenshteinAutomaton::build(text, std::min(distance, LevenshteinAutomaton::kMaxDistance));
    if (!automaton.ok()) {
        return automaton.error();
    }
    return singleStream(index, automaton.value());
}

}  // namespace

Result<std::uint64_t> Index::key_matches(std::string_view query, std::uint32_t distance, bool prefix) const
{
    Status admitted = admitQuery(query);
    if (!admitted.ok()) {
        return admitted.error();
    }
    const std::string text = normalize(query);
    if (text.empty()) {
        return std::uint64_t{0};
    }
    Result<std::vector<std::uint64_t>> numbers =
        prefix ? singleStream(*this, PrefixAutomaton(text)) : fuzzyNumbers(*this, text, distance);
    if (!numbers.ok()) {
        return numbers.error();
    }
    return static_cast<std::uint64_t>(numbers.value().size());
}

Result<std::vector<std::uint32_t>> Index::fuzzy_ordinals(std::string_view query, std::uint32_t distance) const
{
    Status admitted = admitQuery(query);
    if (!admitted.ok()) {
        return admitted.error();
    }
    const std::string text = normalize(query);
    if (text.empty()) {
        return std::vector<std::uint32_t>();
    }
    Result<std::vector<std::uint64_t>> numbers = fuzzyNumbers(*this, text, distance);
    if (!numbers.ok()) {
        return numbers.error();
    }
    return ordinals_for_postings(numbers.value(), false, 0);
}

}  // namespace fenk_indexer
