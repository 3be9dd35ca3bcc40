#include "stream.h"

#include "utf8.h"


namespace fenk_tagloom::media {
namespace {

constexpr std::uint64_t kFirstOutOfRange = std::uint64_t{1} << 63;

constexpr std::int32_t kOpRead = 0;
constexpr std::int32_t kOpWrite = 1;
constexpr std::int32_t kOpSeek = 2;
constexpr std::int32_t kOpLength = 3;
constexpr std::int32_t kOpSetLength = 4;
constexpr std::int32_t kOpFlush = 5;

template <typename T>
Result<T> fails(std::string_view sentence)
{
    return failure<T>(std::string(sentence));
}

} // namespace

Result<std::size_t> Stream::read(unsigned char* buffer, std::size_t capacity)
{
    const std::int64_t r = callback(user, kOpRead, 0, buffer, capacity);
    if (r < 0)
        return fails<std::size_t>(kCallerFailed);
    if (static_cast<std::uint64_t>(r) > capacity)
        return fails<std::size_t>(kInvalidReadCount);
    return success(static_cast<std::size_t>(r));
}

Status Stream::read_exact(unsigned char* buffer, std::size_t count)
{
    std::size_t filled = 0;
    while (filled < count) {
        auto r = read(buffer + filled, count - filled);
        if (!r.ok())
            return refused(r.error);
        if (r.value == 0)
            return refused(std::string(kShortRead));
        filled += r.value;
    }
    return accepted();
}

Result<std::string> Stream::read_string(std::size_t count)
{
    std::string out(count, '\0');
    auto r = read_exact(reinterpret_cast<unsigned char*>(out.data()), count);
    if (!r.ok())
        return failure<std::string>(r.error);
    return success(std::move(out));
}

Result<std::uint64_t> Stream::read_u64_le()
{
    unsigned char b[8];
    if (auto r = read_exact(b, sizeof b); !r.ok())
        return failure<std::uint64_t>(r.error);
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | b[i];
    return success(v);
}

Status Stream::read_to_end(std::string& out)
{
    constexpr std::size_t kChunk = 8'192;
    while (true) {
        const std::size_t at = out.size();
        out.resize(at + kChunk);
        auto r = read(reinterpret_cast<unsigned char*>(out.data()) + at, kChunk);
        out.resize(at + (r.ok() ? r.value : 0));
        if (!r.ok())
            return refused(r.error);
        if (r.value == 0)
            return accepted();
    }
}

Status Stream::read_to_text(std::string& out)
{
    const std::size_t at = out.size();
    if (auto s = read_to_end(out); !s.ok())
        return s;
    if (utf8::findFault(std::string_view(out).substr(at))) {
        out.resize(at);
        return refused(std::string(kNotUtf8));
    }
    return accepted();
}

Result<std::size_t> Stream::write(const unsigned char* bytes, std::size_t count)
{
    if (!writable)
        return fails<std::size_t>(kReadOnly);
    // The callback's buffer parameter is shared by reads and writes; a write
    // never changes the bytes it is given.
    const std::int64_t w = callback(user, kOpWrite, 0, const_cast<unsigned char*>(bytes), count);
    if (w < 0)
        return fails<std::size_t>(kCallerFailed);
    if (static_cast<std::uint64_t>(w) > count)
        return fails<std::size_t>(kInvalidWriteCount);
    return success(static_cast<std::size_t>(w));
}

Status Stream::write_all(const unsigned char* bytes, std::size_t count)
{
    if (count == 0)
        return accepted();
    if (!writable)
        return refused(std::string(kReadOnly));
    std::size_t done = 0;
    while (done < count) {
        auto w = write(bytes + done, count - done);
        if (!w.ok())
            return refused(w.error);
        if (w.value == 0)
            return refused(std::string(kShortWrite));
        done += w.value;
    }
    return accepted();
}

Status Stream::write_all(std::string_view bytes)
{
    return write_all(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

Status Stream::flush()
{
    if (callback(user, kOpFlush, 0, nullptr, 0) < 0)
        return refused(std::string(kCallerFailed));
    return accepted();
}

Result<std::uint64_t> Stream::seek(Origin origin, std::int64_t offset)
{
    const std::int64_t p =
        callback(user, kOpSeek, static_cast<std::uint64_t>(offset), nullptr, static_cast<std::size_t>(origin));
    if (p < 0)
        return fails<std::uint64_t>(kCallerFailed);
    return success(static_cast<std::uint64_t>(p));
}

Result<std::uint64_t> Stream::seek_to(std::uint64_t offset)
{
    if (offset >= kFirstOutOfRange)
        return fails<std::uint64_t>(kOutOfRange);
    return seek(Origin::Start, static_cast<std::int64_t>(offset));
}

Result<std::uint64_t> Stream::seek_relative(std::int64_t delta)
{
    return seek(Origin::Current, delta);
}

Result<std::uint64_t> Stream::position()
{
    return seek(Origin::Current, 0);
}

Status Stream::rewind()
{
    auto p = seek(Origin::Start, 0);
    return p.ok() ? accepted() : refused(p.error);
}

Result<std::uint64_t> Stream::length()
{
    const std::int64_t l = callback(user, kOpLength, 0, nullptr, 0);
    if (l < 0)
        return fails<std::uint64_t>(kCallerFailed);
    return success(static_cast<std::uint64_t>(l));
}

Result<std::uint64_t> Stream::length_by_seeking(bool shortForm)
{
    auto here = position();
    if (!here.ok())
        return here;
    auto end = seek(Origin::End, 0);
    if (!end.ok())
        return end;
    if (shortForm && here.value == end.value)
        return end;
    auto back = seek(Origin::Start, static_cast<std::int64_t>(here.value));
    if (!back.ok())
        return back;
    return end;
}

Status Stream::set_length(std::uint64_t length)
{
    if (callback(user, kOpSetLength, length, nullptr, 0) < 0)
        return refused(std::string(kCallerFailed));
    return accepted();
}

Status Stream::truncate(std::uint64_t length)
{
    if (!writable)
        return refused(std::string(kReadOnly));
    if (length >= kFirstOutOfRange)
        return refused(std::string(kOutOfRange));
    return set_length(length);
}

} // namespace fenk_tagloom::media
