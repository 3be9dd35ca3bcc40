#include "core/primitives/stability_kernel.h"

#include "core/primitives/verdict.h"

#include <cstring>
#include <limits>

namespace {

constexpr uint64_t kMax64 = std::numeric_limits<uint64_t>::max();
constexpr uint64_t kHalfRange = uint64_t{1} << 63;
constexpr uint64_t kMaxFieldCount = (uint64_t{1} << 59) - 1;

using namespace fenk::kernels::verdict;

// The checks every byte-taking kernel makes before its grammar.
bool admitInput(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length)
{
    if (length >= kHalfRange || (data == nullptr && length != 0)) {
        reject(verdict, kInvalidArgument, 0, 0, length);
        return false;
    }
    return true;
}

bool isDigit(uint8_t byte)
{
    return byte >= '0' && byte <= '9';
}

// Shared digit-run grammar of the unsigned and count tokens.
bool parseDigits(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length, uint64_t* value)
{
    if (length == 0) {
        reject(verdict, kEmpty, 0, 1, 0);
        return false;
    }
    uint64_t result = 0;
    for (size_t i = 0; i < length; ++i) {
        if (!isDigit(data[i])) {
            reject(verdict, i == 0 ? kInvalidStart : kInvalidByte, i);
            return false;
        }
        const uint64_t digit = data[i] - '0';
        if (result > kMax64 / 10 || (result == kMax64 / 10 && digit > kMax64 % 10)) {
            reject(verdict, kOverflow, i);
            return false;
        }
        result = result * 10 + digit;
    }
    *value = result;
    return true;
}

enum CodecMode { kCacheEncode = 0, kCacheDecode = 1, kJsonEncode = 2 };

const char kHexDigits[] = "0123456789abcdef";

// Produces the output piece of each input byte (or escape pair); one routine
// for the three codecs so that sizing and filling can never disagree.
template <typename Emit>
void walkCodec(const uint8_t* data, size_t length, CodecMode mode, Emit&& emit)
{
    uint8_t piece[6];
    for (size_t i = 0; i < length; ++i) {
        const size_t at = i;
        const uint8_t byte = data[i];
        size_t size = 1;
        piece[0] = byte;
        if (mode == kCacheEncode) {
            const char* escape = byte == '\t'   ? "\\t"
                                 : byte == '\n' ? "\\n"
                                 : byte == '\r' ? "\\r"
                                 : byte == '\\' ? "\\\\"
                                                 : nullptr;
            if (escape != nullptr) {
                piece[0] = '\\';
                piece[1] = static_cast<uint8_t>(escape[1]);
                size = 2;
            }
        } else if (mode == kCacheDecode) {
            if (byte == '\\' && i + 1 < length) {
                ++i;
                const uint8_t next = data[i];
                piece[0] = next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
            }
        } else {
            const char* escape = byte == '"'    ? "\\\""
                                 : byte == '\\' ? "\\\\"
                                 : byte == 0x08 ? "\\b"
                                 : byte == 0x0C ? "\\f"
                                 : byte == 0x0A ? "\\n"
                                 : byte == 0x0D ? "\\r"
                                 : byte == 0x09 ? "\\t"
                                                : nullptr;
            if (escape != nullptr) {
                piece[0] = '\\';
                piece[1] = static_cast<uint8_t>(escape[1]);
                size = 2;
            } else if (byte < 0x20) {
                piece[0] = '\\';
                piece[1] = 'u';
                piece[2] = '0';
                piece[3] = '0';
                piece[4] = static_cast<uint8_t>(kHexDigits[byte >> 4]);
                piece[5] = static_cast<uint8_t>(kHexDigits[byte & 0x0F]);
                size = 6;
            }
        }
        if (!emit(piece, size, at)) {
            return;
        }
    }
}

void codec(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length, uint8_t* destination,
           uint64_t capacity, uint64_t* written, CodecMode mode)
{
    if (written == nullptr) {
        reject(verdict, kInvalidArgument);
        return;
    }
    if (!admitInput(verdict, data, length)) {
        return;
    }
    if ((destination == nullptr && capacity != 0) || capacity >= kHalfRange) {
        reject(verdict, kInvalidArgument, 0, 0, capacity);
        return;
    }
    uint64_t needed = 0;
    bool overflow = false;
    walkCodec(data, length, mode, [&](const uint8_t*, size_t size, size_t at) {
        if (needed > kMax64 - size) {
            reject(verdict, kOverflow, at);
            overflow = true;
            return false;
        }
        needed += size;
        return true;
    });
    if (overflow) {
        return;
    }
    if (destination != nullptr) {
        if (capacity < needed) {
            reject(verdict, kCapacityMismatch, 0, needed, capacity);
            return;
        }
        uint64_t position = 0;
        walkCodec(data, length, mode, [&](const uint8_t* piece, size_t size, size_t) {
            std::memcpy(destination + position, piece, size);
            position += size;
            return true;
        });
    }
    *written = needed;
    accept(verdict);
}

} // namespace

