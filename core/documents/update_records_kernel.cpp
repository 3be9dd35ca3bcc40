#include "core/documents/update_records_kernel.h"

#include "core/documents/update_rules_kernel.h"

namespace {

using namespace fenk_core_plax::update_records;

// A transaction record is a few short members; anything larger is not one.
constexpr uint64_t kMaxTransactionBytes = 8192;
constexpr uint32_t kAllBindingConditions = 0x3F;
constexpr std::string_view kHandoffPending = "handoff-pending";

std::string_view viewText(const uint8_t* data, size_t length)
{
    return text(FenkPlaxTextView{data, length});
}

// Ten characters A..Z or 0..9, one trailing line feed allowed.
bool publisherTeam(std::string_view team)
{
    team = final_lf(team);
    if (team.size() != 10) {
        return false;
    }
    for (char c : team) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" {

uint32_t fenk_core_signed_update_payload(bool verifierAvailable, bool signatureVerified,
                                         bool payloadIsObject, int32_t payloadSchemaVersion,
                                         bool envelopeMatchesPayload,
                                         const uint8_t* channelMatches, size_t channelCount)
{
    if (!verifierAvailable) {
        return 7;
    }
    if (!signatureVerified) {
        return 3;
    }
    if (payloadSchemaVersion != 2 || !payloadIsObject) {
        return 4;
    }
    if (!envelopeMatchesPayload) {
        return 5;
    }
    if (channelCount == 0 || !valid(channelMatches, channelCount)) {
        return 6;
    }
    for (size_t i = 0; i < channelCount; ++i) {
        if (channelMatches[i] != 0) {
            return 0;
        }
    }
    return 6;
}

bool fenk_core_update_transaction(const FenkUpdateTransactionFact* fact)
{
    if (fact == nullptr || !valid(fact->installedVersion) || !valid(fact->targetVersion) ||
        !valid(fact->sha256) || !valid(fact->state)) {
        return false;
    }
    const std::string_view state = text(fact->state);
    return version(text(fact->installedVersion)) && version(text(fact->targetVersion)) &&
           digest(text(fact->sha256)) &&
           (state == "cancelled" || state == "startup-confirmed" || state == kHandoffPending) &&
           fact->documentBytes <= kMaxTransactionBytes && fact->schemaVersion == 1 &&
           fact->isObject && fact->sizeMatches && fact->idIsUuid;
}

uint32_t fenk_core_update_begin(bool blocked, const uint8_t* state, size_t stateLength,
                                const uint8_t* installed, size_t installedLength,
                                const uint8_t* target, size_t targetLength, const uint8_t* digestText,
                                size_t digestLength, bool ready)
{
    if (!valid(state, stateLength)) {
        return 2;
    }
    if (blocked || viewText(state, stateLength) == kHandoffPending) {
        return 1;
    }
    if (!valid(installed, installedLength) || !valid(target, targetLength) ||
        !valid(digestText, digestLength) || !version(viewText(installed, installedLength)) ||
        !version(viewText(target, targetLength)) || !digest(viewText(digestText, digestLength)) ||
        !ready) {
        return 2;
    }
    return 0;
}

uint32_t fenk_core_update_transition(const uint8_t* state, size_t stateLength,
                                     const uint8_t* target, size_t targetLength,
                                     const uint8_t* running, size_t runningLength, int32_t action)
{
    if ((action != FENK_UPDATE_CANCEL && action != FENK_UPDATE_CONFIRM_STARTUP) ||
        !valid(state, stateLength)) {
        return 4;
    }
    if (viewText(state, stateLength) != kHandoffPending) {
        return 0;
    }
    if (action == FENK_UPDATE_CANCEL) {
        return 1;
    }
    if (!valid(target, targetLength) || !valid(running, runningLength)) {
        return 4;
    }
    return viewText(target, targetLength) == viewText(running, runningLength) ? 2 : 3;
}

bool fenk_core_update_binding(uint32_t conditions, const uint8_t* digestText, size_t digestLength)
{
    return (conditions & kAllBindingConditions) == kAllBindingConditions &&
           valid(digestText, digestLength) && digest(viewText(digestText, digestLength));
}

bool fenk_core_previous_application_receipt(bool first, int32_t schemaVersion,
                                            const uint8_t* role, size_t roleLength, bool second,
                                            const uint8_t* team, size_t teamLength,
                                            const uint8_t* digestText, size_t digestLength)
{
    if (!valid(role, roleLength) || !valid(team, teamLength) || !valid(digestText, digestLength)) {
        return false;
    }
    return first && second && schemaVersion == 1 &&
           viewText(role, roleLength) == "previous-application" &&
           publisherTeam(viewText(team, teamLength)) && digest(viewText(digestText, digestLength));
}

} // extern "C"
