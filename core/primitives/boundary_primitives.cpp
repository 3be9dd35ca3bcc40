#include "core/primitives/boundary_primitives.h"

#include "core/primitives/kernel_call.h"
#include "core/primitives/boundary_kernel.h"
#include "core/primitives/primitive_diagnostics.h"

#include <array>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace fenk::core::detail::boundary {
namespace {

constexpr const char* kAdmissionFailed = "Plax boundary admission failed";

constexpr std::uint64_t kLargestId3Size = 268435465;
constexpr std::uint64_t kLargestIndex = 2147483647;

[[noreturn]] void fail(std::uint32_t op, std::uint32_t reason, std::uint64_t offset,
                       std::uint64_t length, std::uint64_t expected, std::uint64_t actual)
{
    recordPrimitiveFailure(static_cast<PrimitiveTarget>(op), reason, offset, length, expected,
                           actual);
    throw std::length_error(kAdmissionFailed);
}

void failAnswer(std::uint32_t op, std::uint64_t length, std::uint64_t bound, std::uint64_t answer)
{
    fail(op, static_cast<std::uint32_t>(PrimitiveReason::TooLarge), 0, length, bound, answer);
}

std::array<std::uint8_t, 256> classTable()
{
    std::array<std::uint8_t, 256> table{};
    for (int c = '0'; c <= '9'; ++c) {
        table[c] = FENK_BOUNDARY_CLASS_DIGIT;
    }
    for (int c = 'A'; c <= 'Z'; ++c) {
        table[c] = FENK_BOUNDARY_CLASS_LETTER;
        table[c - 'A' + 'a'] = FENK_BOUNDARY_CLASS_LETTER;
    }
    return table;
}

// Runs one query op and applies the rejection and answer rules common to the
// query wrappers; `length` is what the failure reports as the input's length.
std::uint64_t query(std::uint32_t op, const std::uint8_t* data, std::size_t length,
                    std::string_view second = {}, const std::uint8_t* classes = nullptr)
{
    FenkPlaxVerdict verdict{};
    std::uint64_t answer = 0;
    fenk_core_boundary_query(&verdict, op, data, length, bytesOf(second), second.size(), classes,
                             &answer);
    if (verdict.reason != 0) {
        fail(op, verdict.reason, verdict.offset, length, verdict.expected, verdict.actual);
    }
    return answer;
}

bool queryBool(std::uint32_t op, const std::uint8_t* data, std::size_t length,
               std::string_view second = {}, const std::uint8_t* classes = nullptr)
{
    const std::uint64_t answer = query(op, data, length, second, classes);
    if (answer > 1) {
        failAnswer(op, length, 1, answer);
    }
    return answer == 1;
}

void mutate(std::uint32_t op, std::string& text)
{
    // The kernel works on a copy so that a rejected or inconsistent answer
    // leaves the caller's string as it was.
    std::string work = text;
    FenkPlaxVerdict verdict{};
    std::uint64_t newLength = 0;
    fenk_core_boundary_mutate(&verdict, op, reinterpret_cast<std::uint8_t*>(work.data()),
                              work.size(), &newLength);
    if (verdict.reason != 0) {
        fail(op, verdict.reason, verdict.offset, text.size(), verdict.expected, verdict.actual);
    }
    if (newLength > text.size()) {
        failAnswer(op, text.size(), text.size(), newLength);
    }
    work.resize(static_cast<std::size_t>(newLength));
    text = std::move(work);
}

} // namespace

void controls(std::string& text)
{
    mutate(FENK_BOUNDARY_OP_CONTROLS, text);
}

void spaces(std::string& text)
{
    mutate(FENK_BOUNDARY_OP_SPACES, text);
}

bool choice(std::string_view text, std::span<const std::string_view> options)
{
    constexpr auto kChoice = static_cast<std::uint32_t>(PrimitiveTarget::BoundaryChoice);
    for (const std::string_view option : options) {
        const FenkPlaxTextView view{bytesOf(option), option.size()};
        FenkPlaxVerdict verdict{};
        std::uint64_t answer = 0;
        fenk_core_boundary_choice(&verdict, bytesOf(text), text.size(), &view, 1, &answer);
        if (verdict.reason != 0) {
            fail(kChoice, verdict.reason, verdict.offset, text.size(), verdict.expected,
                 verdict.actual);
        }
        if (answer > 1) {
            failAnswer(kChoice, text.size(), 1, answer);
        }
        if (answer == 1) {
            return true;
        }
    }
    return false;
}

