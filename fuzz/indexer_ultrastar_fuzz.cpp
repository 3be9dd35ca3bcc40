// The indexer's UltraStar text rules on hostile bytes: no crash, and a song
// that is accepted declares a title, an artist and an audio name that stays
// inside its folder. The number readers get the same bytes.
#include "ultrastar_check.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace ultrastar = fenk_indexer::ultrastar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto song = ultrastar::parse(text)) {
        const std::string_view audio = song->audioName;
        if (song->title.empty() || song->artist.empty() || audio.empty() || audio.front() == '/' ||
            audio.front() == '\\' || audio.find(':') != std::string_view::npos) {
            std::abort();
        }
    }
    std::string_view cursor = text;
    while (const auto beat = ultrastar::beat(cursor)) {
        if (*beat < -10000000 || *beat > 10000000) {
            std::abort();
        }
    }
    (void)ultrastar::integer(text);
    (void)ultrastar::real(text, true, true);
    if (ultrastar::trim(text).size() > text.size()) {
        std::abort();
    }
    return 0;
}
