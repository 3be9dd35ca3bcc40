#include "ogg.h"

#include "bytes.h"
#include "stream_replace.h"
#include "vorbis.h"

#include <array>
#include <vector>

namespace fenk_tagloom::ogg {
namespace {

constexpr std::size_t kPageHeader = 27;
constexpr std::size_t kMaxPacket = 16'777'216;
// Pages read while gathering header packets; headers never take more.
constexpr std::size_t kMaxHeaderPages = 4'096;
constexpr std::size_t kMaxHeaderPackets = 64;

std::string parseFailed(tags::FileKind kind)
{
    return "failed to parse " + std::string(tags::file_kind_name(kind)) + " file";
}

std::string writeFailed(tags::FileKind kind)
{
    return "failed to write " + std::string(tags::file_kind_name(kind)) + " file";
}

const std::array<std::uint32_t, 256>& crcTable()
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    return table;
}

struct Page {
    std::uint64_t offset = 0;
    std::string bytes;  // the whole page
    std::uint8_t flags = 0;
    std::uint32_t serial = 0;
    std::uint32_t sequence = 0;
    std::vector<std::uint8_t> lacing;
    std::size_t dataStart = 0;
};

// One page at `offset`; none at the end of the stream or on bytes that are
// no page.
Result<std::optional<Page>> readPage(media::Stream& stream, std::uint64_t offset, std::uint64_t total)
{
    using R = std::optional<Page>;
    if (total < offset || total - offset < kPageHeader)
        return success<R>(std::nullopt);
    if (auto s = stream.seek_to(offset); !s.ok())
        return failure<R>(s.error);
    auto head = stream.read_string(kPageHeader);
    if (!head.ok())
        return failure<R>(head.error);
    if (head.value.substr(0, 4) != "OggS" || head.value[4] != '\0')
        return success<R>(std::nullopt);
    const std::size_t segments = bytes::u8(head.value, 26);
    if (total - offset - kPageHeader < segments)
        return success<R>(std::nullopt);
    auto table = stream.read_string(segments);
    if (!table.ok())
        return failure<R>(table.error);
    std::size_t dataLength = 0;
    for (const char c : table.value)
        dataLength += static_cast<unsigned char>(c);
    if (total - offset - kPageHeader - segments < dataLength)
        return success<R>(std::nullopt);
    auto data = stream.read_string(dataLength);
    if (!data.ok())
        return failure<R>(data.error);
    Page page;
    page.offset = offset;
    page.flags = static_cast<std::uint8_t>(bytes::u8(head.value, 5));
    page.serial = bytes::le32(head.value, 14);
    page.sequence = bytes::le32(head.value, 18);
    for (const char c : table.value)
        page.lacing.push_back(static_cast<std::uint8_t>(c));
    page.bytes = head.value + table.value + data.value;
    page.dataStart = kPageHeader + segments;
    return success<R>(std::move(page));
}

struct Headers {
    std::uint32_t serial = 0;
    std::uint64_t firstEnd = 0;  // end of the first page: where re-paging starts
    std::uint64_t end = 0;       // end of the page that completes the last header packet
    std::size_t pages = 0;       // pages of the stream from the second through that page
    std::vector<std::string> packets;
    bool clean = true;  // no foreign page among them and nothing after the last packet
};

std::size_t headerCount(tags::FileKind kind, std::string_view first)
{
    if (kind == tags::FileKind::Vorbis)
        return 3;
    if (kind == tags::FileKind::Speex && first.size() >= 72)
        return 2 + std::min<std::size_t>(bytes::le32(first, 68), kMaxHeaderPackets);
    return 2;
}

Result<Headers> readHeaders(media::Stream& stream, tags::FileKind kind)
{
    auto total = stream.length();
    if (!total.ok())
        return failure<Headers>(total.error);
    Headers headers;
    std::uint64_t offset = 0;
    std::string packet;
    std::size_t wanted = 1;
    bool started = false;
    for (std::size_t n = 0; n < kMaxHeaderPages; ++n) {
        auto page = readPage(stream, offset, total.value);
        if (!page.ok())
            return failure<Headers>(page.error);
        if (!page.value)
            return failure<Headers>(parseFailed(kind));
        Page& p = *page.value;
        offset += p.bytes.size();
        if (!started) {
            headers.serial = p.serial;
            started = true;
        } else if (p.serial != headers.serial) {
            if (!headers.packets.empty())
                headers.clean = false;
            continue;
        }
        if (headers.packets.size() >= 1)
            ++headers.pages;
        std::size_t pos = p.dataStart;
        for (std::size_t i = 0; i < p.lacing.size(); ++i) {
            if (headers.packets.size() == wanted) {
                headers.clean = false;
                break;
            }
            packet.append(p.bytes, pos, p.lacing[i]);
            pos += p.lacing[i];
            if (packet.size() > kMaxPacket)
                return failure<Headers>(parseFailed(kind));
            if (p.lacing[i] < 255) {
                headers.packets.push_back(std::move(packet));
                packet.clear();
                if (headers.packets.size() == 1) {
                    if (codec(headers.packets[0]) != kind)
                        return failure<Headers>(parseFailed(kind));
                    wanted = headerCount(kind, headers.packets[0]);
                    headers.firstEnd = offset;
                    if (i + 1 != p.lacing.size())
                        headers.clean = false;
                }
            }
        }
        if (headers.packets.size() == wanted) {
            if (!packet.empty())
                headers.clean = false;
            headers.end = offset;
            return success(std::move(headers));
        }
    }
    return failure<Headers>(parseFailed(kind));
}

// Where the comment structure sits inside the comment packet.
struct Framing {
    std::size_t prefix = 0;
    bool framingBit = false;
};

std::optional<Framing> framing(tags::FileKind kind, std::string_view packet)
{
    if (kind == tags::FileKind::Vorbis) {
        if (packet.substr(0, 7) != "\x03vorbis")
            return std::nullopt;
        return Framing{7, true};
    }
    if (kind == tags::FileKind::Opus) {
        if (packet.substr(0, 8) != "OpusTags")
            return std::nullopt;
        return Framing{8, false};
    }
    return Framing{0, false};
}

void appendPages(std::vector<std::string>& pages, std::uint32_t serial, std::uint32_t& sequence,
                 std::string_view packet)
{
    std::vector<std::uint8_t> lacing;
    std::size_t left = packet.size();
    while (left >= 255) {
        lacing.push_back(255);
        left -= 255;
    }
    lacing.push_back(static_cast<std::uint8_t>(left));
    std::size_t used = 0;
    std::size_t data = 0;
    bool continued = false;
    while (used < lacing.size()) {
        const std::size_t count = std::min<std::size_t>(255, lacing.size() - used);
        std::size_t bytesHere = 0;
        for (std::size_t i = 0; i < count; ++i)
            bytesHere += lacing[used + i];
        const bool ends = used + count == lacing.size();
        std::string page = "OggS";
        page.push_back('\0');
        page.push_back(continued ? '\x01' : '\0');
        bytes::put_le(page, ends ? 0 : ~std::uint64_t{0}, 8);
        bytes::put_le(page, serial, 4);
        bytes::put_le(page, sequence++, 4);
        bytes::put_le(page, 0, 4);
        page.push_back(static_cast<char>(count));
        for (std::size_t i = 0; i < count; ++i)
            page.push_back(static_cast<char>(lacing[used + i]));
        page.append(packet.substr(data, bytesHere));
        bytes::set_le32(page, 22, page_crc(page));
        pages.push_back(std::move(page));
        used += count;
        data += bytesHere;
        continued = true;
    }
}

} // namespace

