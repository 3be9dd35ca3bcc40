#include "core/media/provider_kernel.h"

#include "core/text/text_kernel.h"
#include "core/primitives/verdict.h"

#include <cstring>

namespace fenk_core_plax::provider {
namespace {

using namespace fenk::kernels::verdict;

std::uint32_t decodeAt(std::string_view text, std::size_t at, std::size_t* length) noexcept
{
    const auto lead = static_cast<std::uint8_t>(text[at]);
    std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (n > text.size() - at) {
        n = 1;
    }
    std::uint32_t c = n == 1 ? lead : n == 2 ? (lead & 0x1F) : n == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (std::size_t i = 1; i < n; ++i) {
        c = (c << 6) | (static_cast<std::uint8_t>(text[at + i]) & 0x3F);
    }
    *length = n;
    return c;
}

// Offset of the code point that ends just before `end`.
std::size_t previousStart(std::string_view text, std::size_t end) noexcept
{
    std::size_t at = end - 1;
    while (at > 0 && (static_cast<std::uint8_t>(text[at]) & 0xC0) == 0x80) {
        --at;
    }
    return at;
}

struct Range {
    std::size_t offset;
    std::size_t length;
};

// Trims White_Space code points at both ends of valid UTF-8.
Range trimmed(std::string_view text, std::size_t offset, std::size_t length) noexcept
{
    std::size_t begin = offset;
    std::size_t end = offset + length;
    while (begin < end) {
        std::size_t n = 0;
        if (!fenk_core_plax::text::is_white_space(decodeAt(text.substr(0, end), begin, &n))) {
            break;
        }
        begin += n;
    }
    while (end > begin) {
        const std::size_t start = previousStart(text, end);
        std::size_t n = 0;
        if (!fenk_core_plax::text::is_white_space(decodeAt(text.substr(0, end), start, &n))) {
            break;
        }
        end = start;
    }
    return {begin, end - begin};
}

bool inputChecks(FenkPlaxVerdict* verdict, const std::uint8_t* input, std::size_t length) noexcept
{
    if (length > kMaxInputBytes) {
        reject(verdict, kTooLarge, 0, kMaxInputBytes, length);
        return false;
    }
    if (length != 0 && input == nullptr) {
        reject(verdict, kInvalidArgument, 0, 0, length);
        return false;
    }
    if (length != 0 && fenk_core_plax::text::utf8_valid_prefix(input, length) != length) {
        reject(verdict, kInvalidContent);
        return false;
    }
    return true;
}

std::string_view viewOf(const std::uint8_t* data, std::size_t length) noexcept
{
    return length == 0 ? std::string_view{} : std::string_view(reinterpret_cast<const char*>(data), length);
}

} // namespace

std::size_t normalize(std::string_view text, std::uint8_t* out) noexcept
{
    const Range kept = trimmed(text, 0, text.size());
    if (kept.length == 0 || kept.length > kMaxCodeBytes) {
        return 0;
    }
    for (std::size_t i = 0; i < kept.length; ++i) {
        const auto c = static_cast<std::uint8_t>(text[kept.offset + i]);
        const bool digit = c >= '0' && c <= '9';
        const bool upper = c >= 'A' && c <= 'Z';
        const bool lower = c >= 'a' && c <= 'z';
        if (!digit && !upper && !lower) {
            return 0;
        }
        out[i] = lower ? static_cast<std::uint8_t>(c - 0x20) : c;
    }
    return kept.length;
}

bool text(FenkPlaxVerdict* verdict, const FenkPlaxTextView& view) noexcept
{
    if (view.length > kMaxInputBytes) {
        reject(verdict, kTooLarge, 0, kMaxInputBytes, view.length);
        return false;
    }
    return inputChecks(verdict, view.data, static_cast<std::size_t>(view.length));
}

} // namespace fenk_core_plax::provider

using namespace fenk_core_plax::provider;

