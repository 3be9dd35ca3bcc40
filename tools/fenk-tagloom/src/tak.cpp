#include "tak.h"

#include "bytes.h"
#include "stream_replace.h"
#include "utf8.h"

#include <set>

namespace fenk_tagloom::tak {
namespace {

constexpr std::uint64_t kBlockHeader = 4;
constexpr std::uint64_t kCrcBytes = 3;
constexpr std::uint64_t kFrame = 32;
constexpr std::uint64_t kId3v1 = 128;
constexpr std::uint32_t kApeVersion = 2000;
constexpr std::uint32_t kReadOnlyFlag = 1u;
constexpr std::uint32_t kNoFooterFlag = 1u << 30;
constexpr std::uint32_t kHasHeaderFlag = 1u << 31;
constexpr std::uint32_t kIsHeaderFlag = 1u << 29;
constexpr std::uint32_t kFooterFlags = kReadOnlyFlag | kNoFooterFlag | kHasHeaderFlag;
constexpr std::size_t kMinKeyBytes = 2;
constexpr std::size_t kMaxKeyBytes = 255;

enum BlockType : std::uint32_t {
    kEnd = 0,
    kStreamInfo = 1,
    kLastFrame = 7,
};
constexpr std::uint64_t kMinStreamInfoBytes = 13;
constexpr std::uint64_t kLastFrameBytes = 11;

template <typename T>
Result<T> fails(std::string_view sentence)
{
    return failure<T>(std::string(sentence));
}

bool crcChecked(std::uint32_t type)
{
    return (type >= 1 && type <= 4) || type == 6 || type == 7;
}

bool crcMatches(std::string_view payload)
{
    if (payload.size() < kCrcBytes)
        return false;
    const std::size_t body = payload.size() - kCrcBytes;
    const std::uint32_t stored = bytes::u8(payload, body) | (bytes::u8(payload, body + 1) << 8) |
                                 (bytes::u8(payload, body + 2) << 16);
    return crc24(payload.substr(0, body)) == stored;
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The native part of the stream: where the audio starts and, with a
// last-frame block, where it ends.
struct Native {
    std::uint64_t audioStart = 0;
    std::optional<std::uint64_t> audioEnd;
};

Result<Native> walkBlocks(media::Stream& stream, std::uint64_t length)
{
    std::uint64_t pos = 4;
    std::uint64_t total = 0;
    std::uint32_t blocks = 0;
    bool streamInfo = false;
    std::optional<std::uint64_t> lastFrameEnd;
    while (true) {
        if (length - pos < kBlockHeader)
            return fails<Native>(kTruncatedBlock);
        auto header = read(stream, pos, kBlockHeader);
        if (!header.ok())
            return failure<Native>(header.error);
        const std::uint32_t type = bytes::u8(header.value, 0) & 0x7F;
        const std::uint64_t size = bytes::u8(header.value, 1) | (bytes::u8(header.value, 2) << 8) |
                                   (bytes::u8(header.value, 3) << 16);
        pos += kBlockHeader;
        if (type == kEnd) {
            if (size != 0)
                return fails<Native>(kNonemptyEnd);
            break;
        }
        total += size + kBlockHeader;
        if (size > length - pos || total > kMaxMetadataBytes)
            return fails<Native>(kMetadataBounds);
        auto payload = read(stream, pos, size);
        if (!payload.ok())
            return failure<Native>(payload.error);
        const std::string_view p = payload.value;
        if (crcChecked(type) && !crcMatches(p))
            return fails<Native>(kCrcMismatch);
        if (type == kStreamInfo) {
            if (size < kMinStreamInfoBytes || streamInfo)
                return fails<Native>(kAmbiguousInfo);
            streamInfo = true;
        }
        if (type == kLastFrame) {
            if (lastFrameEnd || size != kLastFrameBytes)
                return fails<Native>(kLastFrameLocation);
            const std::uint64_t position = bytes::le32(p, 0) | (std::uint64_t{bytes::u8(p, 4)} << 32);
            const std::uint64_t frameSize = bytes::u8(p, 5) | (bytes::u8(p, 6) << 8) | (bytes::u8(p, 7) << 16);
            if (frameSize == 0)
                return fails<Native>(kEmptyLastFrame);
            lastFrameEnd = position + frameSize;
        }
        pos += size;
        if (++blocks > kMaxBlocks)
            return fails<Native>(kMissingAudio);
    }
    Native native;
    native.audioStart = pos;
    if (!streamInfo || native.audioStart >= length)
        return fails<Native>(kMissingAudio);
    if (lastFrameEnd) {
        // Both terms are far below 2^63, so the sum cannot wrap.
        const std::uint64_t end = native.audioStart + *lastFrameEnd;
        if (end > length)
            return fails<Native>(kLastFrameBeyond);
        native.audioEnd = end;
    }
    return success(native);
}

bool footerValid(std::string_view f)
{
    const std::uint32_t size = bytes::le32(f, 12);
    return bytes::le32(f, 8) == kApeVersion && size >= kFrame && size <= kMaxApeTagBytes &&
           bytes::le32(f, 16) <= kMaxItems && (bytes::le32(f, 20) & ~kFooterFlags) == 0 &&
           f.substr(24, 8) == std::string_view("\0\0\0\0\0\0\0\0", 8);
}

bool headerMatches(std::string_view h, std::string_view f)
{
    return h.substr(0, 20) == f.substr(0, 20) && bytes::le32(h, 20) == (bytes::le32(f, 20) | kIsHeaderFlag) &&
           h.substr(24, 8) == std::string_view("\0\0\0\0\0\0\0\0", 8);
}

Result<ape::Tag> parseItems(std::string_view span, std::uint32_t count, bool readOnly)
{
    ape::Tag tag;
    tag.read_only = readOnly;
    std::set<std::string> folded;
    std::size_t pos = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (span.size() - pos < 8)
            return fails<ape::Tag>(kTruncatedItem);
        const std::uint32_t valueSize = bytes::le32(span, pos);
        const std::uint32_t flags = bytes::le32(span, pos + 4);
        const std::uint32_t type = (flags >> 1) & 3;
        if (flags > 7 || type == 3)
            return fails<ape::Tag>(kItemFlags);
        pos += 8;
        const auto nul = span.find('\0', pos);
        if (nul == std::string_view::npos)
            return fails<ape::Tag>(kKeyTerminator);
        const std::string_view key = span.substr(pos, nul - pos);
        if (key.size() < kMinKeyBytes || key.size() > kMaxKeyBytes)
            return fails<ape::Tag>(kKeyLength);
        if (utf8::findFault(key))
            return fails<ape::Tag>(kKeyText);
        pos = nul + 1;
        std::string lower(key);
        for (auto& c : lower)
            c = lowerAscii(c);
        if (folded.count(lower) != 0 || valueSize > span.size() - pos)
            return fails<ape::Tag>(kAmbiguousItem);
        const std::string_view value = span.substr(pos, valueSize);
        pos += valueSize;
        const auto itemType = static_cast<ape::ItemType>(type);
        if (itemType == ape::ItemType::Text && utf8::findFault(value))
            return fails<ape::Tag>(kValueText);
        if (itemType == ape::ItemType::Locator && utf8::findFault(value))
            return fails<ape::Tag>(kLocatorText);
        if (auto s = ape::check_key(key); !s.ok())
            return failure<ape::Tag>(s.error);
        folded.insert(std::move(lower));
        tag.items.push_back(ape::Item{std::string(key), itemType, std::string(value), (flags & 1) != 0});
    }
    if (pos != span.size())
        return fails<ape::Tag>(kSpanBytes);
    return success(std::move(tag));
}

} // namespace

std::uint32_t crc24(std::string_view bytes)
{
    std::uint32_t crc = 0xB704CE;
    for (const char c : bytes) {
        crc ^= static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16;
        for (int bit = 0; bit < 8; ++bit) {
            crc <<= 1;
            if (crc & 0x1000000)
                crc ^= 0x864CFB;
        }
    }
    return crc & 0xFFFFFF;
}

Result<std::string> read(media::Stream& stream, std::uint64_t position, std::uint64_t length)
{
    if (length > kMaxReadBytes)
        return fails<std::string>(kReadBounds);
    if (auto p = stream.seek_to(position); !p.ok())
        return fails<std::string>(media::kCallerFailed);
    return stream.read_string(static_cast<std::size_t>(length));
}

Result<Loaded> load(media::Stream& stream)
{
    auto length = stream.length();
    if (!length.ok())
        return fails<Loaded>(media::kCallerFailed);
    const std::uint64_t total = length.value;
    if (total < kMinStreamBytes || total > kMaxStreamBytes)
        return fails<Loaded>(kInvalidStream);
    auto magic = read(stream, 0, 4);
    if (!magic.ok())
        return failure<Loaded>(magic.error);
    if (magic.value != "tBaK")
        return fails<Loaded>(kInvalidStream);
    auto native = walkBlocks(stream, total);
    if (!native.ok())
        return failure<Loaded>(native.error);

    Loaded out;
    std::uint64_t tagEnd = total;
    bool footerAtEnd = false;
    if (total >= kFrame) {
        auto last = read(stream, total - kFrame, 8);
        if (!last.ok())
            return failure<Loaded>(last.error);
        footerAtEnd = last.value == "APETAGEX";
    }
    // A footer at the very end wins over an ID3v1 tail: "TAG" 128 bytes from
    // the end may be bytes of an item value, and taking them for a tail would
    // hide the tag and let the next edit write a second one inside it.
    if (!footerAtEnd && total >= kId3v1) {
        auto tail = read(stream, total - kId3v1, 3);
        if (!tail.ok())
            return failure<Loaded>(tail.error);
        // "TAG" inside audio whose end is known is audio, not a tail tag.
        const bool outsideAudio = !native.value.audioEnd || total - kId3v1 >= *native.value.audioEnd;
        if (tail.value == "TAG" && outsideAudio) {
            out.layout.secondaryId3v1Present = true;
            tagEnd = total - kId3v1;
        }
    }

    std::uint64_t tagStart = tagEnd;
    if (tagEnd >= kFrame) {
        auto footer = read(stream, tagEnd - kFrame, kFrame);
        if (!footer.ok())
            return failure<Loaded>(footer.error);
        const std::string_view f = footer.value;
        if (f.substr(0, 8) == "APETAGEX") {
            if (!footerValid(f) || bytes::le32(f, 12) > tagEnd)
                return fails<Loaded>(kFooter);
            const std::uint32_t size = bytes::le32(f, 12);
            const std::uint32_t flags = bytes::le32(f, 20);
            const std::uint64_t itemsStart = tagEnd - size;
            auto span = read(stream, itemsStart, size - kFrame);
            if (!span.ok())
                return failure<Loaded>(span.error);
            tagStart = itemsStart;
            if ((flags & kHasHeaderFlag) != 0) {
                if (itemsStart < kFrame)
                    return fails<Loaded>(kMissingHeader);
                auto header = read(stream, itemsStart - kFrame, kFrame);
                if (!header.ok())
                    return failure<Loaded>(header.error);
                if (!headerMatches(header.value, f))
                    return fails<Loaded>(kHeaderMismatch);
                tagStart = itemsStart - kFrame;
            }
            auto tag = parseItems(span.value, bytes::le32(f, 16), (flags & kReadOnlyFlag) != 0);
            if (!tag.ok())
                return failure<Loaded>(tag.error);
            out.tag = std::move(tag.value);
        }
    }
    if (tagStart < native.value.audioStart || (native.value.audioEnd && *native.value.audioEnd != tagStart))
        return fails<Loaded>(kBoundary);
    out.layout.apeOffset = tagStart;
    out.layout.apeSize = tagEnd - tagStart;
    out.layout.nativeAudioEnd = native.value.audioEnd;
    return success(std::move(out));
}

Status save(media::Stream& stream, const ape::Tag& tag, std::uint64_t apeOffset, std::uint64_t apeSize)
{
    return stream_replace::replace(stream, apeOffset, apeSize, ape::serialise(tag));
}

void annotate(Value& document, const Layout& layout)
{
    document["format"] = "Tak";
    document["apeOffset"] = layout.apeOffset;
    document["apeSize"] = layout.apeSize;
    if (layout.nativeAudioEnd)
        document["nativeAudioEnd"] = *layout.nativeAudioEnd;
    else
        document["nativeAudioEnd"] = nullptr;
    document["secondaryId3v1Present"] = layout.secondaryId3v1Present;
}

} // namespace fenk_tagloom::tak
