#include "rich.h"

#include "compat.h"

namespace fenk_tagloom::rich {

Result<std::pair<std::string_view, std::string_view>> terminated(std::string_view bytes, std::uint8_t encoding)
{
    using Parts = std::pair<std::string_view, std::string_view>;
    const std::size_t unit = encoding == 1 || encoding == 2 ? 2 : 1;
    const std::size_t scanned = bytes.size() - bytes.size() % unit;
    for (std::size_t pos = 0; pos < scanned; pos += unit) {
        bool zero = true;
        for (std::size_t k = 0; k < unit; ++k)
            zero = zero && bytes[pos + k] == '\0';
        if (zero)
            return success(Parts{bytes.substr(0, pos), bytes.substr(pos + unit)});
    }
    return failure<Parts>(std::string(kMissingTerminator));
}

Result<std::pair<std::string, std::string>> descriptor(const Frame& frame)
{
    using Pair = std::pair<std::string, std::string>;
    const std::string_view payload = frame.payload();
    if (payload.empty())
        return failure<Pair>(std::string(kEmptyUserText));
    const auto encoding = static_cast<std::uint8_t>(payload[0]);
    const auto parts = terminated(payload.substr(1), encoding);
    if (!parts.ok())
        return failure<Pair>(parts.error);
    auto description = compat::decode_segment(parts.value.first, encoding, parts.value.first);
    if (!description.ok())
        return failure<Pair>(description.error);
    const auto values = compat::decode_list_inherited(parts.value.second, encoding, parts.value.first);
    if (!values.ok())
        return failure<Pair>(values.error);
    std::string joined;
    for (std::size_t i = 0; i < values.value.size(); ++i) {
        if (i > 0)
            joined.push_back('\0');
        joined += values.value[i];
    }
    return success(Pair{std::move(description.value), std::move(joined)});
}

} // namespace fenk_tagloom::rich
