#include "providers.h"

#include "rich.h"
#include "utf8.h"

namespace fenk_tagloom::providers {

namespace {

bool asciiAlnum(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

} // namespace

std::optional<std::string> normalize(std::string_view value)
{
    if (utf8::findFault(value))
        return std::nullopt;
    const std::string_view code = utf8::trimSpace(value);
    if (code.empty() || code.size() > 3)
        return std::nullopt;
    std::string upper;
    for (const char c : code) {
        if (!asciiAlnum(c))
            return std::nullopt;
        upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return upper;
}

std::optional<std::string> from_tag(const Tag& tag)
{
    std::optional<std::string> code;
    bool seen = false;
    for (const auto& frame : tag.frames) {
        if (frame.id != "TXXX")
            continue;
        const auto record = rich::descriptor(frame);
        if (!record.ok() || record.value.first != kRecordDescription)
            continue;
        if (seen)
            return std::nullopt;
        seen = true;
        if (frame.flags[0] != 0 || frame.flags[1] != 0)
            return std::nullopt;
        code = normalize(record.value.second);
        if (!code)
            return std::nullopt;
    }
    return code;
}

bool has_record(const Tag& tag)
{
    for (const auto& frame : tag.frames) {
        if (frame.id != "TXXX")
            continue;
        const auto record = rich::descriptor(frame);
        if (record.ok() && record.value.first == kRecordDescription)
            return true;
    }
    return false;
}

} // namespace fenk_tagloom::providers
