#include "media_probe.h"

#include "core/media/media_library.h"

#include <algorithm>

namespace fenk_indexer {

namespace media_capabilities {

std::optional<Row> for_extension(std::string_view extension)
{
    if (!extension.empty() && extension.front() == '.') {
        extension.remove_prefix(1);
    }
    if (extension.size() >= 16) {
        return std::nullopt;
    }
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (const fenk::core::MediaCapability& row : fenk::core::mediaCapabilities) {
        if (row.extension.size() != extension.size() ||
            !std::equal(extension.begin(), extension.end(), row.extension.begin(),
                        [&](char a, char b) { return lower(a) == lower(b); })) {
            continue;
        }
        std::uint8_t inspection = 0;
        if (row.container == fenk::core::MediaContainer::KaraokeZip) {
            inspection = 1;
        } else if (row.container == fenk::core::MediaContainer::UltraStarText) {
            inspection = 2;
        }
        return Row{row.extension,
                   static_cast<std::uint8_t>(row.kind),
                   static_cast<std::uint8_t>(row.lyricSource),
                   inspection,
                   static_cast<std::uint8_t>(row.cdgPairing),
                   static_cast<std::uint8_t>(row.directMedia ? 1 : 0)};
    }
    return std::nullopt;
}

}  // namespace media_capabilities

namespace media_header {
namespace {

bool frameHeader(const std::uint8_t* h)
{
    const unsigned bitrate = h[2] >> 4;
    return h[0] == 0xFF && h[1] >= 0xE0 && (h[1] & 0x18) != 0x08 && (h[1] & 0x06) != 0 && bitrate >= 1 &&
           bitrate <= 14 && ((h[2] >> 2) & 3) != 3;
}

}  // namespace

bool mp3_prefix(std::span<const std::uint8_t> b)
{
    const std::size_t n = b.size();
    if (n < 4) {
        return false;
    }
    if (n >= 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3' && b[3] != 0xFF && b[4] != 0xFF && b[6] < 0x80 &&
        b[7] < 0x80 && b[8] < 0x80 && b[9] < 0x80) {
        const std::size_t size = (std::size_t{b[6]} << 21) | (std::size_t{b[7]} << 14) | (std::size_t{b[8]} << 7) |
                                 std::size_t{b[9]};
        const std::size_t p = size + 10;
        if (p >= n) {
            return true;
        }
        if (p + 4 > n) {
            return false;
        }
        return frameHeader(b.data() + p);
    }
    const std::size_t end = std::min<std::size_t>(n, 1028) - 4;
    for (std::size_t i = 0; i <= end; ++i) {
        if (frameHeader(b.data() + i)) {
            return true;
        }
    }
    return false;
}

}  // namespace media_header

}  // namespace fenk_indexer
