// Leading ID3v2 tags: parsing and the process entry never crash, and a tag
// rewritten with the fields it was read with parses back to those fields.

#include "id3.h"
#include "lib.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void ignore(const char*, size_t, const unsigned char*, size_t, void*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace structured = fenk_tagloom::structured;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)fenk_tagloom_extent(data, size < 10 ? size : 10);
    static constexpr std::string_view kEdits = R"({"title":"Fuzz","comment":"c","year":""})";
    fenk_tagloom_process(data, size, reinterpret_cast<const unsigned char*>(kEdits.data()), kEdits.size(), ignore,
                         nullptr);

    const auto tag = fenk_tagloom::parse(bytes);
    if (!tag.ok())
        return 0;
    structured::Value same = structured::Value::object();
    for (const auto& [name, value] : tag.value.fields)
        if (value.find('\0') == std::string::npos)
            same[name] = value;
    const auto rewritten = fenk_tagloom::rewrite(tag.value, same);
    if (!rewritten.ok())
        return 0;
    const auto again = fenk_tagloom::parse(rewritten.value);
    if (!again.ok())
        std::abort();
    for (const auto& [name, value] : tag.value.fields) {
        const std::string* now = again.value.field(name);
        if (value.find('\0') == std::string::npos && !value.empty() && (!now || *now != value))
            std::abort();
    }
    return 0;
}
