#include "core/documents/generation_tsv_kernel.h"

#include "core/primitives/verdict.h"

#include "core/text/text_kernel.h"

#include <cstring>
#include <limits>
#include <string_view>

namespace {

constexpr uint64_t kMax64 = std::numeric_limits<uint64_t>::max();
constexpr uint64_t kHalfRange = uint64_t{1} << 63;
// A row holds at most six fields of 32 KiB plus separators; 1 MiB leaves room
// without letting one line exhaust the import's memory.
constexpr uint64_t kMaxRowBytes = 1048576;
constexpr uint64_t kMaxFieldBytes = 32768;
constexpr uint64_t kMaxOrdinal = 4294967295ULL;
// The importer never admits more rows than the library holds songs.
constexpr uint64_t kOrdinalLimit = 500000;
constexpr uint64_t kRowFields = 6;
constexpr uint64_t kMinRowFields = 5;

constexpr std::string_view kHeader6 = "ordinal\tmedia_rel\tcdg_rel\tartist\ttitle\tprovider";
constexpr std::string_view kHeader5 = "ordinal\tmedia_rel\tcdg_rel\tartist\ttitle";

using namespace fenk::kernels::verdict;

// UTF-8 validity first, then NUL bytes, each at the offset of the fault.
bool admitText(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length)
{
    const size_t valid = length == 0 ? 0 : fenk_core_plax::text::utf8_valid_prefix(data, length);
    if (valid != length) {
        reject(verdict, kInvalidContent, valid);
        return false;
    }
    const void* nul = length == 0 ? nullptr : std::memchr(data, 0, length);
    if (nul != nullptr) {
        reject(verdict, kInvalidContent, static_cast<const uint8_t*>(nul) - data);
        return false;
    }
    return true;
}

bool equals(const uint8_t* data, size_t length, std::string_view text)
{
    return length == text.size() && std::memcmp(data, text.data(), length) == 0;
}

// An optional "+" and one or more digits, at most 4294967295.
bool parseOrdinal(const uint8_t* data, size_t length, uint64_t* value)
{
    size_t i = 0;
    if (length > 0 && data[0] == '+') {
        i = 1;
    }
    if (i == length) {
        return false;
    }
    uint64_t result = 0;
    for (; i < length; ++i) {
        if (data[i] < '0' || data[i] > '9') {
            return false;
        }
        result = result * 10 + static_cast<uint64_t>(data[i] - '0');
        if (result > kMaxOrdinal) {
            return false;
        }
    }
    *value = result;
    return true;
}

bool rangesOverlap(uintptr_t a, uint64_t aLength, uintptr_t b, uint64_t bLength)
{
    return aLength != 0 && bLength != 0 && a < b + bLength && b < a + aLength;
}

// Walks the escaped field once; `emit` receives each decoded piece.
template <typename Emit>
void walkEscapes(const uint8_t* data, size_t length, Emit&& emit)
{
    for (size_t i = 0; i < length; ++i) {
        const uint8_t byte = data[i];
        if (byte != '\\' || i + 1 == length) {
            emit(&data[i], 1);
            continue;
        }
        const uint8_t next = data[i + 1];
        static const uint8_t kBackslash = '\\';
        static const uint8_t kLineFeed = '\n';
        static const uint8_t kReturn = '\r';
        static const uint8_t kTab = '\t';
        const uint8_t* single = next == '\\' ? &kBackslash
                                : next == 'n' ? &kLineFeed
                                : next == 'r' ? &kReturn
                                : next == 't' ? &kTab
                                              : nullptr;
        if (single != nullptr) {
            emit(single, 1);
        } else {
            // Unknown escapes keep both bytes, so paths holding a literal
            // backslash survive an indexer that did not escape them.
            emit(&data[i], 2);
        }
        ++i;
    }
}

} // namespace

