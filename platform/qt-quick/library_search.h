#pragma once

#include <QString>

#include <cstdint>

struct fenk_core;

namespace fenk::qtquick {

// The common word cache as the status line reports it; all zero without a core.
struct FenkCommonCacheStatusSnapshot {
    bool corePresent = false;
    bool ready = false;
    int actualWords = 0;
    int configuredWords = 0;
    std::uint64_t indexReferences = 0;
    std::uint64_t hits = 0;
    std::uint64_t misses = 0;
    int songCount = 0;
};

// Pure; any thread. The song search filter labels of each mode.
QString songSearchFieldFilterLabel(int mode);
QString songSearchWordFilterLabel(int mode);
QString songSearchRecentFilterLabel(int mode);
QString songSearchVenueFilterLabel(int mode);

// GUI thread only (reads the core). `core` may be null.
FenkCommonCacheStatusSnapshot commonCacheStatusSnapshot(fenk_core* core, int songCount);

// Pure; any thread.
QString commonCacheStatusText(const FenkCommonCacheStatusSnapshot& snapshot);

} // namespace fenk::qtquick
