#include "extended.h"

#include "abi_ranges.h"

#include <cstring>
#include <limits>

namespace {

using fenk::kernels::kHalfRange;
using fenk::kernels::rangesOverlap;
using fenk::kernels::rangeWraps;
using fenk::kernels::recordUsable;

constexpr uint64_t kMax64 = std::numeric_limits<uint64_t>::max();

enum Reason : uint32_t {
    kInvalidArgument = 1,
    kOverflow = 5,
    kTooLarge = 6,
    kCapacityMismatch = 8,
    kBudgetExceeded = 9,
    kInvalidContent = 10,
};

void reject(FenkPlaxVerdict* verdict, uint32_t reason, uint64_t offset = 0, uint64_t expected = 0,
            uint64_t actual = 0)
{
    *verdict = FenkPlaxVerdict{reason, offset, expected, actual};
}

void accept(FenkPlaxVerdict* verdict)
{
    *verdict = FenkPlaxVerdict{0, 0, 0, 0};
}

bool isDigit(uint8_t byte)
{
    return byte >= '0' && byte <= '9';
}

bool isTokenByte(uint8_t byte)
{
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || isDigit(byte)) {
        return true;
    }
    return byte != 0 && std::strchr("!#$%&'*+-.^_`|~", byte) != nullptr;
}

bool isToken(const uint8_t* data, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (!isTokenByte(data[i])) {
            return false;
        }
    }
    return true;
}

uint8_t asciiLower(uint8_t byte)
{
    return byte >= 'A' && byte <= 'Z' ? static_cast<uint8_t>(byte + 32) : byte;
}

bool equalsIgnoringCase(const uint8_t* data, size_t length, const char* word)
{
    const size_t wordLength = std::strlen(word);
    if (length != wordLength) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        if (asciiLower(data[i]) != static_cast<uint8_t>(word[i])) {
            return false;
        }
    }
    return true;
}

// Finds `needle` in data[from, length); returns length when absent.
size_t find(const uint8_t* data, size_t length, size_t from, const char* needle)
{
    const size_t needleLength = std::strlen(needle);
    if (length < needleLength) {
        return length;
    }
    for (size_t i = from; i + needleLength <= length; ++i) {
        if (data[i] == static_cast<uint8_t>(needle[0]) &&
            std::memcmp(data + i, needle, needleLength) == 0) {
            return i;
        }
    }
    return length;
}

} // namespace

namespace extended {

// Trims spaces and tabs from both ends of [begin, end).
void trim(const uint8_t* data, size_t& begin, size_t& end)
{
    while (begin < end && (data[begin] == ' ' || data[begin] == '\t')) {
        ++begin;
    }
    while (end > begin && (data[end - 1] == ' ' || data[end - 1] == '\t')) {
        --end;
    }
}

} // namespace extended