extern "C" FenkPlaxVerdict* fenk_core_provider_code(FenkPlaxVerdict* verdict, const uint8_t* input,
                                                    size_t inputLength, uint8_t* code,
                                                    size_t codeCapacity, size_t* codeLength)
{
    if (verdict == nullptr) {
        return nullptr;
    }
    *verdict = FenkPlaxVerdict{};
    if (!inputChecks(verdict, input, inputLength)) {
        return verdict;
    }
    std::uint8_t normal[kMaxCodeBytes] = {};
    const std::size_t length = normalize(viewOf(input, inputLength), normal);
    if (codeLength == nullptr) {
        reject(verdict, kInvalidArgument);
        return verdict;
    }
    if (codeCapacity < length) {
        reject(verdict, kCapacityMismatch, 0, length, codeCapacity);
        return verdict;
    }
    if (code == nullptr && length != 0) {
        reject(verdict, kInvalidArgument);
        return verdict;
    }
    if (length != 0) {
        std::memcpy(code, normal, length);
    }
    *codeLength = length;
    return verdict;
}

extern "C" FenkPlaxVerdict* fenk_core_provider_filename(FenkPlaxVerdict* verdict, const uint8_t* input,
                                                        size_t inputLength, const FenkPlaxTextView* codes,
                                                        size_t codeCount, size_t* remainingOffset,
                                                        size_t* remainingLength, uint8_t* code,
                                                        size_t codeCapacity, size_t* codeLength)
{
    if (verdict == nullptr) {
        return nullptr;
    }
    *verdict = FenkPlaxVerdict{};
    if (remainingOffset == nullptr || remainingLength == nullptr || codeLength == nullptr ||
        codeCount > kMaxCatalogCodes || (codes == nullptr && codeCount != 0)) {
        reject(verdict, kInvalidArgument);
        return verdict;
    }
    if (!inputChecks(verdict, input, inputLength)) {
        return verdict;
    }
    const std::string_view stem = viewOf(input, inputLength);
    const Range w = trimmed(stem, 0, stem.size());
    const std::string_view word = stem.substr(w.offset, w.length);

    // The split: a single bracket group that opens or closes the name and
    // holds a catalogue code in normal form.
    std::uint8_t normal[kMaxCodeBytes] = {};
    std::size_t normalLength = 0;
    Range rest{};
    bool split = false;
    const std::size_t open = word.find('[');
    const std::size_t close = word.find(']');
    if (open != std::string_view::npos && close != std::string_view::npos && open < close &&
        word.find('[', open + 1) == std::string_view::npos &&
        word.find(']', close + 1) == std::string_view::npos &&
        (open == 0 || close == word.size() - 1)) {
        const std::size_t innerOffset = w.offset + open + 1;
        const std::size_t innerLength = close - open - 1;
        const Range inner = trimmed(stem, innerOffset, innerLength);
        if (inner.offset == innerOffset && inner.length == innerLength) {
            normalLength = normalize(stem.substr(innerOffset, innerLength), normal);
        }
        if (normalLength != 0) {
            bool known = false;
            for (std::size_t i = 0; i < codeCount; ++i) {
                if (!text(verdict, codes[i])) {
                    return verdict;
                }
                if (!known && codes[i].length == normalLength &&
                    std::memcmp(codes[i].data, normal, normalLength) == 0) {
                    known = true;
                }
            }
            if (known) {
                rest = open == 0 ? trimmed(stem, w.offset + close + 1, word.size() - close - 1)
                                 : trimmed(stem, w.offset, open);
                split = rest.length != 0;
            }
        }
    }

    if (!split) {
        *remainingOffset = w.offset;
        *remainingLength = w.length;
        *codeLength = 0;
        return verdict;
    }
    if (codeCapacity < normalLength) {
        reject(verdict, kCapacityMismatch, 0, normalLength, codeCapacity);
        return verdict;
    }
    if (code == nullptr) {
        reject(verdict, kInvalidArgument);
        return verdict;
    }
    std::memcpy(code, normal, normalLength);
    *remainingOffset = rest.offset;
    *remainingLength = rest.length;
    *codeLength = normalLength;
    return verdict;
}
