#include "core/api/operation_api.h"

#include "core/api/core_handle.h"
#include "core/api/fenk_api.h"
#include "core/api/library_state.h"
#include "core/primitives/bounded_json.h"
#include "core/session/operation_forms.h"
#include "core/session/operations.h"

#include <cstring>
#include <exception>
#include <string>
#include <unordered_map>

namespace fenk::core::detail {
namespace {

constexpr char kKeyTooLarge[] = "API parameter key is too large";
constexpr char kValueTooLarge[] = "API parameter value is too large";
constexpr char kBatchRejected[] = "API parameter batch rejected; clear parameters before retry";
constexpr char kNameTooLarge[] = "API operation name is too large";
constexpr char kDispatcherFailed[] = "Dispatcher failed";
constexpr char kInvalidCoreJson[] = "{\"status\":\"error\",\"message\":\"Invalid Fenk core\"}";
constexpr char kErrorStatus[] = "error";

// What one thread keeps for one core: staged parameters, the first refusal
// among them, and the answer of its last dispatch.
struct ThreadOperationState {
    OperationParameters parameters;
    PrimitiveDiagnostics parameterDiagnostics{};
    OperationResult lastResult;
};

// Keyed by the core's serial, never by its address: a core made where a
// destroyed one lived must not inherit what this thread kept for the old one.
thread_local std::unordered_map<std::uint64_t, ThreadOperationState> t_operationStates;

ThreadOperationState& threadState(const fenk_core& core)
{
    return t_operationStates[core.serial];
}

// The last result without creating an entry for a thread that never used
// this core.
const OperationResult* lastResult(const fenk_core& core)
{
    const auto found = t_operationStates.find(core.serial);
    return found == t_operationStates.end() ? nullptr : &found->second.lastResult;
}

OperationResult failure(std::int32_t statusCode, std::string_view message)
{
    OperationResult result;
    result.statusCode = statusCode;
    result.status = kErrorStatus;
    result.message = message;
    result.json = json_error_response(message);
    return result;
}

bool refreshesSearchResults(std::string_view name)
{
    return name == "add_song" || name == "scan_folder" || name == "replace_library_from_folder";
}

int dispatch(fenk_core& core, const char* name)
{
    ThreadOperationState& state = threadState(core);
    if (state.parameterDiagnostics.rejected != 0) {
        core.lastError = kBatchRejected;
        OperationResult result = failure(400, kBatchRejected);
        const std::string document = primitiveDiagnosticsJson(state.parameterDiagnostics);
        result.fields.emplace("primitiveDiagnostics", document);
        result.json.insert(result.json.size() - 1, ",\"primitiveDiagnostics\":" + document);
        result.diagnostics = state.parameterDiagnostics;
        state.lastResult = std::move(result);
        return 0;
    }
    const std::size_t length = ::strnlen(name, kOperationNameLimitBytes + 1);
    if (length > kOperationNameLimitBytes) {
        core.lastError = kNameTooLarge;
        state.lastResult = failure(400, kNameTooLarge);
        return 0;
    }
    OperationRequest request{std::string(name, length), state.parameters};
    state.lastResult = dispatchCoreOperation(core.session, &core.operatorHistory, request);
    if (state.lastResult.status == "ok") {
        if (refreshesSearchResults(request.name)) {
            populate_default_search_results(core);
        }
        core.lastError.clear();
        return 1;
    }
    core.lastError = state.lastResult.message;
    return 0;
}

} // namespace

std::optional<std::string> admitted_parameter_string(const char* text, std::uint64_t limit,
                                                     PrimitiveDiagnostics& diagnostics)
{
    const std::string_view bytes =
        text == nullptr ? std::string_view() : std::string_view(text, ::strnlen(text, limit + 1));
    PrimitiveDiagnostics own{};
    bool admitted = false;
    {
        PrimitiveDiagnosticScope scope(own);
        admitted = admitCommandBytes(bytes, limit);
    }
    if (!admitted) {
        if (diagnostics.rejected == 0) {
            diagnostics = own;
        }
        return std::nullopt;
    }
    return std::string(bytes);
}

std::string json_error_response(std::string_view message)
{
    std::string json = "{\"status\":\"error\",\"message\":";
    appendJsonString(json, message);
    json += '}';
    return json;
}

void forget_thread_operation_state(std::uint64_t coreSerial) noexcept
{
    t_operationStates.erase(coreSerial);
}

} // namespace fenk::core::detail

