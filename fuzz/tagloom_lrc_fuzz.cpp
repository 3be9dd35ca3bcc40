// LRC parsing: never crashes, and what parses formats into text that parses
// to the same cues, tags and offset (or is refused only for its length).

#include "lrc.h"
#include "lib.h"
#include "structured.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void ignore(const char*, size_t, const unsigned char*, size_t, void*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace lrc = fenk_tagloom::lrc;
    using fenk_tagloom::structured::Value;
    fenk_tagloom_lrc(data, size, ignore, nullptr);

    const auto parsed = lrc::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed.ok())
        return 0;
    Value request = Value::object();
    request["action"] = "format";
    request["cues"] = parsed.value["cues"];
    request["metadata"] = parsed.value["metadata"];
    const auto formatted = lrc::format(request);
    if (!formatted.ok()) {
        if (formatted.error != lrc::kFormattedTooLong)
            std::abort();
        return 0;
    }
    const auto again = lrc::parse(formatted.value);
    if (!again.ok() || again.value["cues"] != parsed.value["cues"]
        || again.value["metadata"] != parsed.value["metadata"] || again.value["offsetMs"] != parsed.value["offsetMs"]
        || again.value["reordered"] != false)
        std::abort();
    return 0;
}
