#include "core/documents/export_text_kernel.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr uint64_t kRejected = std::numeric_limits<uint64_t>::max();
constexpr uint64_t kHalfRange = uint64_t{1} << 63;

enum CellMode { kGeneralCell = 0, kAdCell = 1 };

bool rejected(const uint8_t* data, uint64_t length)
{
    return length >= kHalfRange || (data == nullptr && length != 0);
}

bool wraps(const void* data, uint64_t length)
{
    return reinterpret_cast<uintptr_t>(data) > std::numeric_limits<uintptr_t>::max() - length;
}

bool overlaps(const uint8_t* a, uint64_t aLength, const uint8_t* b, uint64_t bLength)
{
    if (a == nullptr || b == nullptr || aLength == 0 || bLength == 0) {
        return false;
    }
    const uintptr_t aStart = reinterpret_cast<uintptr_t>(a);
    const uintptr_t bStart = reinterpret_cast<uintptr_t>(b);
    return aStart < bStart + bLength && bStart < aStart + aLength;
}

bool isFormulaStart(uint8_t byte)
{
    return byte == '+' || byte == '-' || byte == '=' || byte == '@';
}

bool startsFormulaAfterSpaces(const uint8_t* data, size_t length)
{
    size_t i = 0;
    while (i < length && data[i] == ' ') {
        ++i;
    }
    return i < length && isFormulaStart(data[i]);
}

uint64_t countQuotes(const uint8_t* data, size_t length)
{
    return length == 0 ? 0 : static_cast<uint64_t>(std::count(data, data + length, uint8_t{'"'}));
}

bool needsQuoting(const uint8_t* data, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        const uint8_t byte = data[i];
        if (byte == '\n' || byte == '\r' || byte == '"' || byte == ',') {
            return true;
        }
    }
    return false;
}

// The ad cell also neutralises a text that a spreadsheet would run after a
// tab or carriage return in its first byte, and, like the general cell, a
// formula after leading spaces.
bool adApostrophe(const uint8_t* data, size_t length)
{
    if (length == 0) {
        return false;
    }
    const uint8_t first = data[0];
    return first == '\t' || first == '\r' || isFormulaStart(first) ||
           startsFormulaAfterSpaces(data, length);
}

// The size of a cell: the text, plus one per double quote and the two
// enclosing quotes when quoted, plus the apostrophe. All-ones on overflow,
// which only an impossible length can cause.
uint64_t cellSize(uint64_t length, uint64_t quotes, bool quoted, bool apostrophe)
{
    if (!quoted) {
        return length + (apostrophe ? 1 : 0);
    }
    const uint64_t extra = quotes + 2 + (apostrophe ? 1 : 0);
    return length > kRejected - 1 - extra ? kRejected : length + extra;
}

// Shared writer of both cells; the caller has checked the capacity.
uint64_t csv_write_mode(const uint8_t* data, size_t length, uint8_t* output, CellMode mode,
                        bool apostrophe)
{
    const bool quoted = mode == kAdCell || needsQuoting(data, length);
    uint64_t w = 0;
    if (quoted) {
        output[w++] = '"';
    }
    if (apostrophe) {
        output[w++] = '\'';
    }
    for (size_t i = 0; i < length; ++i) {
        output[w++] = data[i];
        if (quoted && data[i] == '"') {
            output[w++] = '"';
        }
    }
    if (quoted) {
        output[w++] = '"';
    }
    return w;
}

} // namespace

extern "C" {

uint32_t fenk_core_formula_prefix(const uint8_t* data, size_t length)
{
    if (rejected(data, length)) {
        return FENK_FORMULA_REJECTED;
    }
    return startsFormulaAfterSpaces(data, length) ? FENK_FORMULA_PREFIX : FENK_FORMULA_KEEP;
}

uint64_t fenk_core_csv_size(const uint8_t* data, size_t length)
{
    if (rejected(data, length)) {
        return kRejected;
    }
    const bool quoted = needsQuoting(data, length);
    return cellSize(length, quoted ? countQuotes(data, length) : 0, quoted, false);
}

uint64_t fenk_core_csv_write(const uint8_t* data, size_t length, uint8_t* output,
                             uint64_t capacity)
{
    if (rejected(data, length) || capacity >= kHalfRange || (output == nullptr && capacity != 0) ||
        wraps(data, length) || wraps(output, capacity) || overlaps(data, length, output, capacity)) {
        return kRejected;
    }
    const uint64_t size = fenk_core_csv_size(data, length);
    if (size == kRejected || capacity < size) {
        return kRejected;
    }
    if (size == 0) {
        return 0;
    }
    return csv_write_mode(data, length, output, kGeneralCell, false);
}

uint64_t fenk_core_ad_csv(const uint8_t* data, size_t length, uint8_t* output, uint64_t capacity)
{
    if (rejected(data, length) || wraps(data, length) || capacity >= kHalfRange ||
        (output == nullptr && capacity != 0) || wraps(output, capacity) ||
        overlaps(data, length, output, capacity)) {
        return kRejected;
    }
    const bool apostrophe = adApostrophe(data, length);
    const uint64_t size = cellSize(length, countQuotes(data, length), true, apostrophe);
    if (size == kRejected) {
        return kRejected;
    }
    if (output == nullptr) {
        return size;
    }
    if (capacity < size) {
        return kRejected;
    }
    return csv_write_mode(data, length, output, kAdCell, apostrophe);
}

} // extern "C"
