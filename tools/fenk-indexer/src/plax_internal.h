#pragma once

#include "index.h"

#include <optional>
#include <string>

// What a handle of the flat interface points at.
struct FenkPlaxIndex {
    fenk_indexer::Index index;
};

namespace fenk_indexer {

// A path argument of the flat interface: not null, its NUL within the first
// 32,769 bytes (a longer text sets outcome 5), valid UTF-8 and not blank.
// The path is the text exactly as given, white space kept.
std::optional<std::string> cstr_to_path(const char* path);

}  // namespace fenk_indexer
