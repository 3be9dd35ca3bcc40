// The bounded JSON reader against nlohmann's parser: every object text the
// reader accepts must be valid JSON, and every span it answers must lie in
// the text and parse as one value on its own.

#include "core/primitives/bounded_json.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Valid by the grammar. nlohmann refuses numbers past the double range
// (out_of_range 406) although the grammar allows them; that is no fault.
bool grammarValid(std::string_view text)
{
    try {
        (void)nlohmann::json::parse(text);
        return true;
    } catch (const nlohmann::json::out_of_range&) {
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::string_view name : {std::string_view("k"), std::string_view("title"), std::string_view("")}) {
        const auto value = fenk::core::boundedJsonMember(text, name);
        if (value) {
            if (value->data() < text.data() || value->data() + value->size() > text.data() + text.size()) {
                std::abort();
            }
            if (!grammarValid(text) || !grammarValid(*value)) {
                std::abort();
            }
        }
    }
    const auto decoded = fenk::core::boundedJsonString(text);
    if (decoded) {
        if (nlohmann::json::parse(text).get<std::string>() != *decoded) {
            std::abort();
        }
    }
    return 0;
}