std::uint32_t bigEndian(const std::uint8_t* bytes)
{
    const std::uint64_t answer = query(FENK_BOUNDARY_OP_BIG_ENDIAN, bytes, 4);
    if (answer > 0xFFFFFFFFu) {
        failAnswer(FENK_BOUNDARY_OP_BIG_ENDIAN, 4, 0xFFFFFFFFu, answer);
    }
    return static_cast<std::uint32_t>(answer);
}

bool brand(std::string_view text)
{
    return queryBool(FENK_BOUNDARY_OP_BRAND, bytesOf(text), text.size());
}

bool mp3(const std::uint8_t* bytes)
{
    return queryBool(FENK_BOUNDARY_OP_MP3, bytes, 4);
}

std::optional<std::uint64_t> id3(const std::uint8_t* bytes)
{
    const std::uint64_t answer = query(FENK_BOUNDARY_OP_ID3, bytes, 10);
    if (answer == 0) {
        return std::nullopt;
    }
    if (answer < 10 || answer > kLargestId3Size) {
        failAnswer(FENK_BOUNDARY_OP_ID3, 10, kLargestId3Size, answer);
    }
    return answer;
}

bool contains(std::string_view field, std::string_view needle)
{
    return queryBool(FENK_BOUNDARY_OP_CONTAINS, bytesOf(field), field.size(), needle);
}

std::size_t basename(std::string_view text)
{
    const std::uint64_t answer = query(FENK_BOUNDARY_OP_BASENAME, bytesOf(text), text.size());
    if (answer > text.size()) {
        failAnswer(FENK_BOUNDARY_OP_BASENAME, text.size(), text.size(), answer);
    }
    return static_cast<std::size_t>(answer);
}

bool digit(std::string_view text)
{
    const auto classes = classTable();
    return queryBool(FENK_BOUNDARY_OP_DIGIT, bytesOf(text), text.size(), {}, classes.data());
}

bool catalog(std::string_view text)
{
    const auto classes = classTable();
    return queryBool(FENK_BOUNDARY_OP_CATALOG, bytesOf(text), text.size(), {}, classes.data());
}

bool mp4(std::span<const std::uint8_t> bytes)
{
    return queryBool(FENK_BOUNDARY_OP_MP4, bytes.data(), bytes.size());
}

int clampInt(int value, int low, int high)
{
    return fenk_core_boundary_int(value, low, high);
}

double finiteClamp(double value, double low, double high, double fallback)
{
    return fenk_core_boundary_float(value, low, high, fallback);
}

int index(int value, std::size_t count)
{
    if (count > kLargestIndex) {
        recordPrimitiveFailure(PrimitiveTarget::BoundaryIndex,
                               static_cast<std::uint32_t>(PrimitiveReason::TooLarge), 0, 0,
                               kLargestIndex, count);
    }
    return fenk_core_boundary_index(value, count);
}

double fraction(double value, double low, double high)
{
    return fenk_core_boundary_fraction(value, low, high);
}

double throughput(std::uint64_t bytes, double milliseconds)
{
    return fenk_core_boundary_throughput(bytes, milliseconds);
}

std::uint64_t rounded(double value)
{
    constexpr double kTwoTo64 = 18446744073709551616.0;
    if (std::isfinite(value) && value >= kTwoTo64) {
        recordPrimitiveFailure(PrimitiveTarget::BoundaryRounded,
                               static_cast<std::uint32_t>(PrimitiveReason::Overflow), 0, 0, 0, 0);
    }
    return fenk_core_boundary_rounded(value);
}

std::uint8_t mask(std::uint8_t byte)
{
    return fenk_core_boundary_mask(byte);
}

std::uint8_t expand(std::uint8_t byte)
{
    return fenk_core_boundary_expand(byte);
}

} // namespace fenk::core::detail::boundary
