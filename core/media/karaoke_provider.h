#pragma once

// Karaoke provider codes: the built-in catalogue of known labels, the normal
// form of a code typed or stored anywhere, and the split of a file stem into
// its bracketed provider code and the remaining name. Any thread; failures
// go to the calling thread's collector.

#include <array>
#include <string>
#include <string_view>

namespace fenk::core {

struct KaraokeProvider {
    std::string_view code;
    std::string_view name;
};

// Every code here is already in normal form. The search matches provider
// names through this table, so the order is kept as it is.
inline constexpr std::array<KaraokeProvider, 37> karaokeProviderCatalog{{
    {"SC", "Sound Choice"},
    {"SF", "Sunfly"},
    {"CB", "Chartbuster"},
    {"DK", "DK Karaoke"},
    {"SBI", "SBI Karaoke"},
    {"ZM", "Zoom"},
    {"MRE", "Mr Entertainer"},
    {"KV", "Karaoke Version"},
    {"KF", "KaraFun"},
    {"SYB", "Party Tyme / Sybersound"},
    {"PS", "Pocket Songs"},
    {"JT", "Just Tracks"},
    {"PHM", "Pop Hits Monthly"},
    {"THM", "Top Hits Monthly"},
    {"MM", "Music Maestro"},
    {"LG", "Legends"},
    {"SGB", "Sweet Georgia Brown"},
    {"PIO", "Pioneer"},
    {"PR", "Priddis / Pro Sound"},
    {"EZK", "Easy Karaoke"},
    {"ASK", "All Star Karaoke"},
    {"STS", "Stage Stars"},
    {"CKA", "Capitol Karaoke Australia"},
    {"KKN", "Karaokanta"},
    {"STW", "Sing to the World"},
    {"SKG", "Sing King"},
    {"KCD", "Karaoke Cloud / Digitrax"},
    {"SRY", "Stingray Karaoke"},
    {"SIG", "Singa"},
    {"TJ", "TJ Media"},
    {"KY", "KY Entertainment"},
    {"DAM", "DAM"},
    {"JOY", "JOYSOUND"},
    {"MAG", "Magic Sing"},
    {"KMD", "KaraokeMedia"},
    {"SAT", "Selectatrack"},
    {"BKD", "BuyKaraokeDownloads"},
}};

// The normal form (trimmed of Unicode white space, 1-3 ASCII letters or
// digits, upper-cased), or empty when the text has none. A text the kernel
// refuses (over 32768 bytes, invalid UTF-8) records target 40 and gives
// empty. The catalogue is not consulted.
std::string normalizeKaraokeProvider(std::string_view text);

struct KaraokeProviderParts {
    std::string remainingName;
    std::string code;
};

// Splits "[SC] Artist - Title" or "Artist - Title [SF]" when the bracketed
// code is in the catalogue; otherwise the code is empty and the name is the
// trimmed stem. Both are empty after recording target 41 when the kernel
// refuses the stem. Throws std::runtime_error "invalid Plax provider
// filename ranges" only for a broken kernel answer.
KaraokeProviderParts karaokeProviderFilenameParts(std::string_view stem);

} // namespace fenk::core
