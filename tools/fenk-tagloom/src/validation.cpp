#include "validation.h"

#include "chapters.h"
#include "lyrics.h"

#include <set>

namespace fenk_tagloom {

namespace {

using structured::Value;

constexpr std::uint64_t kMaxOrdinal = 65'535;

bool versionValid(const Value& version)
{
    const auto number = nonNegativeInteger(version);
    return number && (*number == 3 || *number == 4);
}

// Inspected records carry distinct ordinals and a read-only flag; a draft is
// judged against them, so a source that could not have come from an
// inspection is refused before the draft is looked at.
Status sourceRecords(const Value& source, std::string_view badOrdinal, std::string_view badRecord)
{
    std::set<std::uint64_t> seen;
    for (const auto& record : source) {
        const auto index = nonNegativeInteger(member(record, "sourceIndex"));
        if (!index || *index > kMaxOrdinal)
            return refused(std::string(badOrdinal));
        if (!seen.insert(*index).second || !member(record, "readOnly").is_boolean())
            return refused(std::string(badRecord));
    }
    return accepted();
}

} // namespace

namespace lyrics {

Status validate_request(const Value& request)
{
    if (request.size() != 4 || !request.contains("records"))
        return refused(std::string(kValidationShape));
    const Value& version = member(request, "version");
    if (!versionValid(version))
        return refused(std::string(kValidationVersion));
    const Value& source = member(request, "source");
    if (!source.is_array() || source.size() > kMaxRecords)
        return refused(std::string(kInvalidSource));
    const Value& limited = member(request, "limited");
    if (!limited.is_boolean())
        return refused(std::string(kLimitedBoolean));
    if (const auto checked = sourceRecords(source, kInvalidSourceOrdinal, kDuplicatedSource); !checked.ok())
        return checked;
    const auto plan = validate(static_cast<std::uint8_t>(*nonNegativeInteger(version)), source, !limited.get<bool>(),
                               member(request, "records"));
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
    const Value& version = member(request, "version");
    if (!versionValid(version))
        return refused(std::string(kValidationVersion));
    const Value& source = member(request, "source");
    if (!source.is_array() || source.size() > kMaxRecords)
        return refused(std::string(kInvalidSource));
    if (const auto checked = sourceRecords(source, kInvalidOrdinal, kInvalidSource); !checked.ok())
        return checked;
    const Value& writable = member(request, "writable");
    if (!writable.is_boolean())
        return refused(std::string(kWritableBoolean));
    const auto plan = validate(source, writable.get<bool>(), static_cast<std::uint8_t>(*nonNegativeInteger(version)),
                               member(request, "records"));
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
