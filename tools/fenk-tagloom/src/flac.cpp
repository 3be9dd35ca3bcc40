#include "flac.h"

#include "bytes.h"
#include "id3v2.h"
#include "stream_replace.h"
#include "vorbis.h"

#include <iterator>

namespace fenk_tagloom::flac {
namespace {

constexpr std::string_view kParseFailed = "failed to parse Flac file";
constexpr std::string_view kWriteFailed = "failed to write Flac file";
constexpr std::uint32_t kMaxBlockBody = 16'777'215;
// Room left for later edits when the block list has to grow.
constexpr std::size_t kFreshPadding = 4'096;
constexpr std::size_t kMaxBlocks = 1'024;

template <typename T>
Result<T> parseFailed()
{
    return failure<T>(std::string(kParseFailed));
}

void appendBlock(std::string& out, std::uint8_t type, std::string_view body, bool last)
{
    out.push_back(static_cast<char>((last ? 0x80 : 0) | type));
    bytes::put_be(out, body.size(), 3);
    out += body;
}

} // namespace

Result<Layout> read(media::Stream& stream, bool strict)
{
    auto total = stream.length();
    if (!total.ok())
        return failure<Layout>(total.error);
    // Tags some writers put in front of the stream marker.
    std::uint64_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        auto skip = id3v2::tag_length_at(stream, pos);
        if (!skip.ok())
            return failure<Layout>(skip.error);
        if (skip.value == 0)
            break;
        pos += skip.value;
    }
    if (total.value - pos < 4)
        return parseFailed<Layout>();
    if (auto s = stream.seek_to(pos); !s.ok())
        return failure<Layout>(s.error);
    auto marker = stream.read_string(4);
    if (!marker.ok())
        return failure<Layout>(marker.error);
    if (marker.value != "fLaC")
        return parseFailed<Layout>();
    Layout layout;
    layout.marker = pos;
    pos += 4;
    bool last = false;
    bool comments = false;
    while (!last) {
        if (total.value - pos < 4 || layout.blocks.size() >= kMaxBlocks) {
            if (strict || layout.blocks.empty())
                return parseFailed<Layout>();
            break;
        }
        auto header = stream.read_string(4);
        if (!header.ok())
            return failure<Layout>(header.error);
        last = bytes::u8(header.value, 0) & 0x80;
        const auto type = static_cast<std::uint8_t>(bytes::u8(header.value, 0) & 0x7F);
        const std::uint32_t size = bytes::be24(header.value, 1);
        const bool first = layout.blocks.empty();
        const bool damaged = type == 127 || size > total.value - pos - 4 || (first != (type == kStreamInfo)) ||
                             (type == kStreamInfo && size != 34) || (type == kComments && comments);
        if (damaged) {
            if (strict || first)
                return parseFailed<Layout>();
            break;
        }
        comments = comments || type == kComments;
        Block block{type, {}};
        auto body = stream.read_string(size);
        if (!body.ok())
            return failure<Layout>(body.error);
        block.body = std::move(body.value);
        layout.blocks.push_back(std::move(block));
        pos += 4 + size;
    }
    layout.audio = pos;
    return success(std::move(layout));
}

Result<tags::NativeVorbis> native(const Layout& layout, bool strict)
{
    tags::NativeVorbis list;
    for (const auto& block : layout.blocks) {
        if (block.type == kComments) {
            auto read = vorbis::read_comments(block.body, strict, false);
            if (!read) {
                if (strict)
                    return parseFailed<tags::NativeVorbis>();
                continue;
            }
            list.vendor = std::move(read->vendor);
            list.items = std::move(read->items);
        }
    }
    for (const auto& block : layout.blocks) {
        if (block.type != kPicture)
            continue;
        auto picture = vorbis::read_picture(block.body);
        if (!picture) {
            if (strict)
                return parseFailed<tags::NativeVorbis>();
            continue;
        }
        list.pictures.push_back(std::move(*picture));
    }
    return success(std::move(list));
}

Status write(media::Stream& stream, const tags::NativeVorbis& list)
{
    auto layout = read(stream, true);
    if (!layout.ok())
        return refused(layout.error);
    std::vector<Block> blocks;
    bool placed = false;
    const auto placeTags = [&] {
        blocks.push_back(Block{kComments, vorbis::write_comments(list, false)});
        for (const auto& [picture, info] : list.pictures)
            blocks.push_back(Block{kPicture, vorbis::write_picture(picture, info)});
        placed = true;
    };
    for (auto& block : layout.value.blocks) {
        if (block.type == kComments) {
            placeTags();
            continue;
        }
        if (block.type == kPicture || block.type == kPadding)
            continue;
        blocks.push_back(std::move(block));
    }
    // Without a comment block of its own the file gets one after STREAMINFO.
    if (!placed) {
        std::vector<Block> rest(std::make_move_iterator(blocks.begin() + 1), std::make_move_iterator(blocks.end()));
        blocks.resize(1);
        placeTags();
        for (auto& block : rest)
            blocks.push_back(std::move(block));
    }
    std::size_t needed = 0;
    for (const auto& block : blocks) {
        if (block.body.size() > kMaxBlockBody)
            return refused(std::string(kWriteFailed));
        needed += 4 + block.body.size();
    }
    const std::uint64_t start = layout.value.marker + 4;
    const std::uint64_t old = layout.value.audio - start;
    std::size_t padding = kFreshPadding;
    if (needed == old)
        padding = 0;
    else if (needed + 4 <= old)
        padding = static_cast<std::size_t>(old - needed - 4);
    std::string out;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const bool lastBlock = i + 1 == blocks.size() && needed == old;
        appendBlock(out, blocks[i].type, blocks[i].body, lastBlock);
    }
    if (needed != old)
        appendBlock(out, kPadding, std::string(padding, '\0'), true);
    return stream_replace::replace(stream, start, old, out);
}

} // namespace fenk_tagloom::flac
