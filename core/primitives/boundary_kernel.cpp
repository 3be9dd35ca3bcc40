#include "core/primitives/boundary_kernel.h"

#include "core/primitives/verdict.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr uint64_t kHalfRange = uint64_t{1} << 63;
constexpr uint64_t kMaxOptionCount = uint64_t{1} << 59;
constexpr uint64_t kClassTableBytes = 256;
constexpr size_t kMaxCatalogBytes = 18;

using namespace fenk::kernels::verdict;

bool validRange(const void* data, uint64_t length)
{
    return length < kHalfRange && (data != nullptr || length == 0);
}

uint32_t readBigEndian(const uint8_t* bytes)
{
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
           uint32_t{bytes[3]};
}

bool isMp4Brand(const uint8_t* brand)
{
    if (std::memcmp(brand, "mp4", 3) == 0 || std::memcmp(brand, "iso", 3) == 0) {
        return true;
    }
    static const char* const kExact[] = {"qt  ", "M4A ", "M4B ", "M4P ", "M4V ", "avc1", "MSNV", "dash"};
    for (const char* exact : kExact) {
        if (std::memcmp(brand, exact, 4) == 0) {
            return true;
        }
    }
    return false;
}

bool isMp3FrameHeader(const uint8_t* b)
{
    const uint8_t bitrateIndex = b[2] >> 4;
    return b[0] == 0xFF && b[1] >= 0xE0 && (b[1] & 0x06) != 0 && (b[1] & 0x18) != 0x08 &&
           bitrateIndex != 0 && bitrateIndex != 15 && (b[2] & 0x0C) != 0x0C;
}

// The whole tag's size including its header, or 0 when this is no ID3v2 header.
uint64_t id3TagSize(const uint8_t* b)
{
    if (std::memcmp(b, "ID3", 3) != 0 || b[3] == 0xFF || b[4] == 0xFF) {
        return 0;
    }
    for (int i = 6; i < 10; ++i) {
        if (b[i] >= 0x80) {
            return 0;
        }
    }
    const uint64_t syncsafe = (uint64_t{b[6]} << 21) | (uint64_t{b[7]} << 14) |
                              (uint64_t{b[8]} << 7) | uint64_t{b[9]};
    return syncsafe + 10;
}

uint8_t foldAsciiUpper(uint8_t byte)
{
    return byte >= 'A' && byte <= 'Z' ? static_cast<uint8_t>(byte - 'A' + 'a') : byte;
}

bool containsFolded(const uint8_t* field, size_t fieldLength, const uint8_t* needle,
                    size_t needleLength)
{
    if (needleLength == 0) {
        return true;
    }
    if (needleLength > fieldLength) {
        return false;
    }
    for (size_t start = 0; start <= fieldLength - needleLength; ++start) {
        size_t i = 0;
        while (i < needleLength && foldAsciiUpper(field[start + i]) == needle[i]) {
            ++i;
        }
        if (i == needleLength) {
            return true;
        }
    }
    return false;
}

uint64_t basenameOffset(const uint8_t* data, size_t length)
{
    for (size_t i = length; i > 0; --i) {
        if (data[i - 1] == '/' || data[i - 1] == '\\') {
            return i;
        }
    }
    return 0;
}

bool isCatalogShape(const uint8_t* data, size_t length, const uint8_t* classes)
{
    if (length == 0 || length > kMaxCatalogBytes) {
        return false;
    }
    bool digit = false;
    bool letter = false;
    bool separator = false;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t byte = data[i];
        const uint8_t cls = classes[byte];
        if ((cls & FENK_BOUNDARY_CLASS_DIGIT) != 0) {
            digit = true;
        } else if ((cls & FENK_BOUNDARY_CLASS_LETTER) != 0) {
            letter = true;
        } else if (byte == '-' || byte == '.' || byte == '_') {
            separator = true;
        } else {
            return false;
        }
    }
    return digit && (separator || !letter);
}

