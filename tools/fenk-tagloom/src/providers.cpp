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
        const std::string_view value = utf8::trimSpace(record.value.second);
        if (value.empty() || value.size() > 3)
            return std::nullopt;
        std::string upper;
        for (const char c : value) {
            if (!asciiAlnum(c))
                return std::nullopt;
            upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
        }
        code = std::move(upper);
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