std::optional<tags::FileKind> codec(std::string_view first)
{
    if (first.substr(0, 7) == "\x01vorbis")
        return tags::FileKind::Vorbis;
    if (first.substr(0, 8) == "OpusHead")
        return tags::FileKind::Opus;
    if (first.substr(0, 8) == "Speex   ")
        return tags::FileKind::Speex;
    return std::nullopt;
}

std::uint32_t page_crc(std::string_view page)
{
    const auto& table = crcTable();
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < page.size(); ++i) {
        const std::uint8_t byte = (i >= 22 && i < 26) ? 0 : static_cast<std::uint8_t>(page[i]);
        crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
    }
    return crc;
}

Result<tags::NativeVorbis> read(media::Stream& stream, tags::FileKind kind, bool strict)
{
    auto headers = readHeaders(stream, kind);
    if (!headers.ok())
        return failure<tags::NativeVorbis>(headers.error);
    const std::string& packet = headers.value.packets[1];
    const auto frame = framing(kind, packet);
    if (!frame)
        return failure<tags::NativeVorbis>(parseFailed(kind));
    std::size_t consumed = 0;
    auto native = vorbis::read_comments(std::string_view(packet).substr(frame->prefix), strict, true, &consumed);
    if (!native)
        return failure<tags::NativeVorbis>(parseFailed(kind));
    if (strict && frame->framingBit) {
        const std::size_t at = frame->prefix + consumed;
        if (at >= packet.size() || (bytes::u8(packet, at) & 1) == 0)
            return failure<tags::NativeVorbis>(parseFailed(kind));
    }
    return success(std::move(*native));
}

