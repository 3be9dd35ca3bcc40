#include "core/text/unicode_fold.h"

#include "core/primitives/kernel_call.h"
#include "core/text/unicode_fold_kernel.h"
#include "core/text/unicode_tables.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace fenk::core {
namespace {

namespace fold = fenk_core_plax::unicode_fold;
namespace tables = fenk_core_plax::unicode_tables;

const char kKeyRejected[] = "Plax companion key rejected byte range";
const char kInvalidKeyView[] = "invalid Plax companion key view";

// No code point's key is more than three times its UTF-8 length (U+0390
// gives three two-byte code points); twice that leaves room without trusting
// a runaway length.
constexpr std::uint64_t kKeyGrowth = 6;

// The compiled copies of the tables need no initialisation.
const fold::Tables kCompiledTables{
    {tables::kCombiningClasses, {}}, {tables::kDecompositions, {}}, {tables::kFoldings, {}}};

struct KeyRelease {
    void operator()(FenkCompanionKey* key) const noexcept { fenk_core_companion_free(key); }
};

std::span<const std::uint8_t> spanOf(std::string_view text)
{
    return {detail::bytesOf(text), text.size()};
}

std::string textOf(const fold::Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

std::string companionNameKey(std::string_view name)
{
    FenkPlaxBytes view{};
    const std::unique_ptr<FenkCompanionKey, KeyRelease> key(
        fenk_core_companion_key(detail::bytesOf(name), name.size(), &view));
    if (!key) {
        throw std::invalid_argument(kKeyRejected);
    }
    if (view.length / kKeyGrowth > name.size() || (view.data == nullptr && view.length != 0)) {
        throw std::runtime_error(kInvalidKeyView);
    }
    return std::string(reinterpret_cast<const char*>(view.data), static_cast<std::size_t>(view.length));
}

std::string unicodeSimpleFold(std::string_view text)
{
    std::vector<std::uint32_t> items;
    fold::decode_items(spanOf(text), items);
    fold::fold_items(items, kCompiledTables);
    fold::Bytes out;
    out.reserve(text.size());
    fold::encode_items(items, out);
    return textOf(out);
}

std::string unicodeCanonicalDecompose(std::string_view text)
{
    std::vector<std::uint32_t> items;
    std::vector<std::uint32_t> decomposed;
    fold::decode_items(spanOf(text), items);
    fold::decompose_items(items, kCompiledTables, decomposed);
    fold::Bytes out;
    out.reserve(decomposed.size());
    fold::encode_items(decomposed, out);
    return textOf(out);
}

} // namespace fenk::core
