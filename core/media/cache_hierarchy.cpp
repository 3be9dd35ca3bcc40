#include "core/media/cache_hierarchy.h"

#include "core/primitives/kernel_call.h"
#include "core/media/cache_records_kernel.h"

#include <cstddef>
#include <vector>

namespace fenk::core {
namespace {

// A cache holds at most this many directory lines.
constexpr std::size_t kMaxCachedDirectories = 100000;

} // namespace

bool admitCacheDirectoryHierarchy(std::span<const CacheDirectoryFact> facts)
{
    if (facts.size() > kMaxCachedDirectories) {
        return false;
    }
    std::vector<FenkPlaxCacheDirectoryFact> flat;
    flat.reserve(facts.size());
    for (const CacheDirectoryFact& fact : facts) {
        flat.push_back({detail::bytesOf(fact.path), fact.path.size(), detail::bytesOf(fact.parent),
                        fact.parent.size(), fact.safe ? 1u : 0u});
    }
    return fenk_core_cache_hierarchy(flat.data(), flat.size());
}

} // namespace fenk::core