using fenk::core::OperationResult;
using fenk::core::detail::coreCall;
using fenk::core::detail::kInvalidCore;
using fenk::core::detail::store_core_string;

extern "C" {

void fenk_api_params_clear(fenk_core* core)
{
    coreCall(core, 0, [](fenk_core& c) {
        fenk::core::detail::ThreadOperationState& state = fenk::core::detail::threadState(c);
        state.parameters.clear();
        state.parameterDiagnostics = fenk::core::PrimitiveDiagnostics{};
        return 0;
    });
}

void fenk_api_param_set(fenk_core* core, const char* key, const char* value)
{
    if (key == nullptr || key[0] == '\0') {
        return;
    }
    coreCall(core, 0, [&](fenk_core& c) {
        fenk::core::detail::ThreadOperationState& state = fenk::core::detail::threadState(c);
        std::optional<std::string> admittedKey = fenk::core::detail::admitted_parameter_string(
            key, fenk::core::kOperationNameLimitBytes, state.parameterDiagnostics);
        if (!admittedKey) {
            c.lastError = fenk::core::detail::kKeyTooLarge;
            return 0;
        }
        std::optional<std::string> admittedValue = fenk::core::detail::admitted_parameter_string(
            value, fenk::core::kOperationValueLimitBytes, state.parameterDiagnostics);
        if (!admittedValue) {
            c.lastError = fenk::core::detail::kValueTooLarge;
            return 0;
        }
        state.parameters.insert_or_assign(std::move(*admittedKey), std::move(*admittedValue));
        return 0;
    });
}

int fenk_api_dispatch(fenk_core* core, const char* name)
{
    if (name == nullptr || name[0] == '\0') {
        return 0;
    }
    return coreCall(core, 0, [&](fenk_core& c) {
        try {
            return fenk::core::detail::dispatch(c, name);
        } catch (const std::exception& error) {
            c.lastError = error.what();
            fenk::core::detail::threadState(c).lastResult = fenk::core::detail::failure(500, error.what());
            return 0;
        } catch (...) {
            c.lastError = fenk::core::detail::kDispatcherFailed;
            fenk::core::detail::threadState(c).lastResult =
                fenk::core::detail::failure(500, fenk::core::detail::kDispatcherFailed);
            return 0;
        }
    });
}

int fenk_api_status_code(fenk_core* core)
{
    return coreCall(core, 500, [](fenk_core& c) {
        const OperationResult* result = fenk::core::detail::lastResult(c);
        return result == nullptr ? 200 : static_cast<int>(result->statusCode);
    });
}

const char* fenk_api_status(fenk_core* core)
{
    if (core == nullptr) {
        return fenk::core::detail::kErrorStatus;
    }
    return coreCall(core, fenk::core::detail::kNeutralText, [](fenk_core& c) {
        const OperationResult* result = fenk::core::detail::lastResult(c);
        return store_core_string(result == nullptr ? std::string_view("ok") : std::string_view(result->status));
    });
}

const char* fenk_api_message(fenk_core* core)
{
    if (core == nullptr) {
        return kInvalidCore;
    }
    return coreCall(core, fenk::core::detail::kNeutralText, [](fenk_core& c) {
        const OperationResult* result = fenk::core::detail::lastResult(c);
        return store_core_string(result == nullptr ? std::string_view() : std::string_view(result->message));
    });
}

const char* fenk_api_result_json(fenk_core* core)
{
    if (core == nullptr) {
        return fenk::core::detail::kInvalidCoreJson;
    }
    return coreCall(core, fenk::core::detail::kNeutralText, [](fenk_core& c) {
        const OperationResult* result = fenk::core::detail::lastResult(c);
        return store_core_string(result == nullptr ? std::string_view() : std::string_view(result->json));
    });
}

int64_t fenk_operation_threading_class(const char* name)
{
    if (name == nullptr || name[0] == '\0') {
        return 0;
    }
    const std::size_t length = ::strnlen(name, fenk::core::kOperationNameLimitBytes + 1);
    if (length > fenk::core::kOperationNameLimitBytes) {
        return 0;
    }
    try {
        return fenk::core::operationThreadingClass(std::string_view(name, length));
    } catch (...) {
        return 0;
    }
}

} // extern "C"