// Walks top-level boxes until an "ftyp" box decides; "free" and "skip" boxes
// are stepped over, anything else means the data is no MP4-family file.
bool isMp4Family(const uint8_t* data, size_t length)
{
    constexpr size_t kMinBox = 16;
    size_t start = 0;
    while (length - start >= kMinBox) {
        const uint8_t* box = data + start;
        const uint32_t size = readBigEndian(box);
        const uint8_t* type = box + 4;
        if (std::memcmp(type, "free", 4) == 0 || std::memcmp(type, "skip", 4) == 0) {
            if (size < 8 || size > length - start) {
                return false;
            }
            start += size;
            continue;
        }
        if (std::memcmp(type, "ftyp", 4) != 0) {
            return false;
        }
        size_t end = length;
        if (size != 1 && size <= length - start) {
            end = start + size;
        }
        if (end - start < kMinBox) {
            return false;
        }
        if (isMp4Brand(box + 8)) {
            return true;
        }
        for (size_t at = start + 16; end - at >= 4; at += 4) {
            if (isMp4Brand(data + at)) {
                return true;
            }
        }
        return false;
    }
    return false;
}

} // namespace

extern "C" {

void fenk_core_boundary_query(FenkPlaxVerdict* verdict, uint32_t op, const uint8_t* data,
                              size_t length, const uint8_t* second, size_t secondLength,
                              const uint8_t* classTable, uint64_t* answer)
{
    if (verdict == nullptr) {
        return;
    }
    if (answer == nullptr) {
        reject(verdict, kInvalidArgument);
        return;
    }
    if (!validRange(data, length)) {
        reject(verdict, kInvalidArgument, 0, 0, length);
        return;
    }
    uint64_t result = 0;
    switch (op) {
    case FENK_BOUNDARY_OP_BIG_ENDIAN:
        if (length < 4) {
            reject(verdict, kTooLarge, 0, 4, length);
            return;
        }
        result = readBigEndian(data);
        break;
    case FENK_BOUNDARY_OP_BRAND:
        result = length == 4 && isMp4Brand(data);
        break;
    case FENK_BOUNDARY_OP_MP3:
        if (length < 4) {
            reject(verdict, kTooLarge, 0, 4, length);
            return;
        }
        result = isMp3FrameHeader(data);
        break;
    case FENK_BOUNDARY_OP_ID3:
        if (length < 10) {
            reject(verdict, kTooLarge, 0, 10, length);
            return;
        }
        result = id3TagSize(data);
        break;
    case FENK_BOUNDARY_OP_CONTAINS:
        if (!validRange(second, secondLength)) {
            reject(verdict, kInvalidArgument, 0, 0, secondLength);
            return;
        }
        result = containsFolded(data, length, second, secondLength);
        break;
    case FENK_BOUNDARY_OP_BASENAME:
        result = basenameOffset(data, length);
        break;
    case FENK_BOUNDARY_OP_DIGIT:
    case FENK_BOUNDARY_OP_CATALOG:
        if (classTable == nullptr) {
            reject(verdict, kInvalidArgument, 0, 0, kClassTableBytes);
            return;
        }
        if (op == FENK_BOUNDARY_OP_CATALOG) {
            result = isCatalogShape(data, length, classTable);
        } else {
            for (size_t i = 0; i < length && result == 0; ++i) {
                result = (classTable[data[i]] & FENK_BOUNDARY_CLASS_DIGIT) != 0;
            }
        }
        break;
    case FENK_BOUNDARY_OP_MP4:
        result = isMp4Family(data, length);
        break;
    default:
        reject(verdict, kInvalidContent, 0, 0, op);
        return;
    }
    *answer = result;
    accept(verdict);
}

void fenk_core_boundary_mutate(FenkPlaxVerdict* verdict, uint32_t op, uint8_t* data,
                               size_t length, uint64_t* newLength)
{
    if (verdict == nullptr) {
        return;
    }
    if (newLength == nullptr || !validRange(data, length)) {
        reject(verdict, kInvalidArgument, 0, 0, length);
        return;
    }
    if (op == FENK_BOUNDARY_OP_CONTROLS) {
        // A plain loop over bytes; the compiler vectorises it.
        for (size_t i = 0; i < length; ++i) {
            const uint8_t byte = data[i];
            data[i] = byte <= 0x20 || byte == 0x7F ? uint8_t{0x20} : byte;
        }
        *newLength = length;
    } else if (op == FENK_BOUNDARY_OP_SPACES) {
        size_t kept = 0;
        for (size_t i = 0; i < length; ++i) {
            if (data[i] == ' ' && kept > 0 && data[kept - 1] == ' ') {
                continue;
            }
            data[kept++] = data[i];
        }
        *newLength = kept;
    } else {
        reject(verdict, kInvalidContent, 0, 0, op);
        return;
    }
    accept(verdict);
}

void fenk_core_boundary_choice(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length,
                               const FenkPlaxTextView* options, size_t count, uint64_t* answer)
{
    if (verdict == nullptr) {
        return;
    }
    if (count >= kMaxOptionCount || answer == nullptr || (options == nullptr && count != 0)) {
        reject(verdict, kInvalidArgument, 0, 0, count);
        return;
    }
    if (!validRange(data, length)) {
        reject(verdict, kInvalidArgument, 0, 0, length);
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        if (!validRange(options[i].data, options[i].length)) {
            reject(verdict, kInvalidArgument, 0, 0, options[i].length);
            return;
        }
    }
    uint64_t result = 0;
    for (size_t i = 0; i < count && result == 0; ++i) {
        result = options[i].length == length &&
                 (length == 0 || std::memcmp(options[i].data, data, length) == 0);
    }
    *answer = result;
    accept(verdict);
}

int32_t fenk_core_boundary_int(int32_t value, int32_t low, int32_t high)
{
    const int32_t raised = value < low ? low : value;
    return raised > high ? high : raised;
}

double fenk_core_boundary_float(double value, double low, double high, double fallback)
{
    if (!std::isfinite(value)) {
        return fallback;
    }
    if (value < low) {
        return low;
    }
    return value < high ? value : high;
}

int32_t fenk_core_boundary_index(int32_t value, uint64_t count)
{
    constexpr uint64_t kLargestIndex = std::numeric_limits<int32_t>::max();
    uint64_t last = count == 0 ? 0 : count - 1;
    if (last > kLargestIndex) {
        last = kLargestIndex;
    }
    if (value < 0) {
        return 0;
    }
    return static_cast<uint64_t>(value) > last ? static_cast<int32_t>(last) : value;
}

double fenk_core_boundary_fraction(double value, double low, double high)
{
    const double quotient = (value - low) / (high - low);
    if (std::isnan(quotient)) {
        return quotient;
    }
    if (quotient < 0.0) {
        return 0.0;
    }
    return quotient > 1.0 ? 1.0 : quotient;
}

double fenk_core_boundary_throughput(uint64_t bytes, double milliseconds)
{
    if (!(milliseconds > 0.0)) {
        return 0.0;
    }
    return static_cast<double>(bytes) / (milliseconds / 1000.0);
}

uint64_t fenk_core_boundary_rounded(double value)
{
    // 2^64 exactly; every double at or above it saturates.
    constexpr double kTwoTo64 = 18446744073709551616.0;
    if (!std::isfinite(value) || !(value > 0.0)) {
        return 0;
    }
    const double nearest = std::round(value);
    if (nearest >= kTwoTo64) {
        return std::numeric_limits<uint64_t>::max();
    }
    return static_cast<uint64_t>(nearest);
}

uint8_t fenk_core_boundary_mask(uint8_t byte)
{
    return byte & 0x3F;
}

uint8_t fenk_core_boundary_expand(uint8_t byte)
{
    return static_cast<uint8_t>((byte & 0x0F) * 17);
}

} // extern "C"
