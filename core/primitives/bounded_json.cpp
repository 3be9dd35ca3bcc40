#include "core/primitives/bounded_json.h"

#include "core/primitives/kernel_call.h"
#include "core/primitives/bounded_json_kernel.h"
#include "core/primitives/primitive_diagnostics.h"

#include "core/primitives/file_handles.h"

#include <fcntl.h>

#include <stdexcept>

namespace fenk::core {

using detail::bytesOf;
using detail::openRegularFile;
using detail::readAllBounded;
using detail::recordVerdict;
using detail::UniqueFd;

namespace {

constexpr std::uint32_t kAbsent = static_cast<std::uint32_t>(PrimitiveReason::Empty);

std::optional<std::string_view> lookUpMember(std::string_view object, std::string_view name)
{
    FenkPlaxVerdict verdict{};
    std::size_t offset = 0;
    std::size_t length = 0;
    fenk_core_json_member(&verdict, bytesOf(object), object.size(), bytesOf(name), name.size(),
                          &offset, &length);
    if (verdict.reason == kAbsent) {
        return std::nullopt;
    }
    if (verdict.reason != 0) {
        recordVerdict(PrimitiveTarget::JsonMember, verdict, object.size());
        return std::nullopt;
    }
    if (offset > object.size() || length > object.size() - offset) {
        throw std::runtime_error("invalid Plax JSON token range");
    }
    return object.substr(offset, length);
}

} // namespace

std::optional<std::string_view> boundedJsonMember(std::string_view object, std::string_view name)
{
    return lookUpMember(object, name);
}

std::optional<bool> boundedJsonBool(std::string_view object, std::string_view name)
{
    const std::optional<std::string_view> value = lookUpMember(object, name);
    if (value == "true") {
        return true;
    }
    if (value == "false") {
        return false;
    }
    return std::nullopt;
}

std::optional<std::string> boundedJsonString(std::string_view literal)
{
    FenkPlaxVerdict verdict{};
    std::uint64_t size = 0;
    fenk_core_json_string(&verdict, bytesOf(literal), literal.size(), nullptr, 0, &size);
    if (verdict.reason != 0) {
        recordVerdict(PrimitiveTarget::JsonString, verdict, literal.size());
        return std::nullopt;
    }
    if (size > literal.size()) {
        throw std::runtime_error("invalid Plax JSON decoded length");
    }
    std::string decoded(static_cast<std::size_t>(size), '\0');
    std::uint64_t written = 0;
    fenk_core_json_string(&verdict, bytesOf(literal), literal.size(),
                          reinterpret_cast<std::uint8_t*>(decoded.data()), size, &written);
    if (verdict.reason != 0 || written != size) {
        throw std::runtime_error("invalid Plax JSON decoded output");
    }
    return decoded;
}

std::optional<std::string> readBoundedTextFile(const std::filesystem::path& path,
                                               std::uint64_t maximumBytes)
{
    const UniqueFd file = openRegularFile(AT_FDCWD, path.c_str());
    if (file.get() < 0) {
        return std::nullopt;
    }
    return readAllBounded(file.get(), maximumBytes);
}

bool admitCommandBytes(std::string_view text, std::uint64_t limit)
{
    FenkPlaxVerdict verdict{};
    fenk_core_command_bytes(&verdict, bytesOf(text), text.size(), limit);
    if (verdict.reason != 0) {
        recordVerdict(PrimitiveTarget::CommandBytes, verdict, text.size());
        return false;
    }
    return true;
}

bool admitFiniteNumber(std::uint64_t textLength, std::uint64_t consumed, double value)
{
    FenkPlaxVerdict verdict{};
    fenk_core_finite_number(&verdict, textLength, consumed, value);
    if (verdict.reason != 0) {
        recordVerdict(PrimitiveTarget::FiniteNumber, verdict, textLength);
        return false;
    }
    return true;
}

} // namespace fenk::core
