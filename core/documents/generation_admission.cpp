#include "core/documents/generation_admission.h"

#include "core/primitives/kernel_call.h"
#include "core/documents/generation_tsv_kernel.h"
#include "core/primitives/primitive_diagnostics.h"

#include <array>
#include <stdexcept>

namespace fenk::core {
namespace {

// Exception texts of this module; callers and tests match them exactly.
constexpr const char* kHeaderOutput = "invalid Plax track header output";
constexpr const char* kFieldCount = "invalid Plax track field count";
constexpr const char* kFieldRange = "invalid Plax track field range";
constexpr const char* kInvalidField = "Invalid generation field";
constexpr const char* kDecodedLength = "Invalid generation decoded length";
constexpr const char* kDecoderOutput = "Invalid generation decoder output";

constexpr std::uint64_t kRowFields = 6;

} // namespace

std::optional<std::uint64_t> admitTrackHeader(std::string_view line)
{
    FenkPlaxVerdict verdict{};
    std::uint64_t columns = 0;
    fenk_core_track_header(&verdict, detail::bytesOf(line), line.size(), &columns);
    if (verdict.reason != 0) {
        detail::recordVerdict(PrimitiveTarget::TrackHeader, verdict, line.size());
        return std::nullopt;
    }
    if (columns != 5 && columns != 6) {
        throw std::runtime_error(kHeaderOutput);
    }
    return columns;
}

std::optional<GenerationTrackRow> admitTrackRow(std::string_view row,
                                                std::uint64_t expectedOrdinal)
{
    FenkPlaxVerdict verdict{};
    std::array<FenkPlaxByteField, kRowFields> fields{};
    std::uint64_t count = 0;
    fenk_core_track_row(&verdict, detail::bytesOf(row), row.size(), expectedOrdinal,
                        fields.data(), fields.size(), &count);
    if (verdict.reason != 0) {
        detail::recordVerdict(PrimitiveTarget::TrackRow, verdict, row.size());
        return std::nullopt;
    }
    if (count != 5 && count != 6) {
        throw std::runtime_error(kFieldCount);
    }
    std::array<std::string_view, kRowFields> views{};
    for (std::uint64_t i = 0; i < count; ++i) {
        const FenkPlaxByteField& field = fields[i];
        if (field.offset > row.size() || field.length > row.size() - field.offset) {
            throw std::runtime_error(kFieldRange);
        }
        views[i] = row.substr(field.offset, field.length);
    }
    return GenerationTrackRow{views[0], views[1], views[2], views[3], views[4], views[5], count};
}

std::string decodeGenerationTsv(std::string_view field)
{
    FenkPlaxVerdict verdict{};
    std::uint64_t size = 0;
    fenk_core_generation_decode(&verdict, detail::bytesOf(field), field.size(), nullptr, 0, &size);
    if (verdict.reason != 0) {
        detail::recordVerdict(PrimitiveTarget::GenerationTsv, verdict, field.size());
        throw std::invalid_argument(kInvalidField);
    }
    // Unescaping never lengthens a field.
    if (size > field.size()) {
        throw std::runtime_error(kDecodedLength);
    }
    std::string out(static_cast<std::size_t>(size), '\0');
    std::uint64_t written = 0;
    fenk_core_generation_decode(&verdict, detail::bytesOf(field), field.size(),
                                reinterpret_cast<std::uint8_t*>(out.data()), size, &written);
    if (verdict.reason != 0 || written != size) {
        throw std::runtime_error(kDecoderOutput);
    }
    return out;
}

bool admitGenerationStringBudget(std::uint64_t used, std::uint64_t needed, std::uint64_t total)
{
    const std::uint64_t remaining = used > total ? 0 : total - used;
    if (remaining >= needed) {
        return true;
    }
    recordPrimitiveFailure(PrimitiveTarget::GenerationStringBudget,
                           static_cast<std::uint32_t>(PrimitiveReason::BudgetExceeded), 0, needed,
                           remaining, needed);
    return false;
}

} // namespace fenk::core
