#include "compat.h"

#include "id3.h"
#include "rich.h"

namespace fenk_tagloom::compat {

namespace {

bool startsWithMark(std::string_view bytes)
{
    if (bytes.size() < 2)
        return false;
    const auto a = static_cast<unsigned char>(bytes[0]);
    const auto b = static_cast<unsigned char>(bytes[1]);
    return (a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF);
}

} // namespace

Result<std::string> decode_segment(std::string_view segment, std::uint8_t encoding, std::string_view enclosing)
{
    if (encoding >= 4)
        return failure<std::string>(std::string(kUnsupportedEncoding));
    if (segment.empty())
        return success(std::string());
    if (encoding == 1 && ((segment.size() >= 2 && !startsWithMark(segment)) || segment.size() == 1)
        && startsWithMark(enclosing)) {
        std::string prefixed(enclosing.substr(0, 2));
        prefixed += segment;
        return decoded_text(prefixed, encoding);
    }
    return decoded_text(segment, encoding);
}

Result<std::vector<std::string>> decode_list(std::string_view bytes, std::uint8_t encoding)
{
    using List = std::vector<std::string>;
    List values;
    std::string_view rest = bytes;
    for (;;) {
        const auto split = rich::terminated(rest, encoding);
        if (!split.ok()) {
            auto last = decode_segment(rest, encoding, bytes);
            if (!last.ok())
                return failure<List>(last.error);
            values.push_back(std::move(last.value));
            return success(std::move(values));
        }
        auto value = decode_segment(split.value.first, encoding, bytes);
        if (!value.ok())
            return failure<List>(value.error);
        values.push_back(std::move(value.value));
        rest = split.value.second;
        if (rest.empty())
            return success(std::move(values));
        if (values.size() >= kMaxTextValues)
            return failure<List>(std::string(kTooManyValues));
    }
}

Result<std::vector<std::string>> decode_list_inherited(std::string_view bytes, std::uint8_t encoding,
                                                       std::string_view earlier)
{
    if (encoding == 1 && !startsWithMark(bytes) && startsWithMark(earlier)) {
        std::string prefixed(earlier.substr(0, 2));
        prefixed += bytes;
        return decode_list(prefixed, 1);
    }
    return decode_list(bytes, encoding);
}

} // namespace fenk_tagloom::compat
