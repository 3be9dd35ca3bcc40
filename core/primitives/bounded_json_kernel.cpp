#include "core/primitives/bounded_json_kernel.h"

#include "core/primitives/verdict.h"

#include "core/primitives/abi_ranges.h"
#include "core/text/text_kernel.h"

#include <cmath>
#include <cstring>

namespace fenk::kernels::bounded_json {
namespace {

using namespace fenk::kernels::verdict;

bool isWhitespace(uint8_t byte)
{
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

int hexValue(uint8_t byte)
{
    if (byte >= '0' && byte <= '9') {
        return byte - '0';
    }
    if (byte >= 'a' && byte <= 'f') {
        return byte - 'a' + 10;
    }
    if (byte >= 'A' && byte <= 'F') {
        return byte - 'A' + 10;
    }
    return -1;
}

size_t encodeUtf8(uint32_t codePoint, uint8_t* out)
{
    if (codePoint < 0x80) {
        out[0] = static_cast<uint8_t>(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        out[0] = static_cast<uint8_t>(0xC0 | (codePoint >> 6));
        out[1] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000) {
        out[0] = static_cast<uint8_t>(0xE0 | (codePoint >> 12));
        out[1] = static_cast<uint8_t>(0x80 | ((codePoint >> 6) & 0x3F));
        out[2] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
        return 3;
    }
    out[0] = static_cast<uint8_t>(0xF0 | (codePoint >> 18));
    out[1] = static_cast<uint8_t>(0x80 | ((codePoint >> 12) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | ((codePoint >> 6) & 0x3F));
    out[3] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
    return 4;
}

// A sink that ignores decoded bytes: validation only.
struct Discard {
    void operator()(const uint8_t*, size_t) const {}
};

// One pass over the grammar. Every string is validated and decoded by the
// same routine, so sizing, filling and key matching can never disagree.
class Reader {
public:
    Reader(const uint8_t* data, size_t length) : m_data(data), m_length(length) {}

    size_t position() const { return m_pos; }
    void seek(size_t pos) { m_pos = pos; }
    const FenkPlaxVerdict& failure() const { return m_failure; }

    void skipWhitespace()
    {
        while (m_pos < m_length && isWhitespace(m_data[m_pos])) {
            ++m_pos;
        }
    }

    bool at(uint8_t byte) const { return m_pos < m_length && m_data[m_pos] == byte; }

    bool fail(size_t offset)
    {
        m_failure = FenkPlaxVerdict{kInvalidContent, offset, 0, 0};
        return false;
    }

    // At a quote: validates the literal, hands each decoded piece to `sink`
    // and stops after the closing quote.
    template <typename Sink>
    bool string(Sink&& sink)
    {
        ++m_pos;
        size_t run = m_pos;
        while (m_pos < m_length) {
            const uint8_t byte = m_data[m_pos];
            if (byte == '"') {
                sink(m_data + run, m_pos - run);
                ++m_pos;
                return true;
            }
            if (byte < 0x20) {
                return fail(m_pos);
            }
            if (byte != '\\') {
                ++m_pos;
                continue;
            }
            sink(m_data + run, m_pos - run);
            if (!escape(sink)) {
                return false;
            }
            run = m_pos;
        }
        return fail(m_length);
    }

    bool value(uint32_t depth)
    {
        if (depth > kMaxDepth) {
            m_failure = FenkPlaxVerdict{kTooLarge, m_pos, kMaxDepth, depth};
            return false;
        }
        if (m_pos >= m_length) {
            return fail(m_length);
        }
        switch (m_data[m_pos]) {
        case '{':
            return object(depth, [](size_t, size_t, size_t, size_t) { return true; });
        case '[':
            return array(depth);
        case '"':
            return string(Discard{});
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            return number();
        }
    }

    // At "{": each member is handed to onMember(keyStart, keyEnd,
    // valueStart, valueEnd), which returns false after failing the reader.
    template <typename OnMember>
    bool object(uint32_t depth, OnMember&& onMember)
    {
        ++m_pos;
        skipWhitespace();
        if (at('}')) {
            ++m_pos;
            return true;
        }
        for (;;) {
            if (!at('"')) {
                return fail(m_pos);
            }
            const size_t keyStart = m_pos;
            if (!string(Discard{})) {
                return false;
            }
            const size_t keyEnd = m_pos;
            skipWhitespace();
            if (!at(':')) {
                return fail(m_pos);
            }
            ++m_pos;
            skipWhitespace();
            const size_t valueStart = m_pos;
            if (!value(depth + 1)) {
                return false;
            }
            if (!onMember(keyStart, keyEnd, valueStart, m_pos)) {
                return false;
            }
            skipWhitespace();
            if (at(',')) {
                ++m_pos;
                skipWhitespace();
                continue;
            }
            if (at('}')) {
                ++m_pos;
                return true;
            }
            return fail(m_pos);
        }
    }

private:
    template <typename Sink>
    bool escape(Sink& sink)
    {
        const size_t start = m_pos;
        if (m_length - m_pos < 2) {
            return fail(m_length);
        }
        uint8_t simple = 0;
        switch (m_data[m_pos + 1]) {
        case '"': simple = '"'; break;
        case '\\': simple = '\\'; break;
        case '/': simple = '/'; break;
        case 'b': simple = 0x08; break;
        case 'f': simple = 0x0C; break;
        case 'n': simple = 0x0A; break;
        case 'r': simple = 0x0D; break;
        case 't': simple = 0x09; break;
        case 'u': break;
        default: return fail(m_pos + 1);
        }
        if (simple != 0) {
            sink(&simple, 1);
            m_pos += 2;
            return true;
        }
        uint32_t codePoint = 0;
        if (!hex4(m_pos + 2, codePoint)) {
            return false;
        }
        m_pos += 6;
        if (codePoint >= 0xDC00 && codePoint <= 0xDFFF) {
            return fail(start);
        }
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
            if (m_length - m_pos < 2 || m_data[m_pos] != '\\' || m_data[m_pos + 1] != 'u') {
                return fail(m_pos);
            }
            uint32_t low = 0;
            if (!hex4(m_pos + 2, low)) {
                return false;
            }
            if (low < 0xDC00 || low > 0xDFFF) {
                return fail(m_pos);
            }
            m_pos += 6;
            codePoint = 0x10000 + (codePoint - 0xD800) * 0x400 + (low - 0xDC00);
        }
        uint8_t encoded[4];
        sink(encoded, encodeUtf8(codePoint, encoded));
        return true;
    }

    bool hex4(size_t from, uint32_t& out)
    {
        uint32_t result = 0;
        for (size_t i = from; i < from + 4; ++i) {
            if (i >= m_length) {
                return fail(m_length);
            }
            const int digit = hexValue(m_data[i]);
            if (digit < 0) {
                return fail(i);
            }
            result = result * 16 + static_cast<uint32_t>(digit);
        }
        out = result;
        return true;
    }

    bool literal(const char* word)
    {
        const size_t size = std::strlen(word);
        for (size_t i = 0; i < size; ++i) {
            if (m_pos >= m_length || m_data[m_pos] != static_cast<uint8_t>(word[i])) {
                return fail(m_pos);
            }
            ++m_pos;
        }
        return true;
    }

    bool digits()
    {
        if (m_pos >= m_length || m_data[m_pos] < '0' || m_data[m_pos] > '9') {
            return fail(m_pos);
        }
        while (m_pos < m_length && m_data[m_pos] >= '0' && m_data[m_pos] <= '9') {
            ++m_pos;
        }
        return true;
    }

    bool number()
    {
        if (at('-')) {
            ++m_pos;
        }
        if (at('0')) {
            ++m_pos;
        } else if (!digits()) {
            return false;
        }
        if (at('.')) {
            ++m_pos;
            if (!digits()) {
                return false;
            }
        }
        if (at('e') || at('E')) {
            ++m_pos;
            if (at('+') || at('-')) {
                ++m_pos;
            }
            if (!digits()) {
                return false;
            }
        }
        return true;
    }

    bool array(uint32_t depth)
    {
        ++m_pos;
        skipWhitespace();
        if (at(']')) {
            ++m_pos;
            return true;
        }
        for (;;) {
            if (!value(depth + 1)) {
                return false;
            }
            skipWhitespace();
            if (at(',')) {
                ++m_pos;
                skipWhitespace();
                continue;
            }
            if (at(']')) {
                ++m_pos;
                return true;
            }
            return fail(m_pos);
        }
    }

    const uint8_t* m_data;
    size_t m_length;
    size_t m_pos = 0;
    FenkPlaxVerdict m_failure{};
};

// Compares decoded key pieces with a name without allocating.
struct KeyMatcher {
    const uint8_t* name;
    size_t nameLength;
    size_t matched = 0;
    bool equal = true;

    void operator()(const uint8_t* piece, size_t size)
    {
        if (!equal) {
            return;
        }
        if (size > nameLength - matched || std::memcmp(piece, name + matched, size) != 0) {
            equal = false;
            return;
        }
        matched += size;
    }

    bool matches() const { return equal && matched == nameLength; }
};

bool keyEquals(const uint8_t* data, size_t keyStart, size_t keyEnd, const uint8_t* name,
               size_t nameLength)
{
    Reader key(data, keyEnd);
    key.seek(keyStart);
    KeyMatcher matcher{name, nameLength};
    return key.string(matcher) && matcher.matches();
}

// The common prefix of member lookup and collection: UTF-8, the opening
// brace, the object. Returns false with the verdict written on a fault;
// `trailingReason` is what bytes after the closing brace give.
template <typename OnMember>
bool readObject(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length,
                uint32_t trailingReason, OnMember&& onMember)
{
    const size_t invalid = fenk_core_plax::text::utf8_valid_prefix(data, length);
    if (invalid != length) {
        reject(verdict, kInvalidContent, invalid);
        return false;
    }
    Reader reader(data, length);
    reader.skipWhitespace();
    if (!reader.at('{')) {
        reject(verdict, kInvalidContent, reader.position());
        return false;
    }
    if (!reader.object(0, onMember)) {
        *verdict = reader.failure();
        return false;
    }
    reader.skipWhitespace();
    if (reader.position() != length) {
        if (trailingReason == kInvalidByte) {
            reject(verdict, kInvalidByte, reader.position(), length, reader.position());
        } else {
            reject(verdict, trailingReason, reader.position());
        }
        return false;
    }
    return true;
}

} // namespace

void collectMembers(FenkPlaxVerdict* verdict, std::string_view object,
                    std::span<const std::string_view> wanted, std::span<MemberSpan> spans)
{
    if (verdict == nullptr) {
        return;
    }
    if (spans.size() != wanted.size()) {
        reject(verdict, kInvalidArgument, 0, wanted.size(), spans.size());
        return;
    }
    if (object.size() > kMaxTextBytes) {
        reject(verdict, kTooLarge, 0, kMaxTextBytes, object.size());
        return;
    }
    for (const std::string_view name : wanted) {
        if (name.size() > kMaxTextBytes) {
            reject(verdict, kTooLarge, 0, kMaxTextBytes, name.size());
            return;
        }
    }
    const auto* data = reinterpret_cast<const uint8_t*>(object.data());
    for (MemberSpan& span : spans) {
        span = MemberSpan{};
    }
    const bool ok = readObject(verdict, data, object.size(), kInvalidContent,
                               [&](size_t keyStart, size_t keyEnd, size_t valueStart,
                                   size_t valueEnd) {
                                   for (size_t i = 0; i < wanted.size(); ++i) {
                                       const auto* name =
                                           reinterpret_cast<const uint8_t*>(wanted[i].data());
                                       if (keyEquals(data, keyStart, keyEnd, name,
                                                     wanted[i].size())) {
                                           spans[i] = MemberSpan{true, keyStart, keyEnd - keyStart,
                                                                 valueStart, valueEnd - valueStart};
                                       }
                                   }
                                   return true;
                               });
    if (!ok) {
        for (MemberSpan& span : spans) {
            span = MemberSpan{};
        }
        return;
    }
    accept(verdict);
}

bool decodeStringToken(std::string_view token, std::uint8_t* destination, std::size_t* written)
{
    if (token.size() < 2 || token.front() != '"' || destination == nullptr || written == nullptr) {
        return false;
    }
    Reader reader(reinterpret_cast<const uint8_t*>(token.data()), token.size());
    size_t size = 0;
    const bool ok = reader.string([&](const uint8_t* piece, size_t pieceSize) {
        std::memcpy(destination + size, piece, pieceSize);
        size += pieceSize;
    });
    if (!ok || reader.position() != token.size()) {
        return false;
    }
    *written = size;
    return true;
}

} // namespace fenk::kernels::bounded_json

using namespace fenk::kernels::bounded_json;

extern "C" {

void fenk_core_json_member(FenkPlaxVerdict* verdict, const uint8_t* object, size_t objectLength,
                           const uint8_t* name, size_t nameLength, size_t* valueOffset,
                           size_t* valueLength)
{
    if (verdict == nullptr) {
        return;
    }
    if (valueOffset == nullptr || valueLength == nullptr) {
        reject(verdict, kInvalidArgument);
        return;
    }
    if (objectLength > kMaxTextBytes) {
        reject(verdict, kTooLarge, 0, kMaxTextBytes, objectLength);
        return;
    }
    if (object == nullptr && objectLength != 0) {
        reject(verdict, kInvalidArgument, 0, 0, objectLength);
        return;
    }
    if (nameLength > kMaxTextBytes) {
        reject(verdict, kTooLarge, 0, kMaxTextBytes, nameLength);
        return;
    }
    if (name == nullptr && nameLength != 0) {
        reject(verdict, kInvalidArgument, 0, 0, nameLength);
        return;
    }
    bool found = false;
    size_t offset = 0;
    size_t length = 0;
    const bool ok = readObject(verdict, object, objectLength, kInvalidByte,
                               [&](size_t keyStart, size_t keyEnd, size_t valueStart,
                                   size_t valueEnd) {
                                   if (keyEquals(object, keyStart, keyEnd, name, nameLength)) {
                                       found = true;
                                       offset = valueStart;
                                       length = valueEnd - valueStart;
                                   }
                                   return true;
                               });
    if (!ok) {
        return;
    }
    if (!found) {
        reject(verdict, kEmpty);
        return;
    }
    *valueOffset = offset;
    *valueLength = length;
    accept(verdict);
}

void fenk_core_json_string(FenkPlaxVerdict* verdict, const uint8_t* literal, size_t literalLength,
                           uint8_t* destination, uint64_t capacity, uint64_t* written)
{
    if (verdict == nullptr) {
        return;
    }
    if (written == nullptr || capacity >= fenk::kernels::kHalfRange ||
        (destination == nullptr && capacity != 0)) {
        reject(verdict, kInvalidArgument, 0, 0, capacity);
        return;
    }
    if (literalLength > kMaxTextBytes) {
        reject(verdict, kTooLarge, 0, kMaxTextBytes, literalLength);
        return;
    }
    if (literal == nullptr && literalLength != 0) {
        reject(verdict, kInvalidArgument, 0, 0, literalLength);
        return;
    }
    const size_t invalid = fenk_core_plax::text::utf8_valid_prefix(literal, literalLength);
    if (invalid != literalLength) {
        reject(verdict, kInvalidContent, invalid);
        return;
    }
    if (literalLength == 0 || literal[0] != '"') {
        reject(verdict, kInvalidContent, 0);
        return;
    }
    Reader sizing(literal, literalLength);
    uint64_t size = 0;
    if (!sizing.string([&](const uint8_t*, size_t pieceSize) { size += pieceSize; })) {
        *verdict = sizing.failure();
        return;
    }
    if (sizing.position() != literalLength) {
        reject(verdict, kInvalidByte, sizing.position(), literalLength, sizing.position());
        return;
    }
    if (destination != nullptr) {
        if (capacity < size) {
            reject(verdict, kCapacityMismatch, 0, size, capacity);
            return;
        }
        if (fenk::kernels::rangesOverlap(destination, capacity, literal, literalLength)) {
            reject(verdict, kInvalidArgument, 0, 0, capacity);
            return;
        }
        Reader filling(literal, literalLength);
        uint64_t position = 0;
        filling.string([&](const uint8_t* piece, size_t pieceSize) {
            std::memcpy(destination + position, piece, pieceSize);
            position += pieceSize;
        });
    }
    *written = size;
    accept(verdict);
}

void fenk_core_command_bytes(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length,
                             uint64_t limit)
{
    if (verdict == nullptr) {
        return;
    }
    if (length >= fenk::kernels::kHalfRange || (data == nullptr && length != 0)) {
        reject(verdict, kInvalidArgument, 0, 0, length);
        return;
    }
    if (length > limit) {
        reject(verdict, kTooLarge, 0, limit, length);
        return;
    }
    if (length != 0) {
        const void* nul = std::memchr(data, 0, length);
        if (nul != nullptr) {
            reject(verdict, kInvalidContent, static_cast<const uint8_t*>(nul) - data);
            return;
        }
    }
    accept(verdict);
}

void fenk_core_finite_number(FenkPlaxVerdict* verdict, uint64_t textLength, uint64_t consumed,
                             double value)
{
    if (verdict == nullptr) {
        return;
    }
    if (consumed > textLength) {
        reject(verdict, kInvalidArgument, textLength, textLength, consumed);
    } else if (consumed == 0) {
        reject(verdict, kEmpty, 0, 1, 0);
    } else if (consumed < textLength) {
        reject(verdict, kInvalidByte, consumed, textLength, consumed);
    } else if (!std::isfinite(value)) {
        reject(verdict, kInvalidContent);
    } else {
        accept(verdict);
    }
}

} // extern "C"