extern "C" {

void fenk_core_track_header(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length,
                            uint64_t* columns)
{
    if (verdict == nullptr) {
        return;
    }
    if (columns == nullptr) {
        reject(verdict, kInvalidArgument);
        return;
    }
    if (length > kMaxRowBytes) {
        reject(verdict, kTooLarge, 0, kMaxRowBytes, length);
        return;
    }
    if (data == nullptr && length != 0) {
        reject(verdict, kInvalidArgument, 0, 0, length);
        return;
    }
    if (length == 0) {
        reject(verdict, kInvalidContent);
        return;
    }
    if (!admitText(verdict, data, length)) {
        return;
    }
    if (equals(data, length, kHeader6)) {
        *columns = 6;
    } else if (equals(data, length, kHeader5)) {
        *columns = 5;
    } else {
        reject(verdict, kInvalidContent);
        return;
    }
    accept(verdict);
}

void fenk_core_track_row(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length,
                         uint64_t expectedOrdinal, FenkPlaxByteField* fields,
                         uint64_t fieldCapacity, uint64_t* fieldCount)
{
    if (verdict == nullptr) {
        return;
    }
    if (fields == nullptr || fieldCount == nullptr || fieldCapacity < kRowFields) {
        reject(verdict, kCapacityMismatch, 0, kRowFields, fieldCapacity);
        return;
    }
    if (expectedOrdinal >= kOrdinalLimit) {
        reject(verdict, kBudgetExceeded, 0, kOrdinalLimit, expectedOrdinal);
        return;
    }
    if (length > kMaxRowBytes) {
        reject(verdict, kTooLarge, 0, kMaxRowBytes, length);
        return;
    }
    if (data == nullptr && length != 0) {
        reject(verdict, kInvalidArgument, 0, 0, length);
        return;
    }
    if (!admitText(verdict, data, length)) {
        return;
    }
    FenkPlaxByteField local[kRowFields] = {};
    uint64_t count = 0;
    uint64_t start = 0;
    for (uint64_t i = 0; i <= length; ++i) {
        if (i != length && data[i] != '\t') {
            continue;
        }
        const uint64_t fieldLength = i - start;
        if (fieldLength > kMaxFieldBytes) {
            reject(verdict, kTooLarge, start, kMaxFieldBytes, fieldLength);
            return;
        }
        local[count] = FenkPlaxByteField{start, fieldLength};
        ++count;
        if (i != length && count == kRowFields) {
            reject(verdict, kMismatch, i, kRowFields, kRowFields + 1);
            return;
        }
        start = i + 1;
    }
    if (count < kMinRowFields) {
        reject(verdict, kMismatch, 0, kMinRowFields, count);
        return;
    }
    uint64_t ordinal = 0;
    if (!parseOrdinal(data + local[0].offset, local[0].length, &ordinal)) {
        reject(verdict, kInvalidContent, 0, expectedOrdinal, kMax64);
        return;
    }
    if (ordinal != expectedOrdinal) {
        reject(verdict, kInvalidContent, 0, expectedOrdinal, ordinal);
        return;
    }
    if (local[1].length == 0) {
        reject(verdict, kEmpty, local[1].offset, 1, 0);
        return;
    }
    for (uint64_t i = 0; i < count; ++i) {
        fields[i] = local[i];
    }
    *fieldCount = count;
    accept(verdict);
}

void fenk_core_generation_decode(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length,
                                 uint8_t* destination, uint64_t capacity, uint64_t* written)
{
    if (verdict == nullptr) {
        return;
    }
    if (length > kMaxFieldBytes) {
        reject(verdict, kTooLarge, 0, kMaxFieldBytes, length);
        return;
    }
    const uintptr_t input = reinterpret_cast<uintptr_t>(data);
    const uintptr_t output = reinterpret_cast<uintptr_t>(destination);
    const uintptr_t slot = reinterpret_cast<uintptr_t>(written);
    const bool badSlot = written == nullptr || slot % alignof(uint64_t) != 0;
    const bool inputWraps = input > std::numeric_limits<uintptr_t>::max() - length;
    const bool badOutput = capacity >= kHalfRange || (destination == nullptr && capacity != 0) ||
                           output > std::numeric_limits<uintptr_t>::max() - capacity;
    if (badSlot || inputWraps || (data == nullptr && length != 0) || badOutput ||
        rangesOverlap(output, capacity, input, length) ||
        rangesOverlap(slot, sizeof(uint64_t), input, length) ||
        rangesOverlap(slot, sizeof(uint64_t), output, capacity)) {
        reject(verdict, kInvalidArgument);
        return;
    }
    if (length != 0 && (fenk_core_plax::text::utf8_valid_prefix(data, length) != length ||
                        std::memchr(data, 0, length) != nullptr)) {
        reject(verdict, kInvalidContent);
        return;
    }
    uint64_t size = 0;
    walkEscapes(data, length, [&](const uint8_t*, size_t pieceLength) { size += pieceLength; });
    if (destination != nullptr) {
        if (capacity < size) {
            reject(verdict, kCapacityMismatch, 0, size, capacity);
            return;
        }
        uint64_t position = 0;
        walkEscapes(data, length, [&](const uint8_t* piece, size_t pieceLength) {
            std::memcpy(destination + position, piece, pieceLength);
            position += pieceLength;
        });
    }
    *written = size;
    accept(verdict);
}

} // extern "C"
