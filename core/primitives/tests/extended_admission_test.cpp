#include "core/primitives/extended_admission.h"

#include "core/primitives/primitive_diagnostics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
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
    std::string request = "POST /request HTTP/1.1\r\nHost: venue\r\n";
    request += lengthHeader;
    request += "\r\n\r\n";
    request += body;
    return request;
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

// ---- local control frames ------------------------------------------------

std::span<const std::uint8_t> bytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(LocalControlFrame, Cases)
{
    struct Case {
        const char* name;
        std::string buffer;
        std::uint64_t maximum;
        LocalFrameAdmission want;
    };
    const Case kCases[] = {
        {"text line", "{\"command\":\"status\"}\n", 4096, {1, 0, 0, 20}},
        {"carriage return is trimmed", "{\"command\":\"status\"}\r\n", 4096, {1, 0, 0, 20}},
        {"surrounding white space is trimmed", " \t\v\fplay\r \n", 4096, {1, 0, 4, 4}},
        {"bytes after the line are ignored", "status\nmore", 4096, {1, 0, 0, 6}},
        {"only spaces", "    \n", 4096, {1, 0, 4, 0}},
        {"empty line", "\n", 4096, {1, 0, 0, 0}},
        {"no line feed yet", "status", 4096, {0, 0, 0, 0}},
        {"empty buffer", "", 4096, {0, 0, 0, 0}},
        {"data, payload arriving", "FENK-DATA 5\nabc", 4096, {0, 1, 0, 0}},
        {"data, payload complete", "FENK-DATA 5\nabcde", 4096, {1, 1, 12, 5}},
        {"data, byte after payload", "FENK-DATA 5\nabcdef", 4096, {4, 1, 0, 0}},
        {"data, length zero", "FENK-DATA 0\n", 4096, {3, 1, 0, 0}},
        {"data, no digits", "FENK-DATA \n", 4096, {3, 1, 0, 0}},
        {"data, ten digits", "FENK-DATA 0000000001\nx", 4096, {1, 1, 21, 1}},
        {"data, eleven digits", "FENK-DATA 00000000001\nx", 4096, {3, 1, 0, 0}},
        {"data, carriage return", "FENK-DATA 5\r\nabcde", 4096, {3, 1, 0, 0}},
        {"data, sign", "FENK-DATA +5\nabcde", 4096, {3, 1, 0, 0}},
        {"data, payload exactly to the maximum", "FENK-DATA 5\nabcde", 17, {1, 1, 12, 5}},
        {"data, payload past the maximum is malformed", "FENK-DATA 6\nabc", 17, {3, 1, 0, 0}},
        {"buffer over the maximum without a line feed", "FENK-DATA 12345", 10, {2, 0, 0, 0}},
        {"prefix without its space is a text line", "FENK-DATA5\nabcde", 4096, {1, 0, 0, 10}},
        {"lower-case prefix is a text line", "fenk-data 5\n", 4096, {1, 0, 0, 11}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const LocalFrameAdmission got = admitLocalControlFrame(bytes(c.buffer), c.maximum);
        EXPECT_EQ(got.status, c.want.status);
        EXPECT_EQ(got.isData, c.want.isData);
        EXPECT_EQ(got.payloadOffset, c.want.payloadOffset);
        EXPECT_EQ(got.payloadBytes, c.want.payloadBytes);
    }
}

TEST(LocalControlFrame, BadArgumentsAreMalformed)
{
    EXPECT_EQ(admitLocalControlFrame({static_cast<const std::uint8_t*>(nullptr), 0}, 10).status, 0u);
    FenkPlaxLocalFrame frame{};
    EXPECT_FALSE(fenk_core_local_frame(nullptr, 4, 10, &frame));
    EXPECT_FALSE(fenk_core_local_frame(reinterpret_cast<const uint8_t*>("a\n"), 2, 10, nullptr));
    alignas(FenkPlaxLocalFrame) std::uint8_t buffer[64] = {'a', '\n'};
    EXPECT_FALSE(fenk_core_local_frame(buffer, sizeof buffer, 100,
                                       reinterpret_cast<FenkPlaxLocalFrame*>(buffer + 8)));
    EXPECT_EQ(buffer[8], 0u);
}

// ---- PCM -------------------------------------------------------------------

TEST(IntegerPcm, Conversion)
{
    const std::uint8_t s16[] = {0x00, 0x80, 0xFF, 0x7F, 0x00, 0x00, 0xFF, 0xFF};
    float out16[4] = {};
    ASSERT_TRUE(convertIntegerPcm(s16, PcmIntegerFormat::SignedInt16, out16));
    EXPECT_EQ(out16[0], -1.0f);
    EXPECT_EQ(out16[1], 32767.0f / 32768.0f);
    EXPECT_EQ(out16[2], 0.0f);
    EXPECT_EQ(out16[3], -1.0f / 32768.0f);

    const std::uint8_t u8[] = {0, 128, 255};
    float out8[3] = {};
    ASSERT_TRUE(convertIntegerPcm(u8, PcmIntegerFormat::UnsignedInt8, out8));
    EXPECT_EQ(out8[0], -1.0f);
    EXPECT_EQ(out8[1], 0.0f);
    EXPECT_EQ(out8[2], 127.0f / 128.0f);

    const std::uint8_t s32[] = {0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x40};
    float out32[3] = {};
    ASSERT_TRUE(convertIntegerPcm(s32, PcmIntegerFormat::SignedInt32, out32));
    EXPECT_EQ(out32[0], -1.0f);
    EXPECT_EQ(out32[1], static_cast<float>(2147483647.0 / 2147483648.0));
    EXPECT_EQ(out32[2], 0.5f);

    EXPECT_TRUE(convertIntegerPcm({}, PcmIntegerFormat::SignedInt16, {})) << "zero samples";
}

TEST(IntegerPcm, Refusals)
{
    std::uint8_t in[8] = {};
    float out[4] = {};
    EXPECT_FALSE(convertIntegerPcm(in, static_cast<PcmIntegerFormat>(3), std::span<float>(out, 2)));
    EXPECT_FALSE(convertIntegerPcm(std::span<const std::uint8_t>(in, 7), PcmIntegerFormat::SignedInt16,
                                   std::span<float>(out, 4)))
        << "length not a whole number of samples";
    EXPECT_FALSE(convertIntegerPcm(in, PcmIntegerFormat::SignedInt16, std::span<float>(out, 3)));
    alignas(float) std::uint8_t shared[16] = {};
    EXPECT_FALSE(fenk_core_pcm_convert(shared, 8, 2, reinterpret_cast<float*>(shared + 4), 4))
        << "overlapping buffers";
    EXPECT_FALSE(fenk_core_pcm_convert(in, 8, 2, reinterpret_cast<float*>(shared + 1), 4))
        << "misaligned output";
    EXPECT_FALSE(fenk_core_pcm_convert(in, 8, 2, nullptr, 4));
}

PcmAdmission block(std::uint64_t rate)
{
    PcmAdmission a{};
    a.sampleRate = rate;
    a.channelCount = 2;
    a.bytesPerSample = 4;
    a.frameCount = 1024;
    a.byteCount = 2 * 4 * 1024;
    a.blockMicroseconds = 21333;
    a.mode = 1;
    return a;
}

TEST(PcmBlock, Cases)
{
    struct Case {
        const char* name;
        PcmAdmission admission;
        std::uint32_t reason;
    };
    auto with = [](PcmAdmission a, auto&& change) {
        change(a);
        return a;
    };
    const Case kCases[] = {
        {"8000 Hz", block(8000), 0},
        {"384000 Hz", block(384000), 0},
        {"7999 Hz", block(7999), 10},
        {"384001 Hz", block(384001), 10},
        {"no channels", with(block(48000), [](PcmAdmission& a) { a.channelCount = 0; a.byteCount = 0; }), 10},
        {"17 channels", with(block(48000), [](PcmAdmission& a) { a.channelCount = 17; }), 10},
        {"9 bytes per sample", with(block(48000), [](PcmAdmission& a) { a.bytesPerSample = 9; }), 10},
        {"frame count past 32 bits", with(block(48000), [](PcmAdmission& a) { a.frameCount = 4294967296ULL; }), 10},
        {"mode 2", with(block(48000), [](PcmAdmission& a) { a.mode = 2; }), 10},
        {"reserved set", with(block(48000), [](PcmAdmission& a) { a.reserved = 1; }), 10},
        {"byte count off by one", with(block(48000), [](PcmAdmission& a) { a.byteCount += 1; }), 5},
        {"format check with no frames", with(block(48000), [](PcmAdmission& a) { a.mode = 0; a.frameCount = 0; a.byteCount = 0; }), 0},
        {"queue mode with no frames", with(block(48000), [](PcmAdmission& a) { a.frameCount = 0; a.byteCount = 0; }), 9},
        {"255 blocks waiting", with(block(48000), [](PcmAdmission& a) { a.queuedBlocks = 255; }), 0},
        {"256 blocks waiting", with(block(48000), [](PcmAdmission& a) { a.queuedBlocks = 256; }), 9},
        {"queue reaches exactly 16 MiB", with(block(48000), [](PcmAdmission& a) { a.queuedBytes = 16777216 - a.byteCount; }), 0},
        {"queue one byte past 16 MiB", with(block(48000), [](PcmAdmission& a) { a.queuedBytes = 16777217 - a.byteCount; }), 9},
        {"queue already past 16 MiB", with(block(48000), [](PcmAdmission& a) { a.queuedBytes = 16777217; }), 9},
        {"queue reaches exactly 2 s", with(block(48000), [](PcmAdmission& a) { a.queuedMicroseconds = 2000000 - a.blockMicroseconds; }), 0},
        {"queue past 2 s", with(block(48000), [](PcmAdmission& a) { a.queuedMicroseconds = 2000001 - a.blockMicroseconds; }), 9},
        {"block duration that would wrap", with(block(48000), [](PcmAdmission& a) { a.queuedMicroseconds = 1; a.blockMicroseconds = ~std::uint64_t{0}; }), 9},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        bool got = false;
        const auto d = collect([&] { got = admitPcmBlock(c.admission); });
        EXPECT_EQ(got, c.reason == 0);
        if (c.reason == 0) {
            EXPECT_EQ(d.rejected, 0u);
        } else {
            ASSERT_EQ(d.rejected, 1u);
            EXPECT_EQ(d.first.target, 46u);
            EXPECT_EQ(d.first.reason, c.reason);
            EXPECT_EQ(d.first.length, c.admission.byteCount);
            EXPECT_EQ(d.first.offset + d.first.expected + d.first.actual, 0u);
        }
    }
}

TEST(AudioFrames, Cases)
{
    EXPECT_EQ(admitAudioFrames(48000, 2100, 2, 144000), 100800u);
    EXPECT_EQ(admitAudioFrames(48000, 0, 2, 144000), 2u);
    EXPECT_EQ(admitAudioFrames(48000, 10000, 2, 144000), 144000u);
    EXPECT_EQ(admitAudioFrames(44100, 0.5 / 44.1, 0, 100), 1u) << "half a frame rounds away from zero";
    struct Bad {
        const char* name;
        double rate;
        double ms;
        std::uint64_t min;
        std::uint64_t max;
    };
    const Bad kBad[] = {
        {"0 Hz", 0, 10, 2, 100},
        {"negative rate", -48000, 10, 2, 100},
        {"NaN rate", std::nan(""), 10, 2, 100},
        {"infinite rate", std::numeric_limits<double>::infinity(), 10, 2, 100},
        {"negative duration", 48000, -1, 2, 100},
        {"NaN duration", 48000, std::nan(""), 2, 100},
        {"minimum above maximum", 48000, 10, 101, 100},
    };
    for (const Bad& b : kBad) {
        SCOPED_TRACE(b.name);
        std::optional<std::uint64_t> got;
        const auto d = collect([&] { got = admitAudioFrames(b.rate, b.ms, b.min, b.max); });
        EXPECT_FALSE(got.has_value());
        ASSERT_EQ(d.rejected, 1u);
        EXPECT_EQ(d.first.target, 47u);
        EXPECT_EQ(d.first.reason, 10u);
        EXPECT_EQ(d.first.length, 0u);
    }
}

// ---- order graph -----------------------------------------------------------

TEST(OrderGraph, Orders)
{
    const OrderNode headOnly[] = {{0, 0}};
    EXPECT_EQ(admitOrderGraph(headOnly), std::vector<std::int32_t>{});
    const OrderNode two[] = {{0, 7}, {3, 0}, {7, 3}};
    EXPECT_EQ(admitOrderGraph(two), (std::vector<std::int32_t>{7, 3}));

    std::vector<OrderNode> largest(100002);
    for (std::size_t i = 0; i < largest.size(); ++i) {
        largest[i] = {static_cast<std::int32_t>(i),
                      i + 1 < largest.size() ? static_cast<std::int32_t>(i + 1) : 0};
    }
    const auto order = admitOrderGraph(largest);
    ASSERT_TRUE(order.has_value());
    EXPECT_EQ(order->size(), 100001u);
    EXPECT_EQ(order->back(), 100001);
}

TEST(OrderGraph, Rejections)
{
    struct Case {
        const char* name;
        std::vector<OrderNode> nodes;
        std::uint32_t reason;
        std::uint64_t expected;
        std::uint64_t actual;
    };
    std::vector<OrderNode> tooMany(100003);
    for (std::size_t i = 0; i < tooMany.size(); ++i) {
        tooMany[i] = {static_cast<std::int32_t>(i), 0};
    }
    const Case kCases[] = {
        {"no nodes", {}, 9, 100002, 0},
        {"100003 nodes", tooMany, 9, 100002, 100003},
        {"unreached node", {{0, 3}, {3, 0}, {7, 0}}, 10, 2, 1},
        {"cycle", {{0, 3}, {3, 7}, {7, 3}}, 10, 0, 0},
        {"next names a missing id", {{0, 3}, {3, 9}, {7, 0}}, 10, 0, 0},
        {"repeated id", {{0, 3}, {3, 0}, {3, 0}}, 10, 0, 0},
        {"ids not increasing", {{0, 7}, {7, 3}, {3, 0}}, 10, 0, 0},
        {"head not first", {{1, 0}}, 10, 0, 0},
        {"negative next", {{0, 3}, {3, -1}}, 10, 0, 0},
        {"head points at itself", {{0, 0}, {5, 0}}, 10, 1, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::optional<std::vector<std::int32_t>> got;
        const auto d = collect([&] { got = admitOrderGraph(c.nodes); });
        EXPECT_FALSE(got.has_value());
        ASSERT_EQ(d.rejected, 1u);
        EXPECT_EQ(d.first.target, 44u);
        EXPECT_EQ(d.first.reason, c.reason);
        EXPECT_EQ(d.first.length, c.nodes.size());
        EXPECT_EQ(d.first.expected, c.expected);
        EXPECT_EQ(d.first.actual, c.actual);
    }
}

TEST(OrderGraph, KernelCapacityAndOverlap)
{
    const OrderNode nodes[] = {{0, 7}, {3, 0}, {7, 3}};
    std::int32_t order[2];
    std::uint8_t flags[3];
    FenkPlaxVerdict verdict{};
    fenk_core_order_graph(&verdict, nodes, 3, order, 2, flags, 2);
    EXPECT_EQ(verdict.reason, 8u);
    EXPECT_EQ(verdict.expected, 3u);
    EXPECT_EQ(verdict.actual, 2u);
    fenk_core_order_graph(&verdict, nodes, 3, order, 1, flags, 3);
    EXPECT_EQ(verdict.reason, 8u);
    fenk_core_order_graph(&verdict, nodes, 3, order, 2, flags, 3);
    EXPECT_EQ(verdict.reason, 0u);
    EXPECT_EQ(order[0], 7);
    EXPECT_EQ(order[1], 3);
    alignas(4) std::uint8_t shared[16];
    fenk_core_order_graph(&verdict, nodes, 3, reinterpret_cast<std::int32_t*>(shared), 2,
                          shared + 4, 3);
    EXPECT_EQ(verdict.reason, 1u) << "order and flags overlap";
}

// ---- performance partners --------------------------------------------------

PartnerFact known(std::int32_t id) { return {id, 1, 10, 0}; }
PartnerFact named(std::int32_t id) { return {id, 2, 0, 10}; }
PartnerFact empty() { return {0, 0, 0, 0}; }

TEST(PerformancePartners, Modes)
{
    using PA = PartnerAdmission;
    struct Case {
        const char* name;
        std::vector<PartnerFact> slots;
        PA mode;
        bool want;
    };
    const Case kCases[] = {
        {"no slots, mode 0", {}, PA::QueuedOrCurrent, true},
        {"no slots, mode 1", {}, PA::HistoryEntry, true},
        {"no slots, mode 2", {}, PA::EventQueueOrCurrent, true},
        {"no slots, mode 3", {}, PA::EventHistory, true},
        {"four distinct known singers", {known(5), known(9), known(11), known(12)}, PA::QueuedOrCurrent, true},
        {"fifth slot", {known(5), known(9), known(11), known(12), known(13)}, PA::QueuedOrCurrent, false},
        {"owner among partners", {known(5), known(1)}, PA::QueuedOrCurrent, false},
        {"unknown singer", {{5, 0, 10, 0}}, PA::QueuedOrCurrent, false},
        {"id 0", {{0, 1, 10, 0}}, PA::QueuedOrCurrent, false},
        {"repeated id", {known(5), known(5)}, PA::QueuedOrCurrent, false},
        {"current name at the limit", {{5, 1, 1024, 0}}, PA::QueuedOrCurrent, true},
        {"current name over the limit", {{5, 1, 1025, 0}}, PA::QueuedOrCurrent, false},
        {"history: name-only partner", {named(0), named(7)}, PA::HistoryEntry, true},
        {"history: no stored name", {known(7)}, PA::HistoryEntry, false},
        {"history: negative id", {named(-3)}, PA::HistoryEntry, false},
        {"history: the owner", {named(1)}, PA::HistoryEntry, false},
        {"history: stored name over the limit", {{7, 2, 0, 1025}}, PA::HistoryEntry, false},
        {"history: two name-only partners", {named(0), named(0)}, PA::HistoryEntry, true},
        {"event: used then empty", {known(5), known(9), empty(), empty()}, PA::EventQueueOrCurrent, true},
        {"event: used after empty", {known(5), empty(), known(9), empty()}, PA::EventQueueOrCurrent, false},
        {"event: owner", {known(1)}, PA::EventQueueOrCurrent, false},
        {"event history: named slot 0 before a used slot", {named(0), known(5)}, PA::EventHistory, true},
        {"event history: empty then named", {empty(), named(0)}, PA::EventHistory, false},
        {"event history: empty then used", {empty(), known(5)}, PA::EventHistory, false},
        {"event history: id neither known nor named", {{5, 0, 0, 0}}, PA::EventHistory, false},
        {"event history: stored name over the limit", {{0, 2, 0, 1025}}, PA::EventHistory, false},
        {"event history: trailing empties", {named(5), empty(), empty()}, PA::EventHistory, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PrimitiveDiagnostics d;
        {
            PrimitiveDiagnosticScope scope(d);
            EXPECT_EQ(admitPerformancePartners(1, c.slots, c.mode), c.want);
        }
        EXPECT_EQ(d.rejected, 0u);
    }
    EXPECT_FALSE(fenk_core_partners(1, nullptr, 0, 4, 1024)) << "mode above 3";
    EXPECT_FALSE(fenk_core_partners(1, nullptr, 2, 0, 1024)) << "null slots with a count";
}

// ---- archive identity ------------------------------------------------------

ArchiveMemberFact member(std::string_view name, double bytes, double crc = 1234, bool hasCrc = true)
{
    return {name, crc, bytes, hasCrc};
}

TEST(ArchiveIdentity, Levels)
{
    using AA = ArchiveAdmission;
    const auto mp3 = member("Song.mp3", 4000000);
    const auto cdg = member("Song.cdg", 900000);
    struct Case {
        const char* name;
        std::string_view path;
        ArchiveMemberFact audio;
        ArchiveMemberFact graphics;
        AA level;
        bool wellFormed;
        bool want;
    };
    const std::string nulName("So\0ng.mp3", 9);
    const Case kCases[] = {
        {"live identity", "/k/song.zip", mp3, cdg, AA::LiveIdentity, true, true},
        {"upper-case extension", "/k/song.ZIP", mp3, cdg, AA::LiveIdentity, true, true},
        {"path without .zip", "/k/song.zi", mp3, cdg, AA::LiveIdentity, true, false},
        {"path of three bytes", "zip", mp3, cdg, AA::LiveIdentity, true, false},
        {"not well formed", "/k/song.zip", mp3, cdg, AA::LiveIdentity, false, false},
        {"live: CRC not examined", "/k/song.zip", member("a.mp3", 1, 1.5, false), cdg, AA::LiveIdentity, true, true},
        {"live: same names", "/k/song.zip", mp3, mp3, AA::LiveIdentity, true, false},
        {"live: NUL in a name", "/k/song.zip", member(nulName, 10), cdg, AA::LiveIdentity, true, false},
        {"live: empty name", "/k/song.zip", member("", 10), cdg, AA::LiveIdentity, true, false},
        {"live: name of 1025 bytes", "/k/song.zip", member(std::string(1025, 'a'), 10), cdg, AA::LiveIdentity, true, false},
        {"recovery", "", mp3, cdg, AA::RecoveryDocument, true, true},
        {"recovery: CRC 4294967295", "", member("a.mp3", 1, 4294967295.0), cdg, AA::RecoveryDocument, true, true},
        {"recovery: CRC 4294967296", "", member("a.mp3", 1, 4294967296.0), cdg, AA::RecoveryDocument, true, false},
        {"recovery: CRC 1.5", "", member("a.mp3", 1, 1.5), cdg, AA::RecoveryDocument, true, false},
        {"recovery: negative CRC", "", member("a.mp3", 1, -1), cdg, AA::RecoveryDocument, true, false},
        {"recovery: CRC flag missing", "", member("a.mp3", 1, 5, false), cdg, AA::RecoveryDocument, true, false},
        {"recovery: size 536870912", "", member("a.mp3", 536870912), cdg, AA::RecoveryDocument, true, true},
        {"recovery: size 536870913", "", member("a.mp3", 536870913), cdg, AA::RecoveryDocument, true, false},
        {"recovery: size NaN", "", member("a.mp3", std::nan("")), cdg, AA::RecoveryDocument, true, false},
        {"recovery: size 0", "", member("a.mp3", 0), cdg, AA::RecoveryDocument, true, true},
        {"recovery: NUL in a name", "", member(nulName, 10), cdg, AA::RecoveryDocument, true, false},
        {"recovery: parent step", "", member("../x.mp3", 10), cdg, AA::RecoveryDocument, true, false},
        {"recovery: parent step inside", "", member("a/../../x.mp3", 10), cdg, AA::RecoveryDocument, true, false},
        {"recovery: absolute name", "", member("/etc/x.mp3", 10), cdg, AA::RecoveryDocument, true, false},
        {"recovery: drive name", "", member("c:x.mp3", 10), cdg, AA::RecoveryDocument, true, false},
        {"recovery: backslash", "", member("a\\x.mp3", 10), cdg, AA::RecoveryDocument, true, false},
        {"recovery: invalid UTF-8", "", member("\xff.mp3", 10), cdg, AA::RecoveryDocument, true, false},
        {"recovery: control byte", "", member("a\x01.mp3", 10), cdg, AA::RecoveryDocument, true, false},
        {"recovery: same names", "", mp3, mp3, AA::RecoveryDocument, true, false},
        {"recovery: members in a folder", "", member("Disc 1/Song.mp3", 10), member("Disc 1/Song.cdg", 10), AA::RecoveryDocument, true, true},
        {"cache", "", mp3, cdg, AA::MediaIndexCache, true, true},
        {"cache: audio of 256 MiB", "", member("a.mp3", 268435456), cdg, AA::MediaIndexCache, true, true},
        {"cache: audio of 300 MiB", "", member("a.mp3", 314572800), cdg, AA::MediaIndexCache, true, false},
        {"cache: graphics of 64 MiB + 1", "", mp3, member("a.cdg", 67108865), AA::MediaIndexCache, true, false},
        {"cache: graphics of 0 bytes", "", mp3, member("a.cdg", 0), AA::MediaIndexCache, true, false},
        {"cache: invalid UTF-8", "", member("\xc3(.mp3", 10), cdg, AA::MediaIndexCache, true, false},
        {"cache: CRC missing", "", member("a.mp3", 10, 0, false), cdg, AA::MediaIndexCache, true, false},
        {"cache: same names", "", mp3, mp3, AA::MediaIndexCache, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(admitArchiveIdentity(c.path, c.audio, c.graphics, c.level, c.wellFormed), c.want);
    }
    const FenkPlaxArchiveIdentity identity{};
    EXPECT_FALSE(fenk_core_archive_identity(nullptr, 0, &identity, 3, 1)) << "level above 2";
    EXPECT_FALSE(fenk_core_archive_identity(nullptr, 0, nullptr, 1, 1));
}

} // namespace
} // namespace fenk::core