namespace {

FenkPlaxHttpFrame httpOutcome(uint32_t outcome, uint32_t cause)
{
    FenkPlaxHttpFrame frame{};
    frame.outcome = outcome;
    frame.cause = cause;
    return frame;
}

enum HttpCause : uint32_t {
    kRequestTooLarge = 1,
    kBodyTooLarge = 2,
    kBadContentLength = 3,
    kBadRequestLine = 4,
    kBadHeaders = 5,
};

FenkPlaxHttpFrame admitHttp(const uint8_t* data, size_t length, uint64_t requestLimit,
                            uint64_t bodyLimit, uint64_t targetLimit)
{
    if (length > requestLimit) {
        return httpOutcome(413, kRequestTooLarge);
    }
    if (length < 4) {
        return httpOutcome(0, 0);
    }
    const size_t headerEnd = find(data, length, 0, "\r\n\r\n");
    if (headerEnd == length) {
        return httpOutcome(0, 0);
    }
    const size_t lineEnd = find(data, headerEnd + 2, 0, "\r\n");

    size_t firstSpace = lineEnd;
    for (size_t i = 0; i < lineEnd; ++i) {
        if (data[i] == ' ') {
            firstSpace = i;
            break;
        }
    }
    if (firstSpace == lineEnd) {
        return httpOutcome(400, kBadRequestLine);
    }
    size_t lastSpace = lineEnd - 1;
    while (data[lastSpace] != ' ') {
        --lastSpace;
    }
    if (firstSpace == 0 || lastSpace < firstSpace + 2) {
        return httpOutcome(400, kBadRequestLine);
    }
    if (!isToken(data, firstSpace)) {
        return httpOutcome(400, kBadRequestLine);
    }
    const size_t versionBytes = lineEnd - lastSpace - 1;
    if (versionBytes != 8 || std::memcmp(data + lastSpace + 1, "HTTP/1.", 7) != 0 ||
        (data[lastSpace + 8] != '0' && data[lastSpace + 8] != '1')) {
        return httpOutcome(400, kBadRequestLine);
    }
    const size_t targetOffset = firstSpace + 1;
    const size_t targetBytes = lastSpace - targetOffset;
    if (targetBytes > targetLimit) {
        return httpOutcome(414, 0);
    }
    if (data[targetOffset] != '/') {
        return httpOutcome(400, kBadRequestLine);
    }
    for (size_t i = targetOffset; i < lastSpace; ++i) {
        const uint8_t byte = data[i];
        if (byte <= 0x20 || byte == '#' || byte == 0x7F) {
            return httpOutcome(400, kBadRequestLine);
        }
    }

    bool haveLength = false;
    uint64_t bodyLength = 0;
    size_t line = lineEnd + 2;
    while (line < headerEnd + 2) {
        // Lines end at the CR LF of the next line, the last one at headerEnd.
        const size_t end = find(data, headerEnd + 2, line, "\r\n");
        size_t colon = end;
        for (size_t i = line; i < end; ++i) {
            if (data[i] == ':') {
                colon = i;
                break;
            }
        }
        if (colon == end || colon == line || !isToken(data + line, colon - line)) {
            return httpOutcome(400, kBadHeaders);
        }
        for (size_t i = colon + 1; i < end; ++i) {
            const uint8_t byte = data[i];
            if (byte == 0x7F || (byte < 0x20 && byte != '\t')) {
                return httpOutcome(400, kBadHeaders);
            }
        }
        size_t valueBegin = colon + 1;
        size_t valueEnd = end;
        extended::trim(data, valueBegin, valueEnd);
        const uint8_t* name = data + line;
        const size_t nameBytes = colon - line;
        if (equalsIgnoringCase(name, nameBytes, "transfer-encoding")) {
            return httpOutcome(400, kBadHeaders);
        }
        if (equalsIgnoringCase(name, nameBytes, "content-length")) {
            if (valueBegin == valueEnd) {
                return httpOutcome(400, kBadContentLength);
            }
            uint64_t value = 0;
            for (size_t i = valueBegin; i < valueEnd; ++i) {
                if (!isDigit(data[i])) {
                    return httpOutcome(400, kBadContentLength);
                }
                const uint64_t digit = data[i] - '0';
                if (value > (kMax64 - digit) / 10) {
                    return httpOutcome(400, kBadContentLength);
                }
                value = value * 10 + digit;
            }
            if (haveLength && value != bodyLength) {
                return httpOutcome(400, kBadContentLength);
            }
            haveLength = true;
            bodyLength = value;
        }
        line = end + 2;
    }

    if (bodyLength > bodyLimit) {
        return httpOutcome(413, kBodyTooLarge);
    }
    const uint64_t headBytes = static_cast<uint64_t>(headerEnd) + 4;
    if (bodyLength > kMax64 - headBytes || headBytes + bodyLength > requestLimit) {
        return httpOutcome(413, kRequestTooLarge);
    }
    const uint64_t total = headBytes + bodyLength;
    if (length < total) {
        return httpOutcome(0, 0);
    }
    if (length > total) {
        return httpOutcome(400, kBadHeaders);
    }
    FenkPlaxHttpFrame frame = httpOutcome(1, 0);
    frame.frameBytes = length;
    frame.headerEnd = headerEnd;
    frame.methodBytes = firstSpace;
    frame.targetOffset = targetOffset;
    frame.targetBytes = targetBytes;
    return frame;
}

} // namespace

extern "C" {

void fenk_core_http_frame(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length,
                          uint64_t requestLimit, uint64_t bodyLimit, uint64_t targetLimit,
                          FenkPlaxHttpFrame* result)
{
    if (verdict == nullptr) {
        return;
    }
    if (length >= kHalfRange || (data == nullptr && length != 0) ||
        (data != nullptr && rangeWraps(data, length)) || !recordUsable(result)) {
        reject(verdict, kInvalidArgument, 0, 0, length);
        return;
    }
    if (rangesOverlap(result, sizeof *result, data, length)) {
        reject(verdict, kInvalidArgument);
        return;
    }
    *result = admitHttp(data, length, requestLimit, bodyLimit, targetLimit);
    accept(verdict);
}

} // extern "C"
