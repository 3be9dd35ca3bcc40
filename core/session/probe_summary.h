#pragma once

// Reads the "summary" object of a storage probe's report back into a
// summary, so that the outcome of a probe that ran elsewhere (a background
// job) can be shown. Strict: one malformed member and nothing is kept.

#include "core/session/performance_probe.h"

#include <string_view>

namespace fenk::core {

// The summary the document holds, or the empty summary when the document is
// refused (over 1 MiB, not valid UTF-8, not a well-formed object), has no
// "summary" object, or any member of it has the wrong form. Members absent
// from the object stay empty; an absent or empty "status" becomes "ok" or
// "error" from "ok", an absent or empty "probeIdentity" "core-managed".
// Numbers are read without the process locale. Rejections are recorded in
// the calling thread's diagnostics when a scope is installed; only a fault
// of the bounded readers themselves or memory exhaustion throws. Any thread.
PerformanceProbeSummary parsePerformanceProbeSummary(std::string_view document);

} // namespace fenk::core
