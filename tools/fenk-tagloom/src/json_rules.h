#pragma once

// Small rules on request values shared by the rich, lyrics and chapter
// editors. Any thread.

#include "result.h"
#include "structured.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

namespace fenk_tagloom {

// Success or one sentence, for checks that produce no value.
using Status = Result<std::monostate>;

inline Status accepted()
{
    return success(std::monostate{});
}

inline Status refused(std::string sentence)
{
    return failure<std::monostate>(std::move(sentence));
}

// A JSON integer that is not negative; a floating-point number never counts,
// whatever its value.
inline std::optional<std::uint64_t> nonNegativeInteger(const structured::Value& value)
{
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    return std::nullopt;
}

// The member, or null when the value is no object or lacks it.
inline const structured::Value& member(const structured::Value& object, std::string_view name)
{
    static const structured::Value kNull;
    if (!object.is_object())
        return kNull;
    const auto it = object.find(name);
    return it == object.end() ? kNull : *it;
}

// The largest ordinal an inspection gives a record.
inline constexpr std::uint64_t kMaxSourceOrdinal = 65'535;

// The ordinals of inspected source records, which carry distinct ordinals
// and a read-only flag. A draft is judged against them, so a source that
// could not have come from an inspection is refused first: with `badOrdinal`
// for an ordinal that is missing or too large, with `badRecord` for one given
// twice or a record without its flag.
inline Result<std::set<std::uint64_t>> sourceOrdinals(const structured::Value& source, std::string_view badOrdinal,
                                                      std::string_view badRecord)
{
    std::set<std::uint64_t> seen;
    for (const auto& record : source) {
        const auto index = nonNegativeInteger(member(record, "sourceIndex"));
        if (!index || *index > kMaxSourceOrdinal)
            return failure<std::set<std::uint64_t>>(std::string(badOrdinal));
        if (!seen.insert(*index).second || !member(record, "readOnly").is_boolean())
            return failure<std::set<std::uint64_t>>(std::string(badRecord));
    }
    return success(std::move(seen));
}

} // namespace fenk_tagloom
