#include "core/primitives/extended_kernel.h"

#include "core/primitives/verdict.h"

#include "core/primitives/abi_ranges.h"
#include "core/text/text_kernel.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

using fenk::kernels::kHalfRange;
using fenk::kernels::rangesOverlap;
using fenk::kernels::rangeWraps;
using fenk::kernels::recordUsable;

constexpr uint64_t kMax64 = std::numeric_limits<uint64_t>::max();

using namespace fenk::kernels::verdict;

bool isDigit(uint8_t byte)
{
    return byte >= '0' && byte <= '9';
}

// RFC 9110 token characters: letters, digits and "!#$%&'*+-.^_`|~".
struct TokenTable {
    bool allowed[256] = {};
    constexpr TokenTable()
    {
        for (int c = '0'; c <= '9'; ++c) {
            allowed[c] = true;
        }
        for (int c = 'a'; c <= 'z'; ++c) {
            allowed[c] = true;
            allowed[c - 32] = true;
        }
        for (const char c : "!#$%&'*+-.^_`|~") {
            if (c != 0) {
                allowed[static_cast<uint8_t>(c)] = true;
            }
        }
    }
};

constexpr TokenTable kTokenTable;

bool isTokenByte(uint8_t byte)
{
    return kTokenTable.allowed[byte];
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
    const uint8_t first = static_cast<uint8_t>(needle[0]);
    size_t at = from;
    while (at < length && length - at >= needleLength) {
        const void* hit = std::memchr(data + at, first, length - at - needleLength + 1);
        if (hit == nullptr) {
            return length;
        }
        at = static_cast<size_t>(static_cast<const uint8_t*>(hit) - data);
        if (std::memcmp(data + at, needle, needleLength) == 0) {
            return at;
        }
        ++at;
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

namespace {

constexpr uint64_t kMaxFrameDigits = 10;
constexpr char kDataPrefix[] = "FENK-DATA ";
constexpr size_t kDataPrefixBytes = sizeof kDataPrefix - 1;

constexpr uint64_t kMinSampleRate = 8000;
constexpr uint64_t kMaxSampleRate = 384000;
constexpr uint64_t kMaxChannels = 16;
constexpr uint64_t kMaxBytesPerSample = 8;
constexpr uint64_t kMaxFrameCount = 4294967295ULL;
// The hand-off never holds more than 2 s, 16 MiB or 255 blocks of audio, so
// a stalled consumer cannot make the decoder hoard memory.
constexpr uint64_t kMaxQueuedBytes = 16777216;
constexpr uint64_t kMaxQueuedMicroseconds = 2000000;
constexpr uint64_t kMaxQueuedBlocks = 256;

bool isControlSpace(uint8_t byte)
{
    return byte == ' ' || (byte >= 0x09 && byte <= 0x0D);
}

FenkPlaxLocalFrame localStatus(uint32_t status, uint32_t isData)
{
    return FenkPlaxLocalFrame{status, isData, 0, 0};
}

FenkPlaxLocalFrame admitLocal(const uint8_t* data, size_t length, uint64_t maximum)
{
    if (length > maximum) {
        return localStatus(2, 0);
    }
    const void* newline = length == 0 ? nullptr : std::memchr(data, '\n', length);
    if (newline == nullptr) {
        return localStatus(0, 0);
    }
    const size_t lineEnd = static_cast<size_t>(static_cast<const uint8_t*>(newline) - data);
    if (lineEnd >= kDataPrefixBytes && std::memcmp(data, kDataPrefix, kDataPrefixBytes) == 0) {
        const size_t digitCount = lineEnd - kDataPrefixBytes;
        if (digitCount < 1 || digitCount > kMaxFrameDigits) {
            return localStatus(3, 1);
        }
        uint64_t payload = 0;
        for (size_t i = kDataPrefixBytes; i < lineEnd; ++i) {
            if (!isDigit(data[i])) {
                return localStatus(3, 1);
            }
            payload = payload * 10 + (data[i] - '0');
        }
        // length <= maximum and the line feed lies inside, so this cannot wrap.
        if (payload < 1 || payload > maximum - lineEnd - 1) {
            return localStatus(3, 1);
        }
        const uint64_t total = lineEnd + 1 + payload;
        if (length < total) {
            return localStatus(0, 1);
        }
        if (length > total) {
            return localStatus(4, 1);
        }
        return FenkPlaxLocalFrame{1, 1, lineEnd + 1, payload};
    }
    size_t begin = 0;
    size_t end = lineEnd;
    while (begin < end && isControlSpace(data[begin])) {
        ++begin;
    }
    while (end > begin && isControlSpace(data[end - 1])) {
        --end;
    }
    return FenkPlaxLocalFrame{1, 0, begin, end - begin};
}

template <typename Sample, size_t Width>
Sample loadLittleEndian(const uint8_t* bytes)
{
    using Unsigned = std::make_unsigned_t<Sample>;
    Unsigned value = 0;
    for (size_t i = 0; i < Width; ++i) {
        value = static_cast<Unsigned>(value | static_cast<Unsigned>(Unsigned{bytes[i]} << (8 * i)));
    }
    return static_cast<Sample>(value);
}

} // namespace

namespace {

// A queue or rotation of 100000 items plus the head and one spare.
constexpr size_t kMaxOrderNodes = 100002;
constexpr size_t kMaxPartnerSlots = 4;
constexpr uint64_t kMaxArchiveNameBytes = 1024;
constexpr double kMaxArchiveMemberBytes = 536870912.0;
constexpr double kMaxCachedAudioBytes = 268435456.0;
constexpr double kMaxCachedGraphicsBytes = 67108864.0;
constexpr double kMaxCrc32 = 4294967295.0;

const FenkPlaxOrderNode* findNode(const FenkPlaxOrderNode* nodes, size_t count, int32_t id)
{
    size_t low = 0;
    size_t high = count;
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (nodes[mid].id < id) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low < count && nodes[low].id == id ? nodes + low : nullptr;
}

bool partnerSlotAdmitted(int32_t owner, const FenkPlaxPartnerFact& slot, uint32_t mode,
                         uint64_t nameLimit, bool& emptySeen)
{
    const bool known = (slot.flags & 1) != 0;
    const bool named = (slot.flags & 2) != 0;
    const int32_t id = slot.singerId;
    switch (mode) {
    case 0:
        return known && id > 0 && id != owner && slot.knownNameBytes <= nameLimit;
    case 1:
        return named && id >= 0 && slot.storedNameBytes <= nameLimit && (id == 0 || id != owner);
    case 2:
        if (id == 0) {
            emptySeen = true;
            return true;
        }
        return !emptySeen && known && id > 0 && id != owner;
    default:
        if (slot.storedNameBytes > nameLimit) {
            return false;
        }
        if (id == 0 && !named) {
            emptySeen = true;
            return true;
        }
        if (emptySeen) {
            return false;
        }
        return id == 0 || ((known || named) && id != owner);
    }
}

bool wholeNumberWithin(double value, double maximum)
{
    return std::isfinite(value) && value >= 0.0 && value <= maximum && std::floor(value) == value;
}

// The rules a stored member name must meet wherever it comes back from
// outside: the same shape the ZIP reader admits, so that a recovery
// document cannot carry a NUL byte or a "../" step into the session.
bool safeArchivePath(const uint8_t* name, uint64_t length)
{
    if (name[0] == '/') {
        return false;
    }
    if (std::memchr(name, 0, length) != nullptr || std::memchr(name, '\\', length) != nullptr ||
        std::memchr(name, ':', length) != nullptr) {
        return false;
    }
    if (fenk_core_plax::text::utf8_valid_prefix(name, length) != length) {
        return false;
    }
    // A trailing "/" ends the walk; every other component must be
    // non-empty, not end in a space or a dot, and hold no control byte.
    uint64_t start = 0;
    for (;;) {
        uint64_t end = start;
        while (end < length && name[end] != '/') {
            ++end;
        }
        if (end == start || name[end - 1] == ' ' || name[end - 1] == '.') {
            return false;
        }
        for (uint64_t i = start; i < end; ++i) {
            if (name[i] < 0x20 || name[i] == 0x7F) {
                return false;
            }
        }
        if (end == length || end + 1 == length) {
            break;
        }
        start = end + 1;
    }
    return true;
}

bool archiveMemberAdmitted(const FenkPlaxArchiveMember& member, uint32_t level)
{
    if (member.nameLength < 1 || member.nameLength > kMaxArchiveNameBytes ||
        member.name == nullptr || rangeWraps(member.name, member.nameLength)) {
        return false;
    }
    if ((level == 0 || level == 2) && std::memchr(member.name, 0, member.nameLength) != nullptr) {
        return false;
    }
    if (level == 2 &&
        fenk_core_plax::text::utf8_valid_prefix(member.name, member.nameLength) != member.nameLength) {
        return false;
    }
    if (level == 1 && !safeArchivePath(member.name, member.nameLength)) {
        return false;
    }
    if (!wholeNumberWithin(member.bytes, kMaxArchiveMemberBytes)) {
        return false;
    }
    if (level == 2 && !(member.bytes > 0.0)) {
        return false;
    }
    if (level >= 1 && (member.hasCrc32 == 0 || !wholeNumberWithin(member.crc32, kMaxCrc32))) {
        return false;
    }
    return true;
}

bool sameName(const FenkPlaxArchiveMember& a, const FenkPlaxArchiveMember& b)
{
    return a.nameLength == b.nameLength && std::memcmp(a.name, b.name, a.nameLength) == 0;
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

bool fenk_core_local_frame(const uint8_t* data, size_t length, uint64_t maximumBytes,
                           FenkPlaxLocalFrame* result)
{
    if (!recordUsable(result) || (data == nullptr && length != 0) || length >= kHalfRange ||
        (data != nullptr && rangeWraps(data, length)) ||
        rangesOverlap(result, sizeof *result, data, length)) {
        return false;
    }
    *result = admitLocal(data, length, maximumBytes);
    return true;
}

bool fenk_core_pcm_convert(const uint8_t* input, size_t inputLength, uint32_t format,
                           float* output, size_t sampleCount)
{
    if (format != 1 && format != 2 && format != 4) {
        return false;
    }
    if (sampleCount >= (uint64_t{1} << 62) || inputLength != sampleCount * format) {
        return false;
    }
    if (reinterpret_cast<uintptr_t>(output) % alignof(float) != 0) {
        return false;
    }
    if (sampleCount == 0) {
        return true;
    }
    if (input == nullptr || output == nullptr || rangeWraps(input, inputLength) ||
        rangeWraps(output, sampleCount * sizeof(float)) ||
        rangesOverlap(input, inputLength, output, sampleCount * sizeof(float))) {
        return false;
    }
    switch (format) {
    case 1:
        for (size_t i = 0; i < sampleCount; ++i) {
            output[i] = static_cast<float>((static_cast<double>(input[i]) - 128.0) * 0x1p-7);
        }
        break;
    case 2:
        for (size_t i = 0; i < sampleCount; ++i) {
            const int16_t value = loadLittleEndian<int16_t, 2>(input + 2 * i);
            output[i] = static_cast<float>(static_cast<double>(value) * 0x1p-15);
        }
        break;
    default:
        for (size_t i = 0; i < sampleCount; ++i) {
            const int32_t value = loadLittleEndian<int32_t, 4>(input + 4 * i);
            output[i] = static_cast<float>(static_cast<double>(value) * 0x1p-31);
        }
        break;
    }
    return true;
}

void fenk_core_pcm_block(FenkPlaxVerdict* verdict, const FenkPlaxPcmAdmission* a)
{
    if (verdict == nullptr) {
        return;
    }
    if (!recordUsable(a)) {
        reject(verdict, kInvalidArgument);
        return;
    }
    if (a->sampleRate < kMinSampleRate || a->sampleRate > kMaxSampleRate ||
        a->channelCount < 1 || a->channelCount > kMaxChannels || a->bytesPerSample < 1 ||
        a->bytesPerSample > kMaxBytesPerSample || a->frameCount > kMaxFrameCount || a->mode > 1 ||
        a->reserved != 0) {
        reject(verdict, kInvalidContent);
        return;
    }
    // At most 16 × 8 × (2^32 − 1): no overflow.
    if (a->byteCount != a->channelCount * a->bytesPerSample * a->frameCount) {
        reject(verdict, kOverflow);
        return;
    }
    if (a->mode == 1 &&
        (a->frameCount == 0 || a->queuedBlocks >= kMaxQueuedBlocks ||
         a->queuedBytes > kMaxQueuedBytes || a->byteCount > kMaxQueuedBytes - a->queuedBytes ||
         a->queuedMicroseconds > kMaxQueuedMicroseconds ||
         a->blockMicroseconds > kMaxQueuedMicroseconds - a->queuedMicroseconds)) {
        reject(verdict, kBudgetExceeded);
        return;
    }
    accept(verdict);
}

void fenk_core_audio_frames(FenkPlaxVerdict* verdict, uint64_t minimum, uint64_t maximum,
                            uint64_t* frameCount, double rate, double milliseconds)
{
    if (verdict == nullptr) {
        return;
    }
    if (!recordUsable(frameCount)) {
        reject(verdict, kInvalidArgument);
        return;
    }
    if (minimum > maximum || !std::isfinite(rate) || !(rate > 0.0) ||
        !std::isfinite(milliseconds) || milliseconds < 0.0) {
        reject(verdict, kInvalidContent);
        return;
    }
    const double frames = std::round(rate * milliseconds / 1000.0);
    if (frames >= static_cast<double>(maximum)) {
        *frameCount = maximum;
    } else if (frames <= static_cast<double>(minimum)) {
        *frameCount = minimum;
    } else {
        *frameCount = static_cast<uint64_t>(frames);
    }
    accept(verdict);
}

void fenk_core_order_graph(FenkPlaxVerdict* verdict, const FenkPlaxOrderNode* nodes, size_t count,
                           int32_t* order, size_t orderCapacity, uint8_t* flags, size_t flagsSize)
{
    if (verdict == nullptr) {
        return;
    }
    if (count == 0 || count > kMaxOrderNodes) {
        reject(verdict, kBudgetExceeded, 0, kMaxOrderNodes, count);
        return;
    }
    if (orderCapacity < count - 1 || flagsSize < count) {
        reject(verdict, kCapacityMismatch, 0, count, flagsSize);
        return;
    }
    const size_t orderBytes = orderCapacity * sizeof(int32_t);
    if (!recordUsable(nodes) || rangeWraps(nodes, count * sizeof *nodes) || flags == nullptr ||
        rangeWraps(flags, flagsSize) || (orderCapacity != 0 && !recordUsable(order)) ||
        (order != nullptr && rangeWraps(order, orderBytes)) ||
        rangesOverlap(nodes, count * sizeof *nodes, flags, flagsSize) ||
        rangesOverlap(nodes, count * sizeof *nodes, order, orderBytes) ||
        rangesOverlap(flags, flagsSize, order, orderBytes)) {
        reject(verdict, kInvalidArgument);
        return;
    }
    if (nodes[0].id != 0) {
        reject(verdict, kInvalidContent, 0);
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        if (nodes[i].next < 0 || (i > 0 && nodes[i].id <= nodes[i - 1].id)) {
            reject(verdict, kInvalidContent, i);
            return;
        }
        flags[i] = 0;
    }
    size_t met = 0;
    int32_t next = nodes[0].next;
    while (next != 0) {
        const FenkPlaxOrderNode* node = findNode(nodes, count, next);
        if (node == nullptr) {
            reject(verdict, kInvalidContent, met);
            return;
        }
        const size_t index = static_cast<size_t>(node - nodes);
        if (flags[index] != 0) {
            reject(verdict, kInvalidContent, met);
            return;
        }
        flags[index] = 1;
        order[met++] = node->id;
        next = node->next;
    }
    if (met != count - 1) {
        reject(verdict, kInvalidContent, 0, count - 1, met);
        return;
    }
    accept(verdict);
}

bool fenk_core_partners(int32_t ownerId, const FenkPlaxPartnerFact* slots, size_t count,
                        uint32_t mode, uint64_t nameLimit)
{
    if (count > kMaxPartnerSlots || mode > 3) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    if (!recordUsable(slots) || rangeWraps(slots, count * sizeof *slots)) {
        return false;
    }
    bool emptySeen = false;
    for (size_t i = 0; i < count; ++i) {
        if (!partnerSlotAdmitted(ownerId, slots[i], mode, nameLimit, emptySeen)) {
            return false;
        }
        for (size_t earlier = 0; slots[i].singerId != 0 && earlier < i; ++earlier) {
            if (slots[earlier].singerId == slots[i].singerId) {
                return false;
            }
        }
    }
    return true;
}

bool fenk_core_archive_identity(const uint8_t* path, size_t pathLength,
                                const FenkPlaxArchiveIdentity* identity, uint32_t level,
                                uint32_t wellFormed)
{
    if (wellFormed == 0 || level > 2 || pathLength >= kHalfRange ||
        (path == nullptr && pathLength != 0) || (path != nullptr && rangeWraps(path, pathLength)) ||
        !recordUsable(identity)) {
        return false;
    }
    if (level == 0) {
        if (pathLength < 4) {
            return false;
        }
        const uint8_t* ext = path + pathLength - 4;
        if (ext[0] != '.' || (ext[1] | 0x20) != 'z' || (ext[2] | 0x20) != 'i' ||
            (ext[3] | 0x20) != 'p') {
            return false;
        }
    }
    if (!archiveMemberAdmitted(identity->audio, level) ||
        !archiveMemberAdmitted(identity->graphics, level)) {
        return false;
    }
    if (sameName(identity->audio, identity->graphics)) {
        return false;
    }
    if (level == 2 &&
        (identity->audio.bytes > kMaxCachedAudioBytes ||
         identity->graphics.bytes > kMaxCachedGraphicsBytes)) {
        return false;
    }
    return true;
}

} // extern "C"