Status write(media::Stream& stream, tags::FileKind kind, const tags::NativeVorbis& native)
{
    auto headers = readHeaders(stream, kind);
    if (!headers.ok())
        return refused(headers.error);
    Headers& h = headers.value;
    if (!h.clean)
        return refused(writeFailed(kind));
    const std::string& old = h.packets[1];
    const auto frame = framing(kind, old);
    if (!frame)
        return refused(writeFailed(kind));
    std::size_t consumed = 0;
    if (!vorbis::read_comments(std::string_view(old).substr(frame->prefix), false, true, &consumed))
        return refused(writeFailed(kind));
    std::string packet = old.substr(0, frame->prefix) + vorbis::write_comments(native, true);
    if (frame->framingBit)
        packet.push_back('\x01');
    else
        packet += old.substr(frame->prefix + consumed);
    if (packet.size() > kMaxPacket)
        return refused(writeFailed(kind));

    std::vector<std::string> pages;
    std::uint32_t sequence = 1;
    appendPages(pages, h.serial, sequence, packet);
    for (std::size_t i = 2; i < h.packets.size(); ++i)
        appendPages(pages, h.serial, sequence, h.packets[i]);
    std::string out;
    for (const auto& page : pages)
        out += page;
    const std::int64_t shift = static_cast<std::int64_t>(pages.size()) - static_cast<std::int64_t>(h.pages);
    const std::uint64_t newEnd = h.firstEnd + out.size();
    if (auto s = stream_replace::replace(stream, h.firstEnd, h.end - h.firstEnd, out); !s.ok())
        return s;
    if (shift == 0)
        return accepted();
    auto total = stream.length();
    if (!total.ok())
        return refused(total.error);
    std::uint64_t offset = newEnd;
    while (true) {
        auto page = readPage(stream, offset, total.value);
        if (!page.ok())
            return refused(page.error);
        if (!page.value)
            break;
        Page& p = *page.value;
        offset += p.bytes.size();
        if (p.serial != h.serial)
            continue;
        bytes::set_le32(p.bytes, 18, static_cast<std::uint32_t>(static_cast<std::int64_t>(p.sequence) + shift));
        bytes::set_le32(p.bytes, 22, page_crc(p.bytes));
        if (auto s = stream.seek_to(p.offset + 18); !s.ok())
            return refused(s.error);
        if (auto s = stream.write_all(std::string_view(p.bytes).substr(18, 8)); !s.ok())
            return s;
    }
    return stream.flush();
}

} // namespace fenk_tagloom::ogg
