#include "core/api/core_handle.h"

#include "core/api/operation_api.h"
#include "core/text/text_kernel.h"

#include <atomic>
#include <cstring>

namespace fenk::core::detail {
namespace {

// One per thread, released when the thread ends.
thread_local std::string g_coreStringScratch;

// Serials start at 1; a 64-bit counter does not run out in practice.
std::atomic<std::uint64_t> g_nextCoreSerial{1};

std::uint64_t takeCoreSerial() noexcept
{
    return g_nextCoreSerial.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

const char* store_core_string(std::string_view text)
{
    // assign() copes with a source inside the string itself.
    g_coreStringScratch.assign(text.data(), text.size());
    return g_coreStringScratch.c_str();
}

std::optional<std::string_view> bounded_c_string(const char* text, std::size_t limit) noexcept
{
    if (text == nullptr) {
        return std::string_view();
    }
    const std::size_t length = strnlen(text, limit + 1);
    if (length > limit) {
        return std::nullopt;
    }
    return std::string_view(text, length);
}

} // namespace fenk::core::detail

namespace fenk::core {

std::optional<std::string_view> boundedExternalPathString(const char* text) noexcept
{
    const std::optional<std::string_view> path = detail::bounded_c_string(text, detail::kCorePathLimitBytes);
    if (!path || !fenk_core_utf8_valid(reinterpret_cast<const std::uint8_t*>(path->data()), path->size())) {
        return std::nullopt;
    }
    return path;
}

} // namespace fenk::core

extern "C" {

fenk_core* fenk_core_create(void)
{
    // The members allocate too (the history's first block), so a failure may
    // come from their constructors as well as from the handle itself.
    try {
        fenk_core* core = new fenk_core;
        core->serial = fenk::core::detail::takeCoreSerial();
        return core;
    } catch (...) {
        return nullptr;
    }
}

void fenk_core_destroy(fenk_core* core)
{
    if (core == nullptr) {
        return;
    }
    // Only this thread's entries can be reached; other threads drop theirs
    // when they end.
    fenk::core::detail::forget_thread_operation_state(core->serial);
    delete core;
}

const char* fenk_last_error(fenk_core* core)
{
    if (core == nullptr) {
        return fenk::core::detail::kInvalidCore;
    }
    try {
        std::lock_guard lock(core->apiMutex);
        return fenk::core::detail::store_core_string(core->lastError);
    } catch (...) {
        return fenk::core::detail::kNeutralText;
    }
}

} // extern "C"
