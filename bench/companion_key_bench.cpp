// Throughput of the companion name key against ICU's case folding plus NFD
// normalisation, on plain ASCII file names and on mixed non-ASCII ones. Both
// sides take UTF-8 in and give UTF-8 out, as a media scan needs.

#include "core/text/unicode_fold.h"

#include <benchmark/benchmark.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>
#include <unicode/uchar.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

const std::vector<std::string> kAsciiNames = {
    "SC8001-05 - Queen - Bohemian Rhapsody",
    "ABBA - Dancing Queen (Karaoke Version)",
    "Bon Jovi - Livin' On A Prayer",
    "SF045-12 - Whitney Houston - I Will Always Love You",
    "Journey - Don't Stop Believin' [Karaoke]",
    "Gloria Gaynor - I Will Survive.CDG",
    "Toto - Africa",
    "The Killers - Mr. Brightside (Duet)",
    "Neil Diamond - Sweet Caroline",
    "Oasis - Wonderwall.mp3",
    "ZZK-0113 - Lady Gaga & Bradley Cooper - Shallow",
    "Elvis Presley - Suspicious Minds",
    "Adele - Rolling In The Deep",
    "Tina Turner - The Best",
    "Europe - The Final Countdown (Instrumental)",
    "KARAOKE 04 - DOLLY PARTON - JOLENE",
};

const std::vector<std::string> kMixedNames = {
    "Beyonc\xC3\xA9 - D\xC3\xA9j\xC3\xA0 Vu",
    "Mot\xC3\xB6rhead - Ace of Spades",
    "Sigur R\xC3\xB3s - Hopp\xC3\xADpolla",
    "Bj\xC3\xB6rk - J\xC3\xB3ga.CDG",
    "\xC3\x89" "dith Piaf - Non, je ne regrette rien",
    // The same title typed with combining accents.
    "E\xCC\x81" "dith Piaf - La Vie en rose",
    "Mo\xCC\x88tley Cru\xCC\x88" "e - Kickstart My Heart",
    "C\xC3\xA9line Dion - Pour que tu m'aimes encore",
    "Rammstein - Du hast (\xC3\x9C" "bersetzung)",
    "Die Toten Hosen - Tage wie diese STRA\xC3\x9F" "E",
    "\xCE\x86\xCE\xBD\xCE\xBD\xCE\xB1 \xCE\x92\xCE\xAF\xCF\x83\xCF\x83\xCE\xB7 - \xCE\x9A\xCE\xB1\xCE\xBB\xCE\xBF\xCE\xBA\xCE\xB1\xCE\xAF\xCF\x81\xCE\xB9",
    "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE - \xD0\x93\xD1\x80\xD1\x83\xD0\xBF\xD0\xBF\xD0\xB0 \xD0\xBA\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB8",
    "\xE5\xAE\x87\xE5\xA4\x9A\xE7\x94\xB0\xE3\x83\x92\xE3\x82\xAB\xE3\x83\xAB - First Love",
    "BTS (\xEB\xB0\xA9\xED\x83\x84\xEC\x86\x8C\xEB\x85\x84\xEB\x8B\xA8) - \xEB\xB4\x84\xEB\x82\xA0",
    "Sinead O'Connor - Nothing Compares 2 U \xE2\x80\x93 Live",
    "Manu Chao - Me Gustas T\xC3\xBA (Versi\xC3\xB3n Karaoke)",
};

std::string icuKey(const icu::Normalizer2& nfd, std::string_view name)
{
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    text.foldCase(U_FOLD_CASE_DEFAULT);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString decomposed = nfd.normalize(text, status);
    if (U_FAILURE(status)) {
        throw std::runtime_error("ICU normalisation failed");
    }
    std::string out;
    decomposed.toUTF8String(out);
    return out;
}

const icu::Normalizer2& icuNfd()
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status) || nfd == nullptr) {
        throw std::runtime_error("ICU NFD instance unavailable");
    }
    return *nfd;
}

std::size_t totalBytes(const std::vector<std::string>& names)
{
    std::size_t total = 0;
    for (const std::string& name : names) {
        total += name.size();
    }
    return total;
}

template <typename Key>
void runKeys(benchmark::State& state, const std::vector<std::string>& names, Key&& key)
{
    for (auto _ : state) {
        for (const std::string& name : names) {
            benchmark::DoNotOptimize(key(name));
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * names.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalBytes(names)));
}

void CompanionKeyAscii(benchmark::State& state)
{
    runKeys(state, kAsciiNames, [](const std::string& name) { return fenk::core::companionNameKey(name); });
}

void IcuFoldNfdAscii(benchmark::State& state)
{
    const icu::Normalizer2& nfd = icuNfd();
    runKeys(state, kAsciiNames, [&](const std::string& name) { return icuKey(nfd, name); });
}

void CompanionKeyMixed(benchmark::State& state)
{
    runKeys(state, kMixedNames, [](const std::string& name) { return fenk::core::companionNameKey(name); });
}

void IcuFoldNfdMixed(benchmark::State& state)
{
    const icu::Normalizer2& nfd = icuNfd();
    runKeys(state, kMixedNames, [&](const std::string& name) { return icuKey(nfd, name); });
}

BENCHMARK(CompanionKeyAscii);
BENCHMARK(IcuFoldNfdAscii);
BENCHMARK(CompanionKeyMixed);
BENCHMARK(IcuFoldNfdMixed);

} // namespace

BENCHMARK_MAIN();
