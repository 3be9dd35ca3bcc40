#include "validation.h"

#include "chapters.h"
#include "lyrics.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fenk_tagloom {

namespace {

using structured::Value;

// The version, 3 or 4, and the array of at most `maxRecords` inspected
// records that both validation requests begin with.
Status versionAndSource(const Value& request, std::string_view badVersion, std::size_t maxRecords,
                        std::string_view badSource)
{
    const auto version = nonNegativeInteger(member(request, "version"));
    if (!version || (*version != 3 && *version != 4))
        return refused(std::string(badVersion));
    const Value& source = member(request, "source");
    if (!source.is_array() || source.size() > maxRecords)
        return refused(std::string(badSource));
    return accepted();
}

std::uint8_t versionOf(const Value& request)
{
    return static_cast<std::uint8_t>(*nonNegativeInteger(member(request, "version")));
}

} // namespace

namespace lyrics {

Status validate_request(const Value& request)
{
    if (request.size() != 4 || !request.contains("records"))
        return refused(std::string(kValidationShape));
    if (const auto checked = versionAndSource(request, kValidationVersion, kMaxRecords, kInvalidSource); !checked.ok())
        return checked;
    const Value& source = member(request, "source");
    const Value& limited = member(request, "limited");
    if (!limited.is_boolean())
        return refused(std::string(kLimitedBoolean));
    if (const auto known = sourceOrdinals(source, kInvalidSourceOrdinal, kDuplicatedSource); !known.ok())
        return refused(known.error);
    const auto plan = validate(versionOf(request), source, !limited.get<bool>(), member(request, "records"));
    if (!plan.ok())
        return refused(plan.error);
    return accepted();
}

} // namespace lyrics

namespace chapters {

Status validate_request(const Value& request)
{
    if (request.size() != 4)
        return refused(std::string(kValidationShape));
    if (const auto checked = versionAndSource(request, kValidationVersion, kMaxRecords, kInvalidSource); !checked.ok())
        return checked;
    const Value& source = member(request, "source");
    if (const auto known = sourceOrdinals(source, kInvalidOrdinal, kInvalidSource); !known.ok())
        return refused(known.error);
    const Value& writable = member(request, "writable");
    if (!writable.is_boolean())
        return refused(std::string(kWritableBoolean));
    const auto plan = validate(source, writable.get<bool>(), versionOf(request), member(request, "records"));
    if (!plan.ok())
        return refused(plan.error);
    return accepted();
}

Result<Value> repair_review(const Value& request)
{
    if (request.size() != 3)
        return failure<Value>(std::string(kReviewShape));
    const Value& source = member(request, "source");
    if (!source.is_array())
        return failure<Value>(std::string(kCompleteSource));
    const Value& rebuild = member(request, "rebuildContents");
    if (!rebuild.is_boolean())
        return failure<Value>(std::string(kRebuildBoolean));
    auto plan = repair_plan(source, member(request, "remove"), rebuild.get<bool>());
    if (!plan.ok())
        return plan;
    plan.value["ok"] = true;
    return plan;
}

} // namespace chapters

} // namespace fenk_tagloom