extern "C" {

void fenk_core_parse_unsigned(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length,
                              uint64_t* out)
{
    if (verdict == nullptr) {
        return;
    }
    if (out == nullptr) {
        reject(verdict, kInvalidArgument);
        return;
    }
    uint64_t value = 0;
    if (!admitInput(verdict, data, length) || !parseDigits(verdict, data, length, &value)) {
        return;
    }
    *out = value;
    accept(verdict);
}

void fenk_core_parse_signed(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length,
                            int64_t* out)
{
    if (verdict == nullptr) {
        return;
    }
    if (out == nullptr) {
        reject(verdict, kInvalidArgument);
        return;
    }
    if (!admitInput(verdict, data, length)) {
        return;
    }
    if (length == 0) {
        reject(verdict, kEmpty, 0, 1, 0);
        return;
    }
    const bool negative = data[0] == '-';
    const size_t start = negative ? 1 : 0;
    if (start == length) {
        reject(verdict, kEmpty, 1, 1, 0);
        return;
    }
    constexpr uint64_t kLimitTens = 922337203685477580ULL;
    const uint64_t lastDigit = negative ? 8 : 7;
    uint64_t magnitude = 0;
    for (size_t i = start; i < length; ++i) {
        if (!isDigit(data[i])) {
            reject(verdict, i == start ? kInvalidStart : kInvalidByte, i);
            return;
        }
        const uint64_t digit = data[i] - '0';
        if (magnitude > kLimitTens || (magnitude == kLimitTens && digit > lastDigit)) {
            reject(verdict, kOverflow, i);
            return;
        }
        magnitude = magnitude * 10 + digit;
    }
    // Two's complement negation in unsigned arithmetic keeps the minimum exact.
    *out = static_cast<int64_t>(negative ? uint64_t{0} - magnitude : magnitude);
    accept(verdict);
}

void fenk_core_parse_count(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length,
                           int32_t maximum, int32_t* out)
{
    if (verdict == nullptr) {
        return;
    }
    if (out == nullptr) {
        reject(verdict, kInvalidArgument);
        return;
    }
    if (maximum < 0) {
        reject(verdict, kTooLarge);
        return;
    }
    uint64_t value = 0;
    if (!admitInput(verdict, data, length) || !parseDigits(verdict, data, length, &value)) {
        return;
    }
    if (value > static_cast<uint64_t>(maximum)) {
        reject(verdict, kTooLarge, 0, static_cast<uint64_t>(maximum), value);
        return;
    }
    *out = static_cast<int32_t>(value);
    accept(verdict);
}

void fenk_core_parse_boolean(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length,
                             bool* out)
{
    if (verdict == nullptr) {
        return;
    }
    if (out == nullptr) {
        reject(verdict, kInvalidArgument);
        return;
    }
    if (!admitInput(verdict, data, length)) {
        return;
    }
    struct Word {
        const char* text;
        size_t size;
        bool value;
    };
    static const Word kWords[] = {{"0", 1, false},    {"1", 1, true},     {"no", 2, false},
                                  {"yes", 3, true},   {"true", 4, true},  {"false", 5, false}};
    for (const Word& word : kWords) {
        if (word.size == length && std::memcmp(word.text, data, length) == 0) {
            *out = word.value;
            accept(verdict);
            return;
        }
    }
    reject(verdict, kInvalidContent, 0, 0, length);
}

void fenk_core_split_tabs(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length,
                          FenkPlaxByteField* fields, uint64_t count)
{
    if (verdict == nullptr) {
        return;
    }
    if (fields == nullptr || count == 0 || count > kMaxFieldCount) {
        reject(verdict, kInvalidArgument, 0, 0, count);
        return;
    }
    if (!admitInput(verdict, data, length)) {
        return;
    }
    uint64_t found = 0;
    if (length != 0) {
        found = 1;
        for (size_t i = 0; i < length; ++i) {
            found += data[i] == '\t';
        }
    }
    if (found != count) {
        reject(verdict, kMismatch, 0, count, found);
        return;
    }
    uint64_t field = 0;
    uint64_t start = 0;
    for (size_t i = 0; i < length; ++i) {
        if (data[i] == '\t') {
            fields[field++] = FenkPlaxByteField{start, i - start};
            start = i + 1;
        }
    }
    fields[field] = FenkPlaxByteField{start, length - start};
    accept(verdict);
}

void fenk_core_cache_encode(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length,
                            uint8_t* destination, uint64_t capacity, uint64_t* written)
{
    if (verdict != nullptr) {
        codec(verdict, data, length, destination, capacity, written, kCacheEncode);
    }
}

void fenk_core_cache_decode(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length,
                            uint8_t* destination, uint64_t capacity, uint64_t* written)
{
    if (verdict != nullptr) {
        codec(verdict, data, length, destination, capacity, written, kCacheDecode);
    }
}

void fenk_core_json_encode(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length,
                           uint8_t* destination, uint64_t capacity, uint64_t* written)
{
    if (verdict != nullptr) {
        codec(verdict, data, length, destination, capacity, written, kJsonEncode);
    }
}

void fenk_core_record_budget(FenkPlaxVerdict* verdict, uint64_t used, uint64_t limit,
                             int32_t wanted, uint64_t recordBytes)
{
    if (verdict == nullptr) {
        return;
    }
    if (limit < used || wanted < 0 || recordBytes == 0) {
        reject(verdict, kBudgetExceeded);
        return;
    }
    const uint64_t fit = (limit - used) / recordBytes;
    if (fit < static_cast<uint64_t>(wanted)) {
        reject(verdict, kBudgetExceeded, 0, fit, static_cast<uint64_t>(wanted));
        return;
    }
    accept(verdict);
}

uint64_t fenk_core_saturating_sum(uint64_t a, uint64_t b)
{
    return a > kMax64 - b ? kMax64 : a + b;
}

} // extern "C"
