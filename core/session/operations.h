#pragma once

// Named operations: the core driven by a request that names an operation and
// carries text parameters, answered by a result shaped like a web reply
// (200, 400, 404, 500) with flat fields and a JSON document. The flat
// interface, the job queue and the operation runtime all carry these two
// value types, and all of them end in `dispatchCoreOperation`.

#include "core/primitives/primitive_diagnostics.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fenk::core {

class Session;
class OperatorHistory;

struct OperationRequest {
    std::string name;
    std::unordered_map<std::string, std::string> parameters;
};

struct OperationResult {
    std::int32_t statusCode = 200;
    std::string status = "ok";
    std::string message;
    std::unordered_map<std::string, std::string> fields;
    std::string json;
    PrimitiveDiagnostics diagnostics{};
};

// The 62 operation names in catalogue order.
std::vector<std::string> coreOperationNames();

// Where an operation may run: 0 unknown, 1 read-only, 2 session mutation,
// 3 long work, 4 carried out by the host application.
std::int32_t operationThreadingClass(std::string_view name);

// True when the request's name, keys and values are admissible bytes; the
// refused check is recorded in the calling thread's diagnostics scope.
bool admitOperationRequest(const OperationRequest& request);

using OperationHostHandler = std::function<OperationResult(const OperationRequest&)>;
using OperationHostHandlers = std::unordered_map<std::string, OperationHostHandler>;

// Carries out one request; no failure escapes. The caller makes sure nobody
// else touches the session or the history during the call.
OperationResult dispatchCoreOperation(Session& session, OperatorHistory* history,
                                      const OperationRequest& request);
OperationResult dispatchCoreOperation(Session& session, OperatorHistory* history,
                                      const OperationRequest& request,
                                      const OperationHostHandlers& handlers);

// The answer of the "state" operation: the whole event as one document.
OperationResult coreStateReport(const Session& session, const OperatorHistory* history);

} // namespace fenk::core
