#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fenk_indexer {

// Off until a publishing sweep turns it on, so one-shot builds stay silent.
extern bool REPORT_PROGRESS;

std::string json_escape(std::string_view text);
std::string fixed(double value, int decimals);

// One "PROGRESS" line on standard output, flushed; the percent is capped at 99.
void report_progress(std::uint64_t percent, std::uint64_t processed, std::uint64_t total, std::string_view status);
std::string progress_line(std::uint64_t percent, std::uint64_t processed, std::uint64_t total, std::string_view status);

}  // namespace fenk_indexer
