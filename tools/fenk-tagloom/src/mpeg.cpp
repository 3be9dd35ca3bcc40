#include "mpeg.h"

#include "apev2.h"
#include "bytes.h"
#include "id3v2.h"
#include "utf8.h"

namespace fenk_tagloom::mpeg {
namespace {

using tags::ItemKind;

constexpr std::size_t kId3v1 = 128;

std::string latin1(std::string_view raw)
{
    const auto nul = raw.find('\0');
    if (nul != std::string_view::npos)
        raw = raw.substr(0, nul);
    while (!raw.empty() && raw.back() == ' ')
        raw.remove_suffix(1);
    std::string out;
    for (const char c : raw)
        utf8::append(out, static_cast<unsigned char>(c));
    return out;
}

tags::Tag id3v1(std::string_view b)
{
    tags::Tag tag;
    tag.kind = tags::TagKind::Id3v1;
    const auto add = [&](ItemKind kind, std::string_view key, std::string value) {
        if (!value.empty())
            tag.items.push_back(tags::Item{kind, std::string(key), std::move(value), {}});
    };
    add(ItemKind::TrackTitle, "Title", latin1(b.substr(3, 30)));
    add(ItemKind::TrackArtist, "Artist", latin1(b.substr(33, 30)));
    add(ItemKind::AlbumTitle, "Album", latin1(b.substr(63, 30)));
    add(ItemKind::Year, "Year", latin1(b.substr(93, 4)));
    const bool v11 = b[125] == '\0' && b[126] != '\0';
    add(ItemKind::Comment, "Comment", latin1(b.substr(97, v11 ? 28 : 30)));
    if (v11)
        add(ItemKind::TrackNumber, "Track", std::to_string(bytes::u8(b, 126)));
    return tag;
}

} // namespace

std::size_t frame_length(std::string_view b)
{
    if (b.size() < 4 || bytes::u8(b, 0) != 0xFF || (bytes::u8(b, 1) & 0xE0) != 0xE0)
        return 0;
    const std::uint32_t version = (bytes::u8(b, 1) >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
    const std::uint32_t layer = (bytes::u8(b, 1) >> 1) & 3;    // 1: III, 2: II, 3: I
    const std::uint32_t bitrateIndex = bytes::u8(b, 2) >> 4;
    const std::uint32_t rateIndex = (bytes::u8(b, 2) >> 2) & 3;
    const std::uint32_t padding = (bytes::u8(b, 2) >> 1) & 1;
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;
    static constexpr std::uint32_t kV1[3][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    };
    static constexpr std::uint32_t kV2[3][15] = {
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
    };
    static constexpr std::uint32_t kRates[3] = {44100, 48000, 32000};
    const std::uint32_t row = 3 - layer;  // 0: I, 1: II, 2: III
    const std::uint32_t kbps = version == 3 ? kV1[row][bitrateIndex] : kV2[row][bitrateIndex];
    std::uint32_t rate = kRates[rateIndex];
    if (version == 2)
        rate /= 2;
    else if (version == 0)
        rate /= 4;
    if (row == 0)
        return (12 * kbps * 1000 / rate + padding) * 4;
    const std::uint32_t factor = (row == 2 && version != 3) ? 72 : 144;
    return factor * kbps * 1000 / rate + padding;
}

std::size_t adts_length(std::string_view b)
{
    if (b.size() < 7 || bytes::u8(b, 0) != 0xFF || (bytes::u8(b, 1) & 0xF6) != 0xF0)
        return 0;
    const std::size_t length =
        ((bytes::u8(b, 3) & 0x03) << 11) | (bytes::u8(b, 4) << 3) | (bytes::u8(b, 5) >> 5);
    return length >= 7 ? length : 0;
}

Result<std::vector<tags::Tag>> read_tags(media::Stream& stream)
{
    using Tags = std::vector<tags::Tag>;
    Tags out;
    auto total = stream.length();
    if (!total.ok())
        return failure<Tags>(total.error);
    auto leading = id3v2::tag_length_at(stream, 0);
    if (!leading.ok())
        return failure<Tags>(leading.error);
    if (leading.value > 0 && leading.value <= id3v2::kMaxTagBytes + 20) {
        if (auto s = stream.seek_to(0); !s.ok())
            return failure<Tags>(s.error);
        auto bytesOfTag = stream.read_string(static_cast<std::size_t>(leading.value));
        if (!bytesOfTag.ok())
            return failure<Tags>(bytesOfTag.error);
        if (auto tag = id3v2::read_tag(bytesOfTag.value))
            out.push_back(std::move(*tag));
    }
    std::uint64_t end = total.value;
    std::optional<tags::Tag> v1;
    if (end >= kId3v1 + leading.value) {
        if (auto s = stream.seek_to(end - kId3v1); !s.ok())
            return failure<Tags>(s.error);
        auto b = stream.read_string(kId3v1);
        if (!b.ok())
            return failure<Tags>(b.error);
        if (b.value.substr(0, 3) == "TAG") {
            v1 = id3v1(b.value);
            end -= kId3v1;
        }
    }
    auto ape = apev2::read_before(stream, end);
    if (!ape.ok())
        return failure<Tags>(ape.error);
    if (ape.value)
        out.push_back(std::move(*ape.value));
    if (v1)
        out.push_back(std::move(*v1));
    return success(std::move(out));
}

} // namespace fenk_tagloom::mpeg
