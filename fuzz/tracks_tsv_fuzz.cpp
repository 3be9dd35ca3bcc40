// Feeds arbitrary bytes through the tracks.tsv admission as the importer
// does: the first line as the header, every later line as a row, every
// field of an admitted row through the unescaper.

#include "core/documents/generation_admission.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::uint64_t expected = 0;
    bool header = true;
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos) {
            end = input.size();
        }
        const std::string_view line = input.substr(start, end - start);
        if (header) {
            (void)fenk::core::admitTrackHeader(line);
            header = false;
        } else if (const auto row = fenk::core::admitTrackRow(line, expected)) {
            ++expected;
            for (std::string_view field : {row->mediaRel, row->cdgRel, row->artist, row->title,
                                           row->provider}) {
                if (!field.empty() && (field.data() < line.data() ||
                                       field.data() + field.size() > line.data() + line.size())) {
                    std::abort();
                }
                try {
                    if (fenk::core::decodeGenerationTsv(field).size() > field.size()) {
                        std::abort();
                    }
                } catch (const std::invalid_argument&) {
                    // A field of an admitted row may still hold a bad escape.
                }
            }
        }
        start = end + 1;
    }
    return 0;
}
