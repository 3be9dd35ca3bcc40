#pragma once

// The check that the directories stored in a media index cache form one tree
// rooted at ".": every directory safe, none twice, each one's parent present.
// Pure; any thread.

#include <span>
#include <string_view>

namespace fenk::core {

// One cached directory: its relative path as stored, its parent's relative
// path ("." for a top-level directory and for "." itself), and whether the
// path passed the relative-path checks.
struct CacheDirectoryFact {
    std::string_view path;
    std::string_view parent;
    bool safe = false;
};

// True when the facts form one tree; more than 100,000 facts are refused.
// Records nothing.
bool admitCacheDirectoryHierarchy(std::span<const CacheDirectoryFact> facts);

} // namespace fenk::core
