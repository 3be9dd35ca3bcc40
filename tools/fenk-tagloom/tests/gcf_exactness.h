#pragma once

// What the codec may and may not do with a value on its way through GCF,
// shared by the tests and the structured fuzz target. Only two kinds of value
// are allowed not to read back: a floating-point number that is integral and
// written without exponent (it reads back as an integer), and a row member
// whose name joins non-empty parts with ">" (it reads back as a nested
// member). Everything else the writer writes, the reader must read back.

#include "gcf.h"
#include "structured.h"

#include <cmath>
#include <string>
#include <string_view>

namespace fenk_tagloom::testing {

inline bool nestedColumnName(std::string_view name)
{
    if (name.find('>') == std::string_view::npos)
        return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t gt = name.find('>', start);
        const std::size_t end = gt == std::string_view::npos ? name.size() : gt;
        if (end == start)
            return false;
        if (gt == std::string_view::npos)
            return true;
        start = gt + 1;
    }
}

inline bool inexactInGcf(const structured::Value& v)
{
    if (v.is_number_float()) {
        const double x = v.get<double>();
        return std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 9007199254740992.0;
    }
    if (v.is_object())
        for (const auto& [name, member] : v.get_ref<const structured::Value::object_t&>())
            if (nestedColumnName(name) || inexactInGcf(member))
                return true;
    if (v.is_array())
        for (const auto& element : v)
            if (inexactInGcf(element))
                return true;
    return false;
}

// Empty when the three formats of encode behave for `v`: GCF either reads
// back to `v` or is refused for one of the allowed reasons, and the automatic
// format picks the GCF text exactly when it is exact and strictly shorter.
// Otherwise what went wrong, with the texts involved.
inline std::string codecFault(const structured::Value& v)
{
    namespace s = structured;
    const auto json = s::encode(v, s::kFormatJson);
    if (!json.ok())
        return {};
    const auto gcf = s::encode(v, s::kFormatGcf);
    if (gcf.ok()) {
        const auto back = s::decode_bounded(gcf.value, s::kMaxOutputBytes);
        if (!back.ok())
            return "GCF text is refused by the reader (" + back.error + "):\n" + gcf.value;
        if (!s::equal(back.value, v))
            return "GCF text reads back as " + s::writeJson(back.value) + ":\n" + gcf.value;
    } else {
        const bool outOfRange = gcf.error.rfind(gcf::kOutOfRangeHead, 0) == 0;
        const bool allowed = gcf.error == s::kNotExact && inexactInGcf(v);
        if (!outOfRange && !allowed) {
            const auto written = gcf::write(v);
            const auto back = gcf::read(written.value);
            return "format 1 fails with " + gcf.error + " (reader: " + (back.ok() ? "reads" : back.error) + "):\n"
                 + written.value;
        }
    }
    const auto automatic = s::encode(v, s::kFormatAutomatic);
    const std::string& want = gcf.ok() && gcf.value.size() < json.value.size() ? gcf.value : json.value;
    if (!automatic.ok() || automatic.value != want)
        return "format 2 gives " + (automatic.ok() ? automatic.value : automatic.error) + " instead of " + want;
    return {};
}

} // namespace fenk_tagloom::testing
