#include "extended_admission.h"

#include "primitive_diagnostics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace fenk::core {
namespace {

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

template <typename Call>
PrimitiveDiagnostics collect(Call&& call)
{
    PrimitiveDiagnostics diagnostics;
    PrimitiveDiagnosticScope scope(diagnostics);
    call();
    return diagnostics;
}

// ---- HTTP framing ----------------------------------------------------------

struct HttpWant {
    std::uint32_t outcome;
    std::uint32_t cause;
};

std::string post(std::string_view lengthHeader, std::string_view body)
{
    return "POST /request HTTP/1.1\r\nHost: venue\r\n" + std::string(lengthHeader) + "\r\n\r\n" +
           std::string(body);
}

TEST(HttpFrame, OutcomesAndCauses)
{
    struct Case {
        const char* name;
        std::string buffer;
        std::uint64_t requestLimit;
        std::uint64_t bodyLimit;
        std::uint64_t targetLimit;
        HttpWant want;
    };
    const std::string get = "GET / HTTP/1.1\r\n\r\n";
    const Case kCases[] = {
        {"minimal GET is complete", get, 4096, 1024, kNoLimit, {1, 0}},
        {"HTTP/1.0 is complete", "GET / HTTP/1.0\r\n\r\n", 4096, 1024, kNoLimit, {1, 0}},
        {"without the final CR LF is incomplete", "GET / HTTP/1.1\r\n", 4096, 1024, kNoLimit, {0, 0}},
        {"fewer than four bytes is incomplete", "GET", 4096, 1024, kNoLimit, {0, 0}},
        {"empty buffer is incomplete", "", 4096, 1024, kNoLimit, {0, 0}},
        {"a stray byte after the blank line", get + "x", 4096, 1024, kNoLimit, {400, 5}},
        {"a second request after the first", get + get, 4096, 1024, kNoLimit, {400, 5}},
        {"body still arriving", post("Content-Length: 5", "abc"), 4096, 1024, kNoLimit, {0, 0}},
        {"body exactly as announced", post("Content-Length: 5", "abcde"), 4096, 1024, kNoLimit, {1, 0}},
        {"one byte past the body", post("Content-Length: 5", "abcdef"), 4096, 1024, kNoLimit, {400, 5}},
        {"length with spaces and tabs", post("Content-Length: \t 5\t ", "abcde"), 4096, 1024, kNoLimit, {1, 0}},
        {"length name in other case", post("content-LENGTH: 5", "abcde"), 4096, 1024, kNoLimit, {1, 0}},
        {"length with a plus sign", post("Content-Length: +5", "abcde"), 4096, 1024, kNoLimit, {400, 3}},
        {"length with a minus sign", post("Content-Length: -5", ""), 4096, 1024, kNoLimit, {400, 3}},
        {"length with a decimal point", post("Content-Length: 5.0", "abcde"), 4096, 1024, kNoLimit, {400, 3}},
        {"length in hexadecimal", post("Content-Length: 0x5", "abcde"), 4096, 1024, kNoLimit, {400, 3}},
        {"empty length value", post("Content-Length:  ", ""), 4096, 1024, kNoLimit, {400, 3}},
        {"length past 64 bits", post("Content-Length: 18446744073709551616", ""), kNoLimit, kNoLimit, kNoLimit, {400, 3}},
        {"largest 64-bit length overflows the total", post("Content-Length: 18446744073709551615", ""), kNoLimit, kNoLimit, kNoLimit, {413, 1}},
        {"two equal lengths", post("Content-Length: 5\r\nContent-Length: 5", "abcde"), 4096, 1024, kNoLimit, {1, 0}},
        {"two different lengths", post("Content-Length: 5\r\nContent-Length: 6", "abcde"), 4096, 1024, kNoLimit, {400, 3}},
        {"transfer encoding chunked", post("Transfer-Encoding: chunked", ""), 4096, 1024, kNoLimit, {400, 5}},
        {"transfer encoding in any case and value", post("TRANSFER-encoding: identity", ""), 4096, 1024, kNoLimit, {400, 5}},
        {"transfer encoding before a bad length", post("Transfer-Encoding: x\r\nContent-Length: x", ""), 4096, 1024, kNoLimit, {400, 5}},
        {"version HTTP/1.2", "GET / HTTP/1.2\r\n\r\n", 4096, 1024, kNoLimit, {400, 4}},
        {"version HTTP/2", "GET / HTTP/2\r\n\r\n", 4096, 1024, kNoLimit, {400, 4}},
        {"lower-case version", "GET / http/1.1\r\n\r\n", 4096, 1024, kNoLimit, {400, 4}},
        {"two spaces before the target", "GET  / HTTP/1.1\r\n\r\n", 4096, 1024, kNoLimit, {400, 4}},
        {"no space at all", "GET\r\n\r\n", 4096, 1024, kNoLimit, {400, 4}},
        {"empty method", " / HTTP/1.1\r\n\r\n", 4096, 1024, kNoLimit, {400, 4}},
        {"empty target", "GET HTTP/1.1\r\n\r\n", 4096, 1024, kNoLimit, {400, 4}},
        {"method with a non-token byte", "GE@T / HTTP/1.1\r\n\r\n", 4096, 1024, kNoLimit, {400, 4}},
        {"absolute-form target", "GET http://x/ HTTP/1.1\r\n\r\n", 4096, 1024, kNoLimit, {400, 4}},
        {"asterisk target", "OPTIONS * HTTP/1.1\r\n\r\n", 4096, 1024, kNoLimit, {400, 4}},
        {"target with a fragment", "GET /a#b HTTP/1.1\r\n\r\n", 4096, 1024, kNoLimit, {400, 4}},
        {"target with DEL", "GET /a\x7f HTTP/1.1\r\n\r\n", 4096, 1024, kNoLimit, {400, 4}},
        {"target with a space inside", "GET /a b HTTP/1.1\r\n\r\n", 4096, 1024, kNoLimit, {400, 4}},
        {"target with query, escapes and high bytes", "GET /s?q=a%20b\xc3\xa9 HTTP/1.1\r\n\r\n", 4096, 1024, kNoLimit, {1, 0}},
        {"target at the limit", "GET /abcd HTTP/1.1\r\n\r\n", 4096, 1024, 5, {1, 0}},
        {"target one over the limit", "GET /abcde HTTP/1.1\r\n\r\n", 4096, 1024, 5, {414, 0}},
        {"long target refused before its bytes are checked", "GET abc#ef HTTP/1.1\r\n\r\n", 4096, 1024, 5, {414, 0}},
        {"buffer at the request limit", get, 18, 1024, kNoLimit, {1, 0}},
        {"buffer one over the request limit, incomplete", "GET / HTTP/1.1\r\nHost: x", 22, 1024, kNoLimit, {413, 1}},
        {"body at the body limit", post("Content-Length: 5", "abcde"), 4096, 5, kNoLimit, {1, 0}},
        {"body one over the body limit", post("Content-Length: 6", ""), 4096, 5, kNoLimit, {413, 2}},
        {"announced request over the request limit", post("Content-Length: 100", ""), 100, 1024, kNoLimit, {413, 1}},
        {"header name with a space", "GET / HTTP/1.1\r\nHost : x\r\n\r\n", 4096, 1024, kNoLimit, {400, 5}},
        {"header without a colon", "GET / HTTP/1.1\r\nHost\r\n\r\n", 4096, 1024, kNoLimit, {400, 5}},
        {"header with an empty name", "GET / HTTP/1.1\r\n: x\r\n\r\n", 4096, 1024, kNoLimit, {400, 5}},
        {"header value with a tab inside", "GET / HTTP/1.1\r\nX-A: a\tb\r\n\r\n", 4096, 1024, kNoLimit, {1, 0}},
        {"header value with a bare LF", "GET / HTTP/1.1\r\nX-A: a\nb\r\n\r\n", 4096, 1024, kNoLimit, {400, 5}},
        {"header value with DEL", "GET / HTTP/1.1\r\nX-A: a\x7f\r\n\r\n", 4096, 1024, kNoLimit, {400, 5}},
        {"header value with a NUL", std::string("GET / HTTP/1.1\r\nX-A: a\0b\r\n\r\n", 28), 4096, 1024, kNoLimit, {400, 5}},
        {"bad request line wins over bad headers", "GET / HTTP/3\r\nHost x\r\n\r\n", 4096, 1024, kNoLimit, {400, 4}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        HttpFrameAdmission got{};
        const auto d = collect(
            [&] { got = admitHttpFrame(c.buffer, c.requestLimit, c.bodyLimit, c.targetLimit); });
        EXPECT_EQ(got.outcome, c.want.outcome);
        EXPECT_EQ(got.cause, c.want.cause);
        if (c.want.outcome >= 400) {
            ASSERT_EQ(d.rejected, 1u);
            EXPECT_EQ(d.first.target, 43u);
            EXPECT_EQ(d.first.reason, 10u);
            EXPECT_EQ(d.first.offset, 0u);
            EXPECT_EQ(d.first.length, c.buffer.size());
            EXPECT_EQ(d.first.expected, 0u);
            EXPECT_EQ(d.first.actual, c.want.outcome);
        } else {
            EXPECT_EQ(d.rejected, 0u);
        }
        if (c.want.outcome != 1) {
            EXPECT_EQ(got.frameBytes, 0u);
            EXPECT_EQ(got.headerEnd, 0u);
            EXPECT_EQ(got.methodBytes, 0u);
            EXPECT_EQ(got.targetOffset, 0u);
            EXPECT_EQ(got.targetBytes, 0u);
        }
    }
}

TEST(HttpFrame, CompleteFrameExtents)
{
    const std::string get = "GET / HTTP/1.1\r\n\r\n";
    const HttpFrameAdmission a = admitHttpFrame(get, 4096, 1024, kNoLimit);
    EXPECT_EQ(a.outcome, 1u);
    EXPECT_EQ(a.methodBytes, 3u);
    EXPECT_EQ(a.targetOffset, 4u);
    EXPECT_EQ(a.targetBytes, 1u);
    EXPECT_EQ(a.headerEnd, 14u);
    EXPECT_EQ(a.frameBytes, 18u);

    const std::string p = post("Content-Length: 5", "abcde");
    const HttpFrameAdmission b = admitHttpFrame(p, 4096, 1024, kNoLimit);
    ASSERT_EQ(b.outcome, 1u);
    EXPECT_EQ(p.substr(0, b.methodBytes), "POST");
    EXPECT_EQ(p.substr(b.targetOffset, b.targetBytes), "/request");
    EXPECT_EQ(p.substr(b.headerEnd + 4), "abcde");
}

TEST(HttpFrame, ArgumentChecks)
{
    FenkPlaxVerdict verdict{};
    FenkPlaxHttpFrame frame{};
    fenk_core_http_frame(&verdict, nullptr, 0, 10, 10, 10, &frame);
    EXPECT_EQ(verdict.reason, 0u) << "null data with length 0 is an empty buffer";
    EXPECT_EQ(frame.outcome, 0u);

    fenk_core_http_frame(&verdict, nullptr, 3, 10, 10, 10, &frame);
    EXPECT_EQ(verdict.reason, 1u);
    EXPECT_EQ(verdict.actual, 3u);

    const char text[] = "GET / HTTP/1.1\r\n\r\n";
    fenk_core_http_frame(&verdict, reinterpret_cast<const uint8_t*>(text), sizeof text - 1, 10,
                         10, 10, nullptr);
    EXPECT_EQ(verdict.reason, 1u);

    // A result record inside the buffer is refused, the record left alone.
    alignas(FenkPlaxHttpFrame) std::uint8_t buffer[2 * sizeof(FenkPlaxHttpFrame)] = {};
    auto* inside = reinterpret_cast<FenkPlaxHttpFrame*>(buffer);
    fenk_core_http_frame(&verdict, buffer, sizeof buffer, 1000, 1000, 1000, inside);
    EXPECT_EQ(verdict.reason, 1u);
    EXPECT_EQ(verdict.actual, 0u);
    EXPECT_EQ(buffer[0], 0u);

    auto* misaligned = reinterpret_cast<FenkPlaxHttpFrame*>(buffer + 1);
    fenk_core_http_frame(&verdict, reinterpret_cast<const uint8_t*>(text), sizeof text - 1, 10,
                         10, 10, misaligned);
    EXPECT_EQ(verdict.reason, 1u);
    EXPECT_EQ(verdict.actual, sizeof text - 1);

    // The wrapper records the refusal and throws.
    const auto d = collect([&] {
        EXPECT_THROW(
            {
                try {
                    admitHttpFrame(std::string_view(text, std::uint64_t{1} << 63), 10, 10, 10);
                } catch (const std::invalid_argument& e) {
                    EXPECT_STREQ(e.what(), "HTTP buffer admission failed");
                    throw;
                }
            },
            std::invalid_argument);
    });
    ASSERT_EQ(d.rejected, 1u);
    EXPECT_EQ(d.first.target, 43u);
    EXPECT_EQ(d.first.reason, 1u);
    EXPECT_EQ(d.first.actual, std::uint64_t{1} << 63);
}

} // namespace
} // namespace fenk::core
