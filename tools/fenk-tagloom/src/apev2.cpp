#include "apev2.h"

#include "bytes.h"
#include "utf8.h"

#include <array>

namespace fenk_tagloom::apev2 {
namespace {

using tags::ItemKind;

constexpr std::size_t kFooter = 32;
constexpr std::uint32_t kMaxItems = 65'536;

constexpr std::array<std::pair<std::string_view, ItemKind>, 18> kKeys = {{
    {"Title", ItemKind::TrackTitle},
    {"Artist", ItemKind::TrackArtist},
    {"Album", ItemKind::AlbumTitle},
    {"Year", ItemKind::RecordingDate},
    {"Track", ItemKind::TrackNumber},
    {"Genre", ItemKind::Genre},
    {"Comment", ItemKind::Comment},
    {"Album Artist", ItemKind::AlbumArtist},
    {"Composer", ItemKind::Composer},
    {"Conductor", ItemKind::Conductor},
    {"Lyricist", ItemKind::Lyricist},
    {"Copyright", ItemKind::CopyrightMessage},
    {"language", ItemKind::Language},
    {"Disc", ItemKind::DiscNumber},
    {"ISRC", ItemKind::Isrc},
    {"Grouping", ItemKind::ContentGroup},
    {"Subtitle", ItemKind::TrackSubtitle},
    {"CatalogNumber", ItemKind::CatalogNumber},
}};

} // namespace

std::optional<std::string_view> key_for(ItemKind kind)
{
    for (const auto& [name, k] : kKeys)
        if (k == kind)
            return name;
    return std::nullopt;
}

Result<std::optional<tags::Tag>> read_before(media::Stream& stream, std::uint64_t end)
{
    using R = std::optional<tags::Tag>;
    if (end < kFooter)
        return success<R>(std::nullopt);
    if (auto s = stream.seek_to(end - kFooter); !s.ok())
        return failure<R>(s.error);
    auto footer = stream.read_string(kFooter);
    if (!footer.ok())
        return failure<R>(footer.error);
    const std::string_view f = footer.value;
    if (f.substr(0, 8) != "APETAGEX")
        return success<R>(std::nullopt);
    const std::uint32_t size = bytes::le32(f, 12);
    const std::uint32_t count = bytes::le32(f, 16);
    if (size < kFooter || size > kMaxTagBytes || size > end || count > kMaxItems)
        return success<R>(std::nullopt);
    if (auto s = stream.seek_to(end - size); !s.ok())
        return failure<R>(s.error);
    auto body = stream.read_string(size - kFooter);
    if (!body.ok())
        return failure<R>(body.error);
    const std::string_view b = body.value;
    tags::Tag tag;
    tag.kind = tags::TagKind::Ape;
    std::size_t pos = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (b.size() - pos < 9)
            break;
        const std::uint32_t length = bytes::le32(b, pos);
        const std::uint32_t flags = bytes::le32(b, pos + 4);
        pos += 8;
        const auto nul = b.find('\0', pos);
        if (nul == std::string_view::npos)
            break;
        const std::string key(b.substr(pos, nul - pos));
        pos = nul + 1;
        if (length > b.size() - pos)
            break;
        const std::string_view value = b.substr(pos, length);
        pos += length;
        ItemKind kind = ItemKind::Unknown;
        for (const auto& [name, k] : kKeys)
            if (tags::equal_ascii_case(key, name))
                kind = k;
        const bool text = ((flags >> 1) & 3) == 0 && !utf8::findFault(value);
        if (!text) {
            tag.items.push_back(tags::Item{ItemKind::Unknown, key, std::nullopt, {}});
            continue;
        }
        std::size_t start = 0;
        while (start <= value.size()) {
            const auto z = value.find('\0', start);
            const std::string_view piece = value.substr(start, z == std::string_view::npos ? value.npos : z - start);
            tag.items.push_back(tags::Item{kind, key, std::string(piece), {}});
            if (z == std::string_view::npos)
                break;
            start = z + 1;
        }
    }
    return success<R>(std::move(tag));
}

} // namespace fenk_tagloom::apev2
