#include "core/text/text_normalization.h"

#include "core/primitives/kernel_call.h"
#include "core/text/text_kernel.h"

#include <cstdint>
#include <stdexcept>

namespace fenk::core::detail {
namespace {

const char kCleanupRejected[] = "Plax UTF-8 cleanup rejected byte range";
const char kLowerRejected[] = "Plax ASCII normalization rejected byte range";

std::uint8_t* mutableBytes(std::string& text) noexcept
{
    return reinterpret_cast<std::uint8_t*>(text.data());
}

// Applies a kernel's answer: a rejection or a longer length is the kernel
// contradicting itself, so the text is not touched.
void applyLength(std::string& text, std::uint64_t length)
{
    if (length == FENK_TEXT_REJECTED || length > text.size()) {
        throw std::length_error(kCleanupRejected);
    }
    if (length < text.size()) {
        text.resize(static_cast<std::size_t>(length));
    }
}

} // namespace

std::string withReplacementCharacters(std::string_view text)
{
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::string out;
    std::size_t at = fenk_core_plax::text::utf8_valid_prefix(bytes, text.size());
    if (at == text.size()) {
        out.assign(text);
        return out;
    }
    out.reserve(text.size() + 16);
    out.append(text.substr(0, at));
    while (at < text.size()) {
        const std::size_t size = fenk_core_plax::text::utf8_sequence_length(bytes + at, text.size() - at);
        if (size == 0) {
            out.append(kReplacement);
            ++at;
        } else {
            out.append(text.substr(at, size));
            at += size;
        }
    }
    return out;
}

void replaceInvalidUtf8(std::string& text)
{
    applyLength(text, fenk_core_utf8_repair(mutableBytes(text), text.size()));
}

void replaceUtf8LineSeparators(std::string& text)
{
    applyLength(text, fenk_core_utf8_replace_separators(mutableBytes(text), text.size()));
}

void truncateToValidUtf8(std::string& text, std::size_t maximumBytes)
{
    applyLength(text, fenk_core_utf8_truncate_bytes(bytesOf(text), text.size(), maximumBytes));
}

void truncateUtf8CodePoints(std::string& text, std::size_t maximumCodePoints)
{
    applyLength(text,
                fenk_core_utf8_truncate_codepoints(bytesOf(text), text.size(), maximumCodePoints));
}

std::string lower(std::string text)
{
    if (!fenk_core_ascii_lower(mutableBytes(text), text.size())) {
        throw std::length_error(kLowerRejected);
    }
    return text;
}

} // namespace fenk::core::detail

namespace fenk::core {

bool pathTextPrecedes(std::string_view a, std::string_view b) noexcept
{
    return fenk_core_path_compare(reinterpret_cast<const std::uint8_t*>(a.data()), a.size(),
                                  reinterpret_cast<const std::uint8_t*>(b.data()), b.size()) < 0;
}

std::filesystem::path pathFromUtf8(std::string_view text)
{
    return std::filesystem::path(std::string(text));
}

std::string pathToUtf8(const std::filesystem::path& path)
{
    return path.native();
}

std::string genericPathToUtf8(const std::filesystem::path& path)
{
    std::string out;
    out.reserve(path.native().size());
    bool separatorDue = false;
    bool first = true;
    for (const std::filesystem::path& element : path) {
        // The root directory element holds the whole leading run of separators.
        if (first && path.has_root_directory()) {
            out += '/';
        } else {
            if (separatorDue) {
                out += '/';
            }
            out += element.native();
            separatorDue = true;
        }
        first = false;
    }
    return out;
}

} // namespace fenk::core
