#pragma once

// What the generic operation entry points share with the other families
// that stage operation parameters (the job-queue and runtime handles), and
// the clean-up the core handle runs when it goes. Internal to the core.

#include "core/primitives/primitive_diagnostics.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fenk::core::detail {

// The text as an owned string, or nothing when it is longer than `limit`
// (measured reading at most limit + 1 bytes; null is the empty text). A
// refusal is copied whole into `diagnostics` only while they hold none yet,
// so they keep exactly the first refused text of a batch.
std::optional<std::string> admitted_parameter_string(const char* text, std::uint64_t limit,
                                                     PrimitiveDiagnostics& diagnostics);

// {"status":"error","message":"…"} with the message escaped as every reply
// document escapes its texts.
std::string json_error_response(std::string_view message);

// Forgets the calling thread's parameters, their admission record and its
// last result for the core with this serial.
void forget_thread_operation_state(std::uint64_t coreSerial) noexcept;

} // namespace fenk::core::detail
