#include "stream_replace.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace fenk_tagloom::stream_replace {
namespace {

Status fails(std::string_view sentence)
{
    return refused(std::string(sentence));
}

Status moveChunk(media::Stream& stream, std::vector<unsigned char>& staging, std::uint64_t from, std::uint64_t to,
                 std::size_t count)
{
    if (auto s = stream.seek_to(from); !s.ok())
        return fails(s.error);
    if (auto r = stream.read_exact(staging.data(), count); !r.ok())
        return r;
    if (auto s = stream.seek_to(to); !s.ok())
        return fails(s.error);
    return stream.write_all(staging.data(), count);
}

} // namespace

Status replace(media::Stream& stream, std::uint64_t start, std::uint64_t oldLength, const unsigned char* bytes,
               std::uint64_t newLength)
{
    auto length = stream.length();
    if (!length.ok())
        return fails(length.error);
    const std::uint64_t total = length.value;
    if (total > kMaxStreamBytes || start > total || oldLength > total - start || newLength > kMaxReplacementBytes)
        return fails(kSpanBounds);
    const std::uint64_t edited = total - oldLength + newLength;
    if (edited > kMaxStreamBytes)
        return fails(kEditedTooLarge);
    const std::uint64_t tail = start + oldLength;
    // Never more than the tail that has to move: a tag at the very end of a
    // file moves nothing and needs no staging at all.
    const auto stagingBytes = static_cast<std::size_t>(std::min<std::uint64_t>(total - tail, kStagingBytes));
    std::vector<unsigned char> staging(newLength == oldLength ? 0 : stagingBytes, 0);

    if (newLength > oldLength) {
        if (!stream.writable)
            return fails(media::kReadOnly);
        const std::uint64_t delta = newLength - oldLength;
        if (auto s = stream.set_length(edited); !s.ok())
            return s;
        // Last chunk first, so no byte is overwritten before it has moved.
        std::uint64_t p = total;
        while (p > tail) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(p - tail, kStagingBytes));
            p -= n;
            if (auto s = moveChunk(stream, staging, p, p + delta, n); !s.ok())
                return s;
        }
    } else if (newLength < oldLength) {
        const std::uint64_t delta = oldLength - newLength;
        std::uint64_t p = tail;
        while (p < total) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(total - p, kStagingBytes));
            if (auto s = moveChunk(stream, staging, p, p - delta, n); !s.ok())
                return s;
            p += n;
        }
        if (auto s = stream.truncate(edited); !s.ok())
            return s;
    }

    if (auto s = stream.seek_to(start); !s.ok())
        return fails(s.error);
    if (auto s = stream.write_all(bytes, static_cast<std::size_t>(newLength)); !s.ok())
        return s;
    if (auto s = stream.flush(); !s.ok())
        return s;

    if (auto s = stream.seek_to(start); !s.ok())
        return fails(s.error);
    std::vector<unsigned char> back(static_cast<std::size_t>(newLength), 0);
    if (auto r = stream.read_exact(back.data(), back.size()); !r.ok())
        return r;
    if (newLength != 0 && std::memcmp(back.data(), bytes, back.size()) != 0)
        return fails(kReadbackFailed);
    return accepted();
}

} // namespace fenk_tagloom::stream_replace
