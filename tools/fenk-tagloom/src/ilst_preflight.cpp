#include "ilst_preflight.h"

#include <array>

namespace fenk_tagloom::ilst::preflight {
namespace {

Status stop(std::string_view sentence)
{
    return refused(std::string(sentence));
}

std::uint64_t bigEndian(const unsigned char* b, std::size_t n)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i)
        v = (v << 8) | b[i];
    return v;
}

// Reads `n` bytes at `position`; true in `zero` when all of them are 0.
Status allZero(media::Stream& stream, std::uint64_t position, std::size_t n, bool& zero)
{
    if (!stream.seek_to(position).ok())
        return stop(media::kCallerFailed);
    std::array<unsigned char, 8> b{};
    if (auto s = stream.read_exact(b.data(), n); !s.ok())
        return s;
    zero = true;
    for (std::size_t i = 0; i < n; ++i)
        zero = zero && b[i] == 0;
    return accepted();
}

Status items(media::Stream& stream, const Extent& ilst, Walk& state)
{
    std::uint64_t at = ilst.payload;
    while (at < ilst.end) {
        auto item = header(stream, at, ilst.end, state.boxes);
        if (!item.ok())
            return refused(item.error);
        if (item.value.type != "free" && item.value.type != "skip") {
            std::uint64_t child = item.value.payload;
            while (child < item.value.end) {
                auto box = header(stream, child, item.value.end, state.boxes);
                if (!box.ok())
                    return refused(box.error);
                const Extent& c = box.value;
                const std::uint64_t payload = c.end - c.payload;
                if (c.type == "data") {
                    if (payload < 8)
                        return stop(kShortData);
                    if (!stream.seek_to(c.payload).ok())
                        return stop(media::kCallerFailed);
                    std::array<unsigned char, 8> b{};
                    if (auto s = stream.read_exact(b.data(), b.size()); !s.ok())
                        return s;
                    // The type indicator (bytes 1 to 3) is modelled; a version
                    // byte or a locale is not.
                    if (b[0] != 0 || bigEndian(b.data() + 4, 4) != 0)
                        state.unmodelled = true;
                } else if (c.type == "mean" || c.type == "name") {
                    if (payload < 4)
                        return stop(kShortFreeform);
                    bool zero = false;
                    if (auto s = allZero(stream, c.payload, 4, zero); !s.ok())
                        return s;
                    if (!zero)
                        state.unmodelled = true;
                } else {
                    state.unmodelled = true;
                }
                child = c.end;
            }
        }
        at = item.value.end;
    }
    return accepted();
}

} // namespace

Result<Extent> header(media::Stream& stream, std::uint64_t position, std::uint64_t end, std::uint64_t& boxes)
{
    ++boxes;
    if (boxes > kMaxBoxes || position > end || end - position < 8)
        return failure<Extent>(std::string(kBounds));
    if (!stream.seek_to(position).ok())
        return failure<Extent>(std::string(media::kCallerFailed));
    std::array<unsigned char, 16> b{};
    if (auto s = stream.read_exact(b.data(), 8); !s.ok())
        return failure<Extent>(s.error);
    const std::uint64_t room = end - position;
    std::uint64_t size = bigEndian(b.data(), 4);
    std::uint64_t headerBytes = 8;
    if (size == 0) {
        size = room;
    } else if (size == 1) {
        if (auto s = stream.read_exact(b.data() + 8, 8); !s.ok())
            return failure<Extent>(s.error);
        size = bigEndian(b.data() + 8, 8);
        headerBytes = 16;
    }
    if (size < headerBytes || size > room)
        return failure<Extent>(std::string(kOutside));
    Extent extent;
    extent.payload = position + headerBytes;
    extent.type.assign(reinterpret_cast<const char*>(b.data()) + 4, 4);
    extent.end = position + size;
    return success(std::move(extent));
}

Status walk(media::Stream& stream, std::uint64_t start, std::uint64_t end, unsigned depth, Walk& state)
{
    std::uint64_t at = start;
    while (at < end) {
        auto box = header(stream, at, end, state.boxes);
        if (!box.ok())
            return refused(box.error);
        const Extent& b = box.value;
        if (b.type == "ilst") {
            if (state.ilstSeen || b.end - at > kMaxIlstBytes)
                return stop(kOneIlst);
            state.ilstSeen = true;
            state.ilstPayload = b.payload;
            state.ilstEnd = b.end;
            if (auto s = items(stream, b, state); !s.ok())
                return s;
        } else if (depth != kMaxDepth) {
            if (b.type == "moov" || b.type == "udta") {
                if (auto s = walk(stream, b.payload, b.end, depth + 1, state); !s.ok())
                    return s;
            } else if (b.type == "meta") {
                if (b.end - b.payload < 4)
                    return stop(kShortMeta);
                bool zero = false;
                if (auto s = allZero(stream, b.payload, 4, zero); !s.ok())
                    return s;
                if (!zero)
                    state.unmodelled = true;
                if (auto s = walk(stream, b.payload + 4, b.end, depth + 1, state); !s.ok())
                    return s;
            }
        }
        at = b.end;
    }
    return accepted();
}

} // namespace fenk_tagloom::ilst::preflight
