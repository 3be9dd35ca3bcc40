#include "vorbis.h"

#include "base64.h"
#include "bytes.h"
#include "utf8.h"

namespace fenk_tagloom::vorbis {
namespace {

// Reads a 32-bit little-endian length and that many bytes.
bool lengthPrefixed(std::string_view packet, std::size_t& pos, std::string_view& out)
{
    if (packet.size() - pos < 4)
        return false;
    const std::uint32_t length = bytes::le32(packet, pos);
    pos += 4;
    if (length > kMaxAllocation || packet.size() - pos < length)
        return false;
    out = packet.substr(pos, length);
    pos += length;
    return true;
}

bool beLengthPrefixed(std::string_view block, std::size_t& pos, std::string_view& out)
{
    if (block.size() - pos < 4)
        return false;
    const std::uint32_t length = bytes::be32(block, pos);
    pos += 4;
    if (length > kMaxAllocation || block.size() - pos < length)
        return false;
    out = block.substr(pos, length);
    pos += length;
    return true;
}

} // namespace

std::optional<tags::NativeVorbis> read_comments(std::string_view packet, bool strict, bool picturesInComments,
                                                std::size_t* consumed)
{
    tags::NativeVorbis native;
    std::size_t pos = 0;
    std::string_view vendor;
    if (!lengthPrefixed(packet, pos, vendor))
        return std::nullopt;
    if (utf8::findFault(vendor)) {
        if (strict)
            return std::nullopt;
    } else {
        native.vendor = std::string(vendor);
    }
    if (packet.size() - pos < 4)
        return std::nullopt;
    const std::uint32_t count = bytes::le32(packet, pos);
    pos += 4;
    // Every field takes at least its 4-byte length.
    if (count > (packet.size() - pos) / 4)
        return std::nullopt;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string_view field;
        if (!lengthPrefixed(packet, pos, field))
            return std::nullopt;
        const std::size_t eq = field.find('=');
        if (eq == std::string_view::npos || eq == 0 || utf8::findFault(field)) {
            if (strict)
                return std::nullopt;
            continue;
        }
        const std::string_view name = field.substr(0, eq);
        const std::string_view value = field.substr(eq + 1);
        if (picturesInComments && tags::equal_ascii_case(name, kPictureComment)) {
            const auto decoded = base64::decode(value);
            auto picture = decoded ? read_picture(*decoded) : std::nullopt;
            if (!picture) {
                if (strict)
                    return std::nullopt;
                continue;
            }
            native.pictures.push_back(std::move(*picture));
            continue;
        }
        native.items.emplace_back(std::string(name), std::string(value));
    }
    if (consumed)
        *consumed = pos;
    return native;
}

std::string write_comments(const tags::NativeVorbis& native, bool picturesInComments)
{
    std::string out;
    bytes::put_le(out, native.vendor.size(), 4);
    out += native.vendor;
    const std::size_t count = native.items.size() + (picturesInComments ? native.pictures.size() : 0);
    bytes::put_le(out, count, 4);
    for (const auto& [name, value] : native.items) {
        bytes::put_le(out, name.size() + 1 + value.size(), 4);
        out += name;
        out += '=';
        out += value;
    }
    if (picturesInComments) {
        for (const auto& [picture, info] : native.pictures) {
            const std::string field = std::string(kPictureComment) + "=" + base64::encode(write_picture(picture, info));
            bytes::put_le(out, field.size(), 4);
            out += field;
        }
    }
    return out;
}

std::optional<std::pair<tags::Picture, tags::PictureInfo>> read_picture(std::string_view block)
{
    tags::Picture picture;
    tags::PictureInfo info;
    if (block.size() < 4)
        return std::nullopt;
    picture.type = bytes::be32(block, 0);
    std::size_t pos = 4;
    std::string_view mime;
    std::string_view description;
    if (!beLengthPrefixed(block, pos, mime) || !beLengthPrefixed(block, pos, description))
        return std::nullopt;
    if (utf8::findFault(mime) || utf8::findFault(description))
        return std::nullopt;
    if (block.size() - pos < 16)
        return std::nullopt;
    info.width = bytes::be32(block, pos);
    info.height = bytes::be32(block, pos + 4);
    info.depth = bytes::be32(block, pos + 8);
    info.colors = bytes::be32(block, pos + 12);
    pos += 16;
    std::string_view data;
    if (!beLengthPrefixed(block, pos, data))
        return std::nullopt;
    picture.mime = tags::picture_mime(mime);
    if (!description.empty())
        picture.description = std::string(description);
    picture.data = std::string(data);
    return std::make_pair(std::move(picture), info);
}

std::string write_picture(const tags::Picture& picture, const tags::PictureInfo& info)
{
    std::string out;
    bytes::put_be(out, picture.type, 4);
    bytes::put_be(out, picture.mime.size(), 4);
    out += picture.mime;
    const std::string description = picture.description.value_or("");
    bytes::put_be(out, description.size(), 4);
    out += description;
    bytes::put_be(out, info.width, 4);
    bytes::put_be(out, info.height, 4);
    bytes::put_be(out, info.depth, 4);
    bytes::put_be(out, info.colors, 4);
    bytes::put_be(out, picture.data.size(), 4);
    out += picture.data;
    return out;
}

} // namespace fenk_tagloom::vorbis
