#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenk_indexer {

inline constexpr std::string_view kUsage =
    "usage:\n"
    "  fenk-indexer prune-cache --out <index-root>\n"
    "  fenk-indexer rebuild --media-root <dir> [--media-root <dir> ...] --out <index-root>\n"
    "  fenk-indexer build --media-root <dir> [--media-root <dir> ...] --out <index-dir>\n"
    "  fenk-indexer watch --media-root <dir> [--media-root <dir> ...] --out <index-root> [--interval-seconds <n>]\n"
    "  fenk-indexer search --index <index-dir-or-root> --query <text> [--distance <n>]\n"
    "  fenk-indexer bench --media-root <dir>\n";

// The element after the first occurrence of `name`; absent when `name` is
// missing or last.
std::optional<std::string> arg_value(const std::vector<std::string>& args, std::string_view name);
// The element after every occurrence, in command-line order.
std::vector<std::string> arg_values(const std::vector<std::string>& args, std::string_view name);
// Unsigned decimal with one optional leading "+"; anything else, or an
// overflow past `max`, gives the fallback.
std::uint64_t parse_unsigned(const std::optional<std::string>& text, std::uint64_t max, std::uint64_t fallback);

// The whole program: arguments including the program path; the exit status.
int run(const std::vector<std::string>& args);

}  // namespace fenk_indexer
