// Feeds arbitrary bytes to the media index cache line reader as a whole cache
// file for the root "/m": lines are stepped in order like the file reader
// does, a refused line is described, and every accepted song path goes
// through the order check. Any crash, sanitizer report or an answer that
// breaks the reader's promises is a finding.

#include "core/media/cache_records_kernel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::uint8_t kRoot[] = {'/', 'm'};
    FenkPlaxCacheReader* reader = fenk_core_cache_reader(kRoot, sizeof kRoot, size);
    if (reader == nullptr) {
        return 0;
    }
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start <= file.size()) {
        std::size_t end = file.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) {
            end = file.size();
        }
        std::string_view line = file.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::uint64_t consumed = last ? end : end + 1;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
        FenkPlaxCacheRecord record{};
        if (!fenk_core_cache_step(reader, bytes, line.size(), consumed, &record)) {
            std::array<FenkPlaxCacheFailure, 3> items{};
            if (fenk_core_cache_failures(reader, bytes, line.size(), consumed, items.data(), items.size()) >
                items.size()) {
                __builtin_trap();
            }
            break;
        }
        if (record.kind < FENK_CACHE_HEADER_RECORD || record.kind > FENK_CACHE_TRAILER_RECORD) {
            __builtin_trap();
        }
        for (const FenkPlaxBytes& view : record.views) {
            if (view.length > 1048576 || (view.data == nullptr && view.length != 0)) {
                __builtin_trap();
            }
        }
        if (record.kind == FENK_CACHE_SONG_RECORD) {
            fenk_core_cache_path(reader, record.views[2].data == nullptr ? kRoot : record.views[2].data,
                                 record.views[2].length);
        }
        if (last) {
            break;
        }
        start = end + 1;
    }
    fenk_core_cache_finish(reader);
    fenk_core_cache_reader_free(reader);
    return 0;
}
