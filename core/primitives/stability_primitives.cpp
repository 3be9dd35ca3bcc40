#include "core/primitives/stability_primitives.h"

#include "core/primitives/kernel_call.h"
#include "core/primitives/stability_kernel.h"
#include "core/primitives/primitive_diagnostics.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace fenk::core::detail {
namespace {

constexpr std::uint64_t kLargestString = (std::uint64_t{1} << 63) - 1;

using CodecKernel = void (*)(FenkPlaxVerdict*, const std::uint8_t*, std::size_t, std::uint8_t*,
                             std::uint64_t, std::uint64_t*);

std::string runCodec(CodecKernel kernel, PrimitiveTarget target, std::string_view text)
{
    FenkPlaxVerdict verdict{};
    std::uint64_t needed = 0;
    kernel(&verdict, bytesOf(text), text.size(), nullptr, 0, &needed);
    if (verdict.reason != 0) {
        recordVerdict(target, verdict, text.size());
        throw std::length_error("Core byte encoding rejected");
    }
    if (needed > kLargestString) {
        recordPrimitiveFailure(target, static_cast<std::uint32_t>(PrimitiveReason::Overflow), 0,
                               text.size(), kLargestString, needed);
        throw std::length_error("Core byte encoding too large");
    }
    std::string out(static_cast<std::size_t>(needed), '\0');
    std::uint64_t written = 0;
    kernel(&verdict, bytesOf(text), text.size(), reinterpret_cast<std::uint8_t*>(out.data()),
           needed, &written);
    if (verdict.reason != 0) {
        recordVerdict(target, verdict, text.size());
        throw std::length_error("Core byte encoding capacity mismatch");
    }
    if (written != needed) {
        recordPrimitiveFailure(target, static_cast<std::uint32_t>(PrimitiveReason::CapacityMismatch),
                               0, text.size(), needed, written);
        throw std::length_error("Core byte encoding capacity mismatch");
    }
    return out;
}

} // namespace

std::optional<std::uint64_t> parseUnsignedToken(std::string_view text)
{
    FenkPlaxVerdict verdict{};
    std::uint64_t value = 0;
    fenk_core_parse_unsigned(&verdict, bytesOf(text), text.size(), &value);
    if (verdict.reason != 0) {
        recordVerdict(PrimitiveTarget::UnsignedToken, verdict, text.size());
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> parseSignedToken(std::string_view text)
{
    FenkPlaxVerdict verdict{};
    std::int64_t value = 0;
    fenk_core_parse_signed(&verdict, bytesOf(text), text.size(), &value);
    if (verdict.reason != 0) {
        recordVerdict(PrimitiveTarget::SignedToken, verdict, text.size());
        return std::nullopt;
    }
    return value;
}

std::optional<std::int32_t> parseCountToken(std::string_view text, int maximum)
{
    FenkPlaxVerdict verdict{};
    std::int32_t value = 0;
    fenk_core_parse_count(&verdict, bytesOf(text), text.size(), maximum, &value);
    if (verdict.reason != 0) {
        recordVerdict(PrimitiveTarget::CountToken, verdict, text.size());
        return std::nullopt;
    }
    return value;
}

std::optional<bool> parseBooleanToken(std::string_view text)
{
    FenkPlaxVerdict verdict{};
    bool value = false;
    fenk_core_parse_boolean(&verdict, bytesOf(text), text.size(), &value);
    if (verdict.reason != 0) {
        recordVerdict(PrimitiveTarget::BooleanToken, verdict, text.size());
        return std::nullopt;
    }
    return value;
}

bool splitTabFields(std::string_view text, std::span<ByteField> fields)
{
    const auto fail = [&](PrimitiveReason reason, std::uint64_t expected, std::uint64_t actual) {
        recordPrimitiveFailure(PrimitiveTarget::TabFields, static_cast<std::uint32_t>(reason), 0,
                               text.size(), expected, actual);
        return false;
    };
    if (fields.size() > kMaxTabFields) {
        return fail(PrimitiveReason::InvalidArgument, kMaxTabFields, fields.size());
    }
    std::array<ByteField, kMaxTabFields> local{};
    FenkPlaxVerdict verdict{};
    fenk_core_split_tabs(&verdict, bytesOf(text), text.size(), local.data(), fields.size());
    if (verdict.reason != 0) {
        recordVerdict(PrimitiveTarget::TabFields, verdict, text.size());
        return false;
    }
    // The kernel's answer is only trusted once its fields tile the text.
    std::uint64_t expectedStart = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const ByteField& field = local[i];
        if (field.offset != expectedStart || field.length > text.size() - field.offset) {
            return fail(PrimitiveReason::InvalidArgument, expectedStart, field.offset);
        }
        const std::uint64_t end = field.offset + field.length;
        const bool last = i + 1 == fields.size();
        if (last) {
            if (end != text.size()) {
                return fail(PrimitiveReason::Mismatch, text.size(), end);
            }
        } else {
            if (end >= text.size() || text[end] != '\t') {
                return fail(PrimitiveReason::Mismatch, text.size(), end);
            }
            expectedStart = end + 1;
        }
    }
    std::copy_n(local.begin(), fields.size(), fields.begin());
    return true;
}

std::string encodeCacheField(std::string_view text)
{
    return runCodec(fenk_core_cache_encode, PrimitiveTarget::CacheEncode, text);
}

std::string decodeCacheField(std::string_view text)
{
    return runCodec(fenk_core_cache_decode, PrimitiveTarget::CacheDecode, text);
}

std::string encodeJsonString(std::string_view text)
{
    return runCodec(fenk_core_json_encode, PrimitiveTarget::JsonEncode, text);
}

bool recordBudget(std::uint64_t used, std::uint64_t limit, int wanted, std::uint64_t recordBytes)
{
    FenkPlaxVerdict verdict{};
    fenk_core_record_budget(&verdict, used, limit, wanted, recordBytes);
    if (verdict.reason != 0) {
        recordVerdict(PrimitiveTarget::RecordBudget, verdict, 0);
        return false;
    }
    return true;
}

std::uint64_t saturatingSizeSum(std::uint64_t a, std::uint64_t b) noexcept
{
    return fenk_core_saturating_sum(a, b);
}

} // namespace fenk::core::detail
