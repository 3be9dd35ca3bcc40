#include "stream.h"
#include "stream_replace.h"
#include "stream_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace fenk_tagloom {
namespace {

using testing::MemoryStream;

media::Stream over(MemoryStream& s, bool writable)
{
    return media::Stream{testing::memoryCallback, &s, writable};
}

int countOps(const MemoryStream& s, int op)
{
    return static_cast<int>(std::count_if(s.calls.begin(), s.calls.end(), [op](const auto& c) { return c.op == op; }));
}

struct StreamCase {
    const char* name;
    std::function<void(MemoryStream&)> setup;
    bool writable;
    std::function<Status(media::Stream&)> operation;
    std::string_view error;  // empty: success
    std::function<void(const MemoryStream&)> check;
};

template <typename T>
Status asStatus(const Result<T>& r)
{
    return r.ok() ? accepted() : refused(r.error);
}

TEST(MediaStream, OperationsAndTheirFailures)
{
    unsigned char buffer[32] = {};
    const StreamCase kCases[] = {
        {"write on an inspection stream never reaches the caller", nullptr, false,
         [&](media::Stream& s) { return s.write_all(std::string_view("abc")); }, media::kReadOnly,
         [](const MemoryStream& m) { EXPECT_EQ(countOps(m, 1), 0); }},
        {"set length on an inspection stream never reaches the caller", nullptr, false,
         [](media::Stream& s) { return s.truncate(2); }, media::kReadOnly,
         [](const MemoryStream& m) { EXPECT_EQ(countOps(m, 4), 0); }},
        {"a read reporting more than its capacity", [](MemoryStream& m) { m.overRead = true; }, false,
         [&](media::Stream& s) { return asStatus(s.read(buffer, 4)); }, media::kInvalidReadCount, nullptr},
        {"a write reporting more than it was given", [](MemoryStream& m) { m.overWrite = true; }, true,
         [&](media::Stream& s) { return asStatus(s.write(buffer, 4)); }, media::kInvalidWriteCount, nullptr},
        {"any negative answer is the caller's failure",
         [](MemoryStream& m) { m.failOp = 3; m.failValue = -5; }, false,
         [](media::Stream& s) { return asStatus(s.length()); }, media::kCallerFailed, nullptr},
        {"a write of zero bytes with bytes left", [](MemoryStream& m) { m.writeChunk = 0; }, true,
         [](media::Stream& s) { return s.write_all(std::string_view("abc")); }, media::kShortWrite, nullptr},
        {"one byte per write still completes a write-all", [](MemoryStream& m) { m.writeChunk = 1; }, true,
         [](media::Stream& s) { return s.write_all(std::string_view("abcd")); }, "",
         [](const MemoryStream& m) {
             EXPECT_EQ(m.data.substr(0, 4), "abcd");
             EXPECT_EQ(countOps(m, 1), 4);
         }},
        {"an exact read of 16 bytes from 10", [](MemoryStream& m) { m.data = std::string(10, 'x'); }, false,
         [&](media::Stream& s) { return s.read_exact(buffer, 16); }, media::kShortRead, nullptr},
        {"a seek from the start at 2^63 is refused before the caller", nullptr, false,
         [](media::Stream& s) { return asStatus(s.seek_to(std::uint64_t{1} << 63)); }, media::kOutOfRange,
         [](const MemoryStream& m) { EXPECT_TRUE(m.calls.empty()); }},
        {"a seek from the end passes the offset's bit pattern", [](MemoryStream& m) { m.data = "0123456789"; },
         false, [](media::Stream& s) { return asStatus(s.seek(media::Origin::End, -3)); }, "",
         [](const MemoryStream& m) {
             ASSERT_EQ(m.calls.size(), 1u);
             EXPECT_EQ(m.calls[0].argument, static_cast<std::uint64_t>(std::int64_t{-3}));
             EXPECT_EQ(m.calls[0].length, 1u);
             EXPECT_EQ(m.pos, 7u);
         }},
        {"a flush on an inspection stream reaches the caller", nullptr, false,
         [](media::Stream& s) { return s.flush(); }, "",
         [](const MemoryStream& m) { EXPECT_EQ(countOps(m, 5), 1); }},
        {"read to end gathers everything", [](MemoryStream& m) { m.data = std::string(20'000, 'r'); }, false,
         [](media::Stream& s) {
             std::string out = "x";
             auto r = s.read_to_end(out);
             EXPECT_EQ(out.size(), 20'001u);
             return r;
         },
         "", nullptr},
        {"read to text refuses bytes that are not UTF-8", [](MemoryStream& m) { m.data = "ok\xFF"; }, false,
         [](media::Stream& s) {
             std::string out;
             return s.read_to_text(out);
         },
         media::kNotUtf8, nullptr},
        {"a 64-bit little-endian read", [](MemoryStream& m) { m.data = std::string("\x01\x02\0\0\0\0\0\x80", 8); },
         false,
         [](media::Stream& s) {
             auto r = s.read_u64_le();
             EXPECT_EQ(r.value, 0x8000000000000201ull);
             return asStatus(r);
         },
         "", nullptr},
        {"length by seeking restores the position", [](MemoryStream& m) { m.data = "0123456789"; m.pos = 4; }, false,
         [](media::Stream& s) {
             auto r = s.length_by_seeking(false);
             EXPECT_EQ(r.value, 10u);
             return asStatus(r);
         },
         "",
         [](const MemoryStream& m) {
             EXPECT_EQ(m.pos, 4u);
             EXPECT_EQ(countOps(m, 2), 3);
         }},
        {"the short form skips the restoring seek at the end", [](MemoryStream& m) { m.data = "0123"; m.pos = 4; },
         false, [](media::Stream& s) { return asStatus(s.length_by_seeking(true)); }, "",
         [](const MemoryStream& m) { EXPECT_EQ(countOps(m, 2), 2); }},
        {"the long form restores even at the end", [](MemoryStream& m) { m.data = "0123"; m.pos = 4; }, false,
         [](media::Stream& s) { return asStatus(s.length_by_seeking(false)); }, "",
         [](const MemoryStream& m) { EXPECT_EQ(countOps(m, 2), 3); }},
        {"a relative seek passes a negative delta", [](MemoryStream& m) { m.data = "0123456789"; m.pos = 5; }, false,
         [](media::Stream& s) { return asStatus(s.seek_relative(-2)); }, "",
         [](const MemoryStream& m) { EXPECT_EQ(m.pos, 3u); }},
        {"set length at 2^63 is refused before the caller", nullptr, true,
         [](media::Stream& s) { return s.truncate(std::uint64_t{1} << 63); }, media::kOutOfRange,
         [](const MemoryStream& m) { EXPECT_TRUE(m.calls.empty()); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        MemoryStream m;
        if (c.setup)
            c.setup(m);
        auto stream = over(m, c.writable);
        const Status status = c.operation(stream);
        EXPECT_EQ(status.error, c.error);
        if (c.check)
            c.check(m);
    }
}

std::string pattern(std::size_t n)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return s;
}

struct ReplaceCase {
    const char* name;
    std::size_t length;
    std::uint64_t start;
    std::uint64_t oldLength;
    std::size_t newLength;
    std::string_view error;
};

TEST(StreamReplace, SpansAndBounds)
{
    const ReplaceCase kCases[] = {
        {"insert at the end moves nothing", 1000, 1000, 0, 50, ""},
        {"delete a span", 1000, 100, 200, 0, ""},
        {"grow in the middle", 5000, 10, 20, 400, ""},
        {"shrink in the middle", 5000, 10, 400, 20, ""},
        {"equal length", 5000, 10, 40, 40, ""},
        {"span ending exactly at the end", 1000, 900, 100, 10, ""},
        {"span one byte past the end", 1000, 900, 101, 10, stream_replace::kSpanBounds},
        {"start past the end", 1000, 1001, 0, 10, stream_replace::kSpanBounds},
        {"new bytes of exactly 16 MiB", 10, 0, 10, 16'777'216, ""},
        {"new bytes over 16 MiB", 10, 0, 10, 16'777'217, stream_replace::kSpanBounds},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        MemoryStream m;
        m.data = pattern(c.length);
        const std::string original = m.data;
        const std::string fresh(c.newLength, 'N');
        auto stream = over(m, true);
        const Status status = stream_replace::replace(stream, c.start, c.oldLength, fresh);
        EXPECT_EQ(status.error, c.error);
        if (!c.error.empty()) {
            EXPECT_EQ(m.data, original);
            continue;
        }
        const std::string want = original.substr(0, c.start) + fresh + original.substr(c.start + c.oldLength);
        EXPECT_TRUE(m.data == want);
    }
}

// The (from, to) of each tail chunk moved, read from the seeks around reads.
std::vector<std::uint64_t> readSeeks(const MemoryStream& m)
{
    std::vector<std::uint64_t> out;
    for (std::size_t i = 0; i + 1 < m.calls.size(); ++i)
        if (m.calls[i].op == 2 && m.calls[i + 1].op == 0)
            out.push_back(m.calls[i].argument);
    return out;
}

TEST(StreamReplace, TailChunkOrder)
{
    constexpr std::uint64_t kMiB = 1'048'576;
    const std::uint64_t tail = 2 * kMiB + kMiB / 2;
    {
        SCOPED_TRACE("growth moves the last chunk first");
        MemoryStream m;
        m.data = pattern(16 + tail);
        auto stream = over(m, true);
        ASSERT_TRUE(stream_replace::replace(stream, 0, 16, std::string(32, 'g')).ok());
        const auto seeks = readSeeks(m);
        ASSERT_GE(seeks.size(), 3u);
        EXPECT_EQ(seeks[0], 16 + tail - kMiB);
        EXPECT_EQ(seeks[1], 16 + tail - 2 * kMiB);
        EXPECT_EQ(seeks[2], 16u);
    }
    {
        SCOPED_TRACE("shrinkage moves the first chunk first");
        MemoryStream m;
        m.data = pattern(16 + tail);
        auto stream = over(m, true);
        ASSERT_TRUE(stream_replace::replace(stream, 0, 16, std::string(8, 's')).ok());
        const auto seeks = readSeeks(m);
        ASSERT_GE(seeks.size(), 3u);
        EXPECT_EQ(seeks[0], 16u);
        EXPECT_EQ(seeks[1], 16 + kMiB);
        EXPECT_EQ(seeks[2], 16 + 2 * kMiB);
    }
}

TEST(StreamReplace, FourGibBound)
{
    MemoryStream m;
    m.data = pattern(64);
    m.reportedLength = 4'294'967'296;
    auto stream = over(m, true);
    EXPECT_EQ(stream_replace::replace(stream, 0, 4, std::string(5, 'x')).error, stream_replace::kEditedTooLarge);
    EXPECT_EQ(m.data, pattern(64));
    EXPECT_TRUE(stream_replace::replace(stream, 0, 4, std::string(4, 'x')).ok());
    m.reportedLength = 4'294'967'297;
    EXPECT_EQ(stream_replace::replace(stream, 0, 4, std::string(4, 'x')).error, stream_replace::kSpanBounds);
}

TEST(StreamReplace, ReadBackAndReadOnly)
{
    {
        SCOPED_TRACE("a stream that stores other bytes fails the read-back");
        MemoryStream m;
        m.data = pattern(100);
        m.flipWrites = true;
        auto stream = over(m, true);
        EXPECT_EQ(stream_replace::replace(stream, 10, 5, std::string(5, 'x')).error, stream_replace::kReadbackFailed);
    }
    {
        SCOPED_TRACE("growth on a read-only stream changes nothing");
        MemoryStream m;
        m.data = pattern(100);
        auto stream = over(m, false);
        EXPECT_EQ(stream_replace::replace(stream, 10, 5, std::string(6, 'x')).error, media::kReadOnly);
        EXPECT_EQ(m.data, pattern(100));
        EXPECT_EQ(countOps(m, 4), 0);
    }
    {
        SCOPED_TRACE("equal length on a read-only stream fails at the write");
        MemoryStream m;
        m.data = pattern(100);
        auto stream = over(m, false);
        EXPECT_EQ(stream_replace::replace(stream, 10, 5, std::string(5, 'x')).error, media::kReadOnly);
        EXPECT_EQ(m.data, pattern(100));
        EXPECT_EQ(countOps(m, 1), 0);
    }
    {
        SCOPED_TRACE("a failing length query");
        MemoryStream m;
        m.failOp = 3;
        auto stream = over(m, true);
        EXPECT_EQ(stream_replace::replace(stream, 0, 0, std::string(1, 'x')).error, media::kCallerFailed);
    }
}

} // namespace
} // namespace fenk_tagloom
