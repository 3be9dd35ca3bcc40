// File names from templates: never crashes, and every name it proposes is
// UTF-8 of at most 240 bytes without a character file systems refuse, ending
// in the audio suffix. The input is tried as a request and as a template.

#include "filename.h"
#include "lib.h"
#include "structured.h"
#include "utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void ignore(const char*, size_t, const unsigned char*, size_t, void*) {}

void check(const fenk_tagloom::structured::Value& request)
{
    const auto rendered = fenk_tagloom::filename::render(request);
    if (!rendered.ok())
        return;
    const std::string name = rendered.value["filename"];
    if (name.size() > fenk_tagloom::filename::kMaxNameBytes || fenk_tagloom::utf8::findFault(name)
        || name.find_first_of(std::string_view("\"\\*/:<>?|\0", 10)) != std::string::npos)
        std::abort();
    const auto extension = request.find("extension");
    const std::string suffix = "." + (extension != request.end() && extension->is_string()
                                          ? extension->get<std::string>()
                                          : std::string("mp3"));
    if (name.size() <= suffix.size())
        std::abort();
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const char c = suffix[i];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (name[name.size() - suffix.size() + i] != lower)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using fenk_tagloom::structured::Value;
    fenk_tagloom_filename(data, size, ignore, nullptr);

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto decoded = fenk_tagloom::structured::decode_bounded(input, fenk_tagloom::filename::kMaxRequestBytes);
    if (decoded.ok() && decoded.value.is_object())
        check(decoded.value);
    if (fenk_tagloom::utf8::findFault(input))
        return 0;
    Value request = Value::object();
    request["template"] = std::string(input);
    request["fields"] = Value::object({{"title", "Song"}, {"artist", " AC/DC "}, {"track", "3/12"},
                                       {"karaokeProvider", "sc"}, {"year", "con"}});
    check(request);
    return 0;
}
