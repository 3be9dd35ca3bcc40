#include "core/documents/export_text.h"

#include "core/documents/export_text_kernel.h"
#include "core/documents/settings_text.h"

#include <limits>
#include <stdexcept>

namespace fenk::core {
namespace {

// Exception texts of this module; callers and tests match them exactly.
constexpr const char* kFormulaRejected = "Plax formula admission rejected byte range";
constexpr const char* kCsvSizingRejected = "Plax CSV sizing rejected byte range";
constexpr const char* kCsvEncodingFailed = "Plax CSV encoding failed";
constexpr const char* kAdCsvRejected = "Plax ad CSV rejected byte range";
constexpr const char* kAdCsvFailed = "Plax ad CSV failed";

constexpr std::uint64_t kRejected = std::numeric_limits<std::uint64_t>::max();

const std::uint8_t* bytes(const std::string& text)
{
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

std::uint8_t* mutableBytes(std::string& text)
{
    return reinterpret_cast<std::uint8_t*>(text.data());
}

} // namespace

std::string sanitizedExportText(std::string text)
{
    return sanitizedPlainTextField(std::move(text));
}

std::string neutralizedSpreadsheetFormula(std::string text)
{
    switch (fenk_core_formula_prefix(bytes(text), text.size())) {
    case FENK_FORMULA_KEEP:
        return text;
    case FENK_FORMULA_PREFIX:
        text.insert(text.begin(), '\'');
        return text;
    default:
        throw std::length_error(kFormulaRejected);
    }
}

std::string csvCell(std::string text)
{
    std::string t = neutralizedSpreadsheetFormula(sanitizedPlainTextField(std::move(text)));
    const std::uint64_t size = fenk_core_csv_size(bytes(t), t.size());
    if (size == kRejected) {
        throw std::length_error(kCsvSizingRejected);
    }
    if (size == t.size()) {
        return t;
    }
    std::string cell(static_cast<std::size_t>(size), '\0');
    if (fenk_core_csv_write(bytes(t), t.size(), mutableBytes(cell), size) != size) {
        throw std::runtime_error(kCsvEncodingFailed);
    }
    return cell;
}

std::string adCsvCell(std::string text)
{
    const std::uint64_t size = fenk_core_ad_csv(bytes(text), text.size(), nullptr, 0);
    if (size == kRejected) {
        throw std::length_error(kAdCsvRejected);
    }
    std::string cell(static_cast<std::size_t>(size), '\0');
    if (fenk_core_ad_csv(bytes(text), text.size(), mutableBytes(cell), size) != size) {
        throw std::runtime_error(kAdCsvFailed);
    }
    return cell;
}

} // namespace fenk::core
